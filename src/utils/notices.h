#pragma once

// Things the user must do something about that the monitor or the platform finds (a permission
// refused), told once per run: the first report of each prints its line on standard output and
// waits for the dashboard, which shows it as a notification.

#include <QString>

#include <vector>

namespace utils::notices {

enum class Notice {
    BluetoothRefused,  // the relay cannot be used until Bluetooth is allowed
    AutomationRefused, // an app refused the probes' Apple events (the detail names it); once per app
    HistoryUnavailable, // monitoring goes on, but nothing is saved to the history (the detail says why)
    HistoryMovedAside,  // the history file could not be read; it was kept aside (the detail says where)
    ScreenshotElsewhere, // the shared screenshot file belongs to another account; screenshots go elsewhere (the detail)
    ScreenRecordingRefused, // pages not known can't be captured until allowed, and the program restarted
    ScreenRecordingAsked,   // the system asked just now: the answer applies after a restart
    FirefoxUnreadable,  // a tip: Firefox's pages can't be read, so they count as distractions
    AiNotSetUp,         // no key for the service (the detail names it), so unknown pages count as distractions
    PagesUnreadable,    // the browsers' accessibility is off here, so no page can be read (the detail says what is missing)
    RestartBrowser,     // a browser started before its pages could be read must start again (the detail names it)
    NotificationsFallback, // the system's notification centre can't be used (the detail says why): the menu-bar item posts them
};

// What the notification offers besides dismissing it.
enum class Action {
    None,
    OpenPane,     // the system's settings page of the permission (`Text::pane`)
    Restart,      // start Attentivore again, for a permission that applies to a new process only
    OpenSettings, // the Settings view
};

struct Text {
    QString title;
    QString message;
    bool tip = false; // advice rather than a warning
    Action action = Action::None;
    QString pane; // with Action::OpenPane
};

struct Raised {
    Notice notice;
    QString detail;
    bool operator==(const Raised&) const = default;
};

// The notification text of a notice; `detail` completes the text of the notices that have one.
Text text(Notice notice, const QString& detail = {});
inline Text text(const Raised& r) { return text(r.notice, r.detail); }

// Reports a notice; true the first time in this run (for AutomationRefused, the first time for
// that app), when its line goes to standard output. The first report's detail is kept.
bool raise(Notice notice, const QString& detail = {});

// Whether the notice was raised in this run.
bool raised(Notice notice);

// Every notice raised in this run, in the order they were first raised (only ever grows).
std::vector<Raised> all_raised();

// Forgets every notice (tests).
void reset_for_tests();

} // namespace utils::notices
