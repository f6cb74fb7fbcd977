/*
 * Words and sends the reminders that call the student back to work. AttentivoreGUI::nudge decides
 * whether one is due and hands its text to send_nudge, while send picks the route: a Router over
 * the system's notification centre where there is one, else platform::send_notification. The
 * Router is given post_in_window, which passes a message to the function stored by set_in_window
 * and drops it while none is stored.
 */
#include "gui/nudge.h"

#include "config/settings.h"
#include "gui/app.h"
#include "gui/widgets.h"
#include "platform/notify.h"
#include "ui/window.h"
#include "utils/notices.h"

namespace gui::nudge {

QString text(const QString& subject, const QString& goal)
{
    const QString what = subject.isEmpty() ? QStringLiteral("A distraction") : widgets::shown_place(subject);
    return goal.isEmpty() ? what + QStringLiteral(" — back to your work?") : what + QStringLiteral(" — back to ") + widgets::shown(goal) + QStringLiteral("?");
}

namespace {

std::function<void(const QString&, const QString&)>& in_window()
{
    static std::function<void(const QString&, const QString&)> post;
    return post;
}

} // namespace

void set_in_window(std::function<void(const QString& summary, const QString& body)> post) { in_window() = std::move(post); }

void post_in_window(const QString& summary, const QString& body)
{
    if (in_window())
        in_window()(summary, body);
}

void send(const QString& summary, const QString& body)
{
    if (const auto centre = platform::notifications::system_centre()) {
        static platform::notifications::Router router(centre, &post_in_window, [](const QString& why) {
            ::utils::notices::raise(::utils::notices::Notice::NotificationsFallback, why);
        });
        router.send(summary, body);
        return;
    }
    (void)platform::send_notification(summary, body);
}

} // namespace gui::nudge

namespace gui::app {

bool window_in_front_now()
{
    const ui::HostWindow* host = ui::host_window();
    return host && host->in_front();
}

bool AttentivoreGUI::may_nudge() const { return config::settings::nudges_wanted() && !window_in_front(); }

void AttentivoreGUI::nudge(const QString& subject, const QDateTime& now)
{
    if (!monitoring || !may_nudge())
        return;
    // Held back for a gap of 0 to 299 seconds: 120 blocks, 300 passes. A negative gap, after the
    // clock was set back, passes too, or nudges would stay silent until the clock caught up.
    if (last_nudge && last_nudge->secsTo(now) < nudge::EVERY_SECS && last_nudge->secsTo(now) >= 0)
        return;
    last_nudge = now;
    send_nudge(QStringLiteral("Attentivore"), nudge::text(subject, study_goal));
}

} // namespace gui::app
