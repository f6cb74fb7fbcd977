#pragma once

// The dashboard asks the monitor, across threads, to start a new history session: a reset, a
// planned session's end, or an erased history.

#include <QDateTime>

#include <optional>

namespace history {

// A reset from the dashboard: the monitor's next record starts a new session, and the one before
// ends `at` (a planned session's end), else at that record. Safe from any thread; costs no file
// access.
void request_new_session(const QDateTime& at = {});
// Whether a new session was requested since the last call, and when the one before ends (invalid:
// at this record). The monitor asks once a cycle.
std::optional<QDateTime> take_new_session_request();

} // namespace history
