// Systems without per-application permissions for these services: everything is granted.
#include "permissions.h"

namespace platform {

void request_bluetooth_access(std::function<void(Access)> done) { done(Access::Granted); }

Access screen_capture_access() { return Access::Granted; }

} // namespace platform
