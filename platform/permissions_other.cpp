// Systems without per-application permissions for these services: nothing is asked.
// ATTENTIVORE_TEST_SCREEN_CAPTURE=denied, set by tests only, stands in for a refused Screen
// Recording permission.
#include "permissions.h"

#include <QtGlobal>

namespace platform {

namespace {

constexpr PermissionInfo USED[] = {
    { Permission::FrontApp, "Front application (X server)", "Tells which application is in front; no permission is asked here.", "", false },
    { Permission::ScreenRecording, "Screenshots (X server)", "Pictures of pages Attentivore doesn't know, for the AI check.", "", false },
    { Permission::Bluetooth, "Bluetooth (BlueZ)", "Switches the light; no permission is asked here.", "", false },
};

} // namespace

std::span<const PermissionInfo> permissions_used() { return USED; }

void request_bluetooth_access(std::function<void(Access)> done) { done(Access::Granted); }

bool screen_capture_allowed() { return qEnvironmentVariable("ATTENTIVORE_TEST_SCREEN_CAPTURE") != QLatin1StringView("denied"); }

Access screen_capture_access() { return screen_capture_allowed() ? Access::Granted : Access::Denied; }

} // namespace platform
