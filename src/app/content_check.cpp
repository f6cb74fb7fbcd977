#include "app/content_check.h"

#include "app/classify.h"
#include "config/page_key.h"
#include "config/settings.h"
#include "utils/ai.h"
#include "utils/notices.h"
#include "utils/output.h"
#include "config/private_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace app::monitor {

using gui::models::NotificationType;
using utils::output::bool_text;
using utils::output::print_line;

QString screenshot_path(const QString& standard, const QString& private_folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(standard).constData(), &st) != 0 || st.st_uid == ::geteuid())
        return standard;
    const QString folder = private_folder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/attentivore")
        : private_folder;
    // Should even that fail, the capture says why at its write.
    (void)config::make_private_folder(folder);
    return folder + QLatin1Char('/') + QFileInfo(standard).fileName();
}

ContentCheck::ContentCheck(Probes& probes, const utils::StopToken& stop, const Clock& clock, Publish publish)
    : m_probes(probes)
    , m_stop(stop)
    , m_clock(clock)
    , m_publish(std::move(publish))
{
}

ContentCheck::Judged ContentCheck::judge(const QString& url, bool new_page, std::optional<bool>& kept)
{
    // The same page as the last cycle: its verdict stands, named as it was reached (with the
    // memory: the AI's own while the page stays in front, "earlier" when it was a returning
    // page's).
    if (!new_page && kept)
        return { !*kept, m_kept_reason };
    const Judged failed;

    // A page judged earlier in this run is judged the same way again, without asking.
    std::optional<verdicts::Key> key;
    if (m_remembering)
        if (const auto page = config::memory_key(url)) {
            const auto base = utils::ai::service_base_url();
            key = verdicts::Key { *page, config::settings::study_goal(),
                                  base.value_or(QString()) + QLatin1Char(' ') + utils::ai::service_model() };
            if (const auto known = m_verdicts.find(*key)) {
                // Named by its host, or a local file by its path.
                const QString host = url_host(url).value_or(QString());
                print_line(QStringLiteral("Judged before: ") + utils::output::cut(host.isEmpty() ? *page : host)
                           + (*known ? QStringLiteral(" is schoolwork") : QStringLiteral(" is not schoolwork")));
                take_verdict(*known, kept);
                m_kept_reason = history::Reason::Kept;
                return { !*known, history::Reason::Kept };
            }
        }

    // After a failed check the service is given a rest: a page not judged before counts as a
    // failed check meanwhile, and is asked about once the rest is over.
    if (m_remembering && m_ai_resume) {
        const auto now = m_clock();
        if (now < *m_ai_resume) {
            if (new_page || kept) {
                const auto left = std::chrono::ceil<std::chrono::seconds>(*m_ai_resume - now).count();
                print_line(QStringLiteral("Not asked: the AI service failed a moment ago; asking again in %1 s").arg(left));
            }
            kept.reset();
            return failed;
        }
    }

    // A check that failed: said, and (with the memory) the service given its rest.
    const auto fail = [&](const utils::Error& error) {
        // A service may quote the request it refused, key and all.
        print_line(QStringLiteral("Error querying AI: ") + utils::ai::redact(error.full()));
        if (!m_remembering) {
            kept = false;
            m_kept_reason = history::Reason::Kept;
        } else {
            // A failed check is no verdict: the page is asked about again after the rest, and
            // counts as a failed check until then.
            kept.reset();
            m_ai_wait = m_ai_wait.count() == 0 ? AI_REST_FIRST : std::min(m_ai_wait * 2, AI_REST_LONGEST);
            const auto rest = error.retry_after.value_or(m_ai_wait);
            m_ai_resume = m_clock() + rest;
        }
        return failed;
    };
    // Nothing is captured that could not be sent: without the service's address or key no
    // screenshot is taken (nor, on a Mac, the permission for it asked).
    if (const auto problem = m_probes.ai_not_ready())
        return fail(*problem);

    const QString shot = screenshot_path();
    if (shot != SCREENSHOT_PATH && !std::exchange(m_screenshot_elsewhere_said, true))
        utils::notices::raise(utils::notices::Notice::ScreenshotElsewhere, shot);
    // The image is on disk only while the request is made: removed once it is done, however it
    // ended, so that no page's picture stays behind.
    const auto remove_shot = qScopeGuard([&shot] { QFile::remove(shot); });
    const auto captured = m_probes.capture_screenshot(shot);
    if (stopping())
        return failed;
    if (!captured) {
        // This page has no verdict of its own: it counts as a failed check, and is asked about
        // again at the next cycle (it never borrows the last page's verdict).
        print_line(QStringLiteral("Failed to capture screenshot"));
        kept.reset();
        return failed;
    }
    print_line(QStringLiteral("Screenshot captured for AI analysis at ") + shot);
    auto verdict = m_probes.query_ai_for_schoolwork(shot);
    if (stopping())
        return failed;
    if (!verdict)
        return fail(verdict.error());
    m_ai_wait = std::chrono::seconds(0);
    m_ai_resume.reset();
    const bool b = *verdict;
    print_line(QStringLiteral("AI analysis result: is_schoolwork = ") + bool_text(b));
    if (key)
        m_verdicts.remember(*key, b);
    take_verdict(b, kept);
    m_kept_reason = m_remembering ? history::Reason::Ai : history::Reason::Kept;
    return { !b, history::Reason::Ai };
}

void ContentCheck::take_verdict(bool schoolwork, std::optional<bool>& kept)
{
    if (!kept || *kept != schoolwork)
        m_publish(QStringLiteral("Content Analysis"),
                  schoolwork ? QStringLiteral("The current content appears to be educational.")
                             : QStringLiteral("The current content doesn't appear to be educational."),
                  schoolwork ? NotificationType::Achievement : NotificationType::Warning);
    kept = schoolwork;
}

} // namespace app::monitor
