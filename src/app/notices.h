#pragma once

// Things the user must do something about that the monitor or the platform finds (a permission
// refused), told once per run: the first report of each prints its line on standard error and
// waits for the dashboard, which shows it as a notification.

#include <QString>

#include <vector>

namespace app::notices {

enum class Notice {
    BluetoothRefused,  // the relay cannot be used until Bluetooth is allowed
    AutomationRefused, // the probes cannot ask System Events or a browser until Automation is allowed
};

struct Text {
    QString title;
    QString message;
};

// The notification text of a notice.
Text text(Notice notice);

// Reports a notice; true the first time in this run, when its line goes to standard error.
bool raise(Notice notice);

// Whether the notice was raised in this run.
bool raised(Notice notice);

// Every notice raised in this run, in the order they were first raised (only ever grows).
std::vector<Notice> all_raised();

// Forgets every notice (tests).
void reset_for_tests();

} // namespace app::notices
