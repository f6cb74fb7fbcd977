#pragma once

// Blocking waits on a thread without an event loop of its own (the monitor thread): a local
// event loop runs until the awaited thing has happened, a time limit has passed, or a stop has
// been requested.

#include "utils/stop.h"

#include <QEventLoop>

#include <chrono>
#include <functional>

namespace utils {

enum class WaitOutcome { Done, TimedOut, Stopped };

// Runs a local event loop until `done()` holds, `limit` has passed or `stop` is requested. `arm`
// connects the signals after which `done()` may have changed to the loop's quit slot; `done()` is
// checked first, so nothing already finished is waited for.
WaitOutcome wait_for_events(const std::function<void(QEventLoop&)>& arm, const std::function<bool()>& done,
                            std::chrono::milliseconds limit, const StopToken& stop);

// Gives this thread the event dispatcher that Qt otherwise makes with its first event loop.
// Objects that register with it when they are made (a process's pipe and exit notifiers) are
// never served if they are made before it exists.
void ensure_event_dispatcher();

// Lets this thread's events flow for `duration`; false when cut short by a stop.
bool sleep_with_events(std::chrono::milliseconds duration, const StopToken& stop);

} // namespace utils
