#pragma once

// Secure keyboard entry while a secret is typed: on macOS no other process can read the keys
// (EnableSecureEventInput); elsewhere nothing to do. Main thread only; calls nest, so each "on"
// is matched by one "off".

namespace platform {

void set_secure_keyboard_entry(bool on);

} // namespace platform
