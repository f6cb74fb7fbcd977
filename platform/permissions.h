#pragma once

// The system permissions Attentivore needs on macOS. Elsewhere everything is granted: the
// implementation for other systems is permissions_other.cpp, the macOS one macos/permissions.cpp.

#include <functional>

namespace platform {

enum class Access { Granted, Denied };

// Asks for Bluetooth, on the main thread (the only thread where the system answers); `done` runs
// on the main thread with the answer, at once when it is already known.
void request_bluetooth_access(std::function<void(Access)> done);

// Whether this process may capture the screen. The first time it may not, the system is asked to
// prompt the user (once per run).
Access screen_capture_access();

} // namespace platform
