// Systems that do not throttle a covered window's process: only whether it is held is kept.
#include "platform/activity.h"

namespace platform {

namespace {
bool held = false;
}

void hold_monitoring_activity(bool on) { held = on; }

bool monitoring_activity_held() { return held; }

} // namespace platform
