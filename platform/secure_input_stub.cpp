/*
 * Accepts the call and does nothing, so callers need no platform check.
 */
#include "platform/secure_input.h"

namespace platform {

void set_secure_keyboard_entry(bool) { }

} // namespace platform
