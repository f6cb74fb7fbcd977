#pragma once

namespace platform::presence {

// Whether some program holds a power assertion that keeps the display from sleeping while the
// user is idle (a video or a lecture playing).
bool display_sleep_prevented();

} // namespace platform::presence
