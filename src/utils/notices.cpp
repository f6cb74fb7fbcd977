#include "utils/notices.h"
#include "utils/wake.h"

#include "platform/permissions.h"
#include "platform/programs.h"
#include "utils/output.h"

#include <QProcessEnvironment>

#include <mutex>

namespace utils::notices {

namespace {

struct State {
    std::mutex mutex;
    std::vector<Raised> raised;
};

State& state()
{
    static State s;
    return s;
}

QString pane_of(platform::Permission permission)
{
    const platform::PermissionInfo* p = platform::info(permission);
    return p ? QString::fromLatin1(p->pane) : QString();
}

// The settings page where it is allowed, when this system has one.
Text with_pane(Text t, platform::Permission permission)
{
    t.pane = pane_of(permission);
    if (!t.pane.isEmpty())
        t.action = Action::OpenPane;
    return t;
}

// A restart's notice says what the new start will not have.
Text restarting(Text t)
{
    t.action = Action::Restart;
    if (platform::restart_loses_variables(QProcessEnvironment::systemEnvironment()))
        t.message += QStringLiteral(" Settings given as environment variables where Attentivore was started don't carry over to the new "
                                    "start; a key kept in the keychain does.");
    return t;
}

} // namespace

Text text(Notice notice, const QString& detail)
{
    switch (notice) {
    case Notice::BluetoothRefused:
        return with_pane({ QStringLiteral("Bluetooth Not Allowed"),
                           QStringLiteral("The light stays as it is until Attentivore may use Bluetooth: allow it in System Settings → "
                                          "Privacy & Security → Bluetooth.") },
                         platform::Permission::Bluetooth);
    case Notice::AutomationRefused:
        if (detail.isEmpty() || detail == QLatin1StringView("System Events"))
            return with_pane({ QStringLiteral("Automation Not Allowed"),
                               QStringLiteral("Attentivore cannot see which app or page is in front until it may control System Events and "
                                              "your browser: allow it in System Settings → Privacy & Security → Automation.") },
                             platform::Permission::FrontApp);
        return with_pane({ QStringLiteral("Automation Not Allowed"),
                           QStringLiteral("Attentivore cannot read which page %1 shows until it may control %1, so its pages count as "
                                          "distractions: allow it in System Settings → Privacy & Security → Automation → Attentivore. "
                                          "A change there takes effect when Attentivore starts again.")
                               .arg(detail) },
                         platform::Permission::FrontApp);
    case Notice::HistoryUnavailable:
        return { QStringLiteral("History Not Saved"),
                 QStringLiteral("Attentivore keeps monitoring, but this run's history is not being saved. ") + detail + QStringLiteral(".") };
    case Notice::HistoryMovedAside:
        return { QStringLiteral("History File Replaced"),
                 QStringLiteral("The history file could not be read, so a new one was started. The old file was kept as ") + detail
                     + QStringLiteral(".") };
    case Notice::ScreenshotElsewhere:
        return { QStringLiteral("Screenshot Saved Elsewhere"),
                 QStringLiteral("The screenshot file /tmp/schoolwork_check.jpg belongs to another account on this computer, so "
                                "screenshots for the AI check are saved to ")
                     + detail + QStringLiteral(" instead, readable by you only.") };
    case Notice::ScreenRecordingRefused: {
        Text t { QStringLiteral("Screen Recording Not Allowed"),
                 QStringLiteral("Attentivore cannot take the screenshot that tells whether a page it doesn't know is schoolwork, so such "
                                "pages count as distractions. Allow it in System Settings → Privacy & Security → Screen Recording, "
                                "then restart Attentivore: macOS applies the change only when it starts again.") };
        t.pane = pane_of(platform::Permission::ScreenRecording);
        return restarting(std::move(t));
    }
    case Notice::ScreenRecordingAsked: {
        Text t { QStringLiteral("Restart to Use Screen Recording"),
                 QStringLiteral("macOS has asked whether Attentivore may record the screen, for the screenshot that tells whether a "
                                "page it doesn't know is schoolwork. Your answer takes effect when Attentivore starts again; until "
                                "then such pages count as distractions.") };
        return restarting(std::move(t));
    }
    case Notice::FirefoxUnreadable: {
        Text t { QStringLiteral("Firefox Pages Can't Be Read"),
                 QStringLiteral("Firefox doesn't tell other apps which page it shows, so every Firefox page counts as a distraction. "
                                "In Safari, Chrome or Brave each page is judged on its own.") };
        t.tip = true;
        return t;
    }
    case Notice::PagesUnreadable: {
        Text t { QStringLiteral("Web Pages Can't Be Read"),
                 QStringLiteral("Attentivore cannot see which page your browser shows (%1), so every page counts as a distraction. "
                                "Turn on \"Web pages on Linux\" in Settings → Permissions.")
                     .arg(detail.isEmpty() ? QStringLiteral("accessibility is off") : detail) };
        t.action = Action::OpenSettings;
        return t;
    }
    case Notice::RestartBrowser: {
        Text t { QStringLiteral("Restart Your Browser"),
                 QStringLiteral("Restart %1 so that Attentivore can read its pages. Until then its pages count as distractions.")
                     .arg(detail.isEmpty() ? QStringLiteral("your browser") : detail) };
        t.tip = true;
        return t;
    }
    case Notice::NotificationsFallback:
        return with_pane({ QStringLiteral("Notifications in This Window"),
                           QStringLiteral("macOS's notifications can't be used (%1), so nudges and session summaries appear here, in "
                                          "Attentivore's Notifications tab, instead. To have them on screen again, allow Attentivore "
                                          "in System Settings → Notifications and restart it.")
                               .arg(detail.isEmpty() ? QStringLiteral("they are turned off") : detail) },
                         platform::Permission::Notifications);
    case Notice::AiNotSetUp: {
        Text t { QStringLiteral("AI Check Not Set Up"),
                 detail.isEmpty()
                     ? QStringLiteral("No AI service is set up, so every page Attentivore doesn't know counts as a distraction. Set "
                                      "the service's address and key in Settings, or use a service on this computer.")
                     : QStringLiteral("No key is set for %1, so every page Attentivore doesn't know counts as a distraction. Store "
                                      "the service's key in Settings, or use a service on this computer.")
                           .arg(detail) };
        t.action = Action::OpenSettings;
        return t;
    }
    }
    return {};
}

bool raise(Notice notice, const QString& detail)
{
    {
        std::lock_guard guard(state().mutex);
        for (const Raised& r : state().raised)
            if (r.notice == notice && (notice != Notice::AutomationRefused || r.detail == detail))
                return false;
        state().raised.push_back({ notice, detail });
    }
    const Text t = text(notice, detail);
    utils::output::print_line(t.title + QStringLiteral(": ") + t.message);
    wake::ring();
    return true;
}

bool raised(Notice notice)
{
    std::lock_guard guard(state().mutex);
    for (const Raised& r : state().raised)
        if (r.notice == notice)
            return true;
    return false;
}

std::vector<Raised> all_raised()
{
    std::lock_guard guard(state().mutex);
    return state().raised;
}

void reset_for_tests()
{
    std::lock_guard guard(state().mutex);
    state().raised.clear();
}

} // namespace utils::notices
