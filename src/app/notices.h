#pragma once

// Things the user must do something about that the monitor or the platform finds (a permission
// refused), told once per run: the first report of each prints its line on standard output and
// waits for the dashboard, which shows it as a notification.

#include <QString>

#include <vector>

namespace app::notices {

enum class Notice {
    BluetoothRefused,  // the relay cannot be used until Bluetooth is allowed
    AutomationRefused, // the probes cannot ask System Events or a browser until Automation is allowed
    HistoryUnavailable, // monitoring goes on, but nothing is saved to the history (the detail says why)
    HistoryMovedAside,  // the history file could not be read; it was kept aside (the detail says where)
    ScreenshotElsewhere, // the shared screenshot file belongs to another account; screenshots go elsewhere (the detail)
};

struct Text {
    QString title;
    QString message;
};

// The notification text of a notice.
Text text(Notice notice);

// Reports a notice; true the first time in this run, when its line goes to standard output.
// `detail` completes the text of the notices that have one (the first report's is kept).
bool raise(Notice notice, const QString& detail = {});

// Whether the notice was raised in this run.
bool raised(Notice notice);

// Every notice raised in this run, in the order they were first raised (only ever grows).
std::vector<Notice> all_raised();

// Forgets every notice (tests).
void reset_for_tests();

} // namespace app::notices
