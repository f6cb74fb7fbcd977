#pragma once

// While monitoring runs, the system must not slow the program down because its window is
// covered (App Nap on macOS stretches a one-second loop to several seconds). Elsewhere nothing
// is held. Called on the main thread.

namespace platform {

// Holds (true) or lets go of (false) the activity; holding twice holds once.
void hold_monitoring_activity(bool on);

// Whether the activity is held (tests).
bool monitoring_activity_held();

} // namespace platform
