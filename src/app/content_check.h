#pragma once

// The AI's part of a cycle: a page no list knows is captured and the service asked whether it is
// schoolwork. Verdicts are remembered for the run (by page, goal and service), and a failing
// service is given a rest before it is asked again.

#include "app/probes.h"
#include "app/verdicts.h"
#include "gui/models/notification.h"
#include "history/store.h"
#include "utils/stop.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace app::monitor {

// The file the screenshot step writes and the AI check reads.
inline const QString SCREENSHOT_PATH = QStringLiteral("/tmp/schoolwork_check.jpg");

// Where a cycle's screenshot goes: `standard` (SCREENSHOT_PATH), unless a file there belongs to
// another account (the shared temporary folder is sticky: it could never be replaced, and every
// check would fail). Then the same file name in `private_folder` (by default this user's cache
// folder), made for this account alone (0700).
QString screenshot_path(const QString& standard = SCREENSHOT_PATH, const QString& private_folder = {});

// The rest given to a failing AI service: the first, doubled at each further failure up to the longest.
inline constexpr std::chrono::seconds AI_REST_FIRST { 30 };
inline constexpr std::chrono::seconds AI_REST_LONGEST { 600 };

class ContentCheck {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Publish = std::function<void(QString title, QString message, gui::models::NotificationType type)>;

    // `clock` and `stop` are the loop's, read at each use; `publish` tells the dashboard.
    ContentCheck(Probes& probes, const utils::StopToken& stop, const Clock& clock, Publish publish);

    struct Judged {
        bool distracted = true;
        history::Reason reason = history::Reason::Failure;
    };
    // The verdict of the page at `url`. `new_page`: it is not the page the last cycle judged;
    // `kept` is the verdict kept for that page, which this updates. A check that fails or is not
    // made (the service resting, no screenshot, a stop request) is a distraction judged by a
    // failed check.
    Judged judge(const QString& url, bool new_page, std::optional<bool>& kept);

    // The lists, goal or service changed: no remembered verdict is used again.
    void forget() { m_verdicts.clear(); }

private:
    // The page's verdict becomes the kept one; a change is told as a "Content Analysis".
    void take_verdict(bool schoolwork, std::optional<bool>& kept);
    bool stopping() const { return m_stop.stop_requested(); }

    Probes& m_probes;
    const utils::StopToken& m_stop;
    const Clock& m_clock;
    Publish m_publish;
    bool m_screenshot_elsewhere_said = false;
    // The AI's verdicts of this run by page (none kept when the memory is off).
    verdicts::Memory m_verdicts;
    bool m_remembering = verdicts::memory_wanted();
    // With the memory: after a failed check, pages not judged before wait this long (doubling
    // while the service keeps failing, or as long as it asks) before the service is asked again.
    std::chrono::seconds m_ai_wait { 0 };
    std::optional<std::chrono::steady_clock::time_point> m_ai_resume;
    // How the kept verdict was reached, as the cycles that keep it name it.
    history::Reason m_kept_reason = history::Reason::Kept;
};

} // namespace app::monitor
