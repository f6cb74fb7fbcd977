// Systems without per-application permissions for these services: nothing is asked, except that
// the browsers publish their pages only while the desktop's accessibility is on, which the student
// switches on here.
// ATTENTIVORE_TEST_SCREEN_CAPTURE=denied, set by tests only, stands in for a refused Screen
// Recording permission.
#include "platform/permissions.h"

#include "platform/linux/page_atspi.h"

#include <QtGlobal>

namespace platform {

namespace {

constexpr PermissionInfo USED[] = {
    { Permission::FrontApp, "Front application (X server)", "Tells which application is in front; no permission is asked here.", "", false },
    { Permission::ScreenRecording, "Screenshots (X server)", "Pictures of pages Attentivore doesn't know, for the AI check.", "", false },
    { Permission::Bluetooth, "Bluetooth (BlueZ)", "Switches the light; no permission is asked here.", "", false },
    { Permission::Notifications, "Notifications", "Nudges and session summaries, through the desktop's notification service; no permission is asked here.",
      "", false },
    { Permission::WebPages, "Web pages on Linux (accessibility)",
      "Which page your browser shows, from its accessibility objects. Turning it on switches on the desktop's accessibility, "
      "which programs started afterwards use too (a little more memory and work in each browser); Chromium reads it only "
      "when it starts.",
      "", true },
};

} // namespace

std::span<const PermissionInfo> permissions_used() { return USED; }

void request_bluetooth_access(std::function<void(Access)> done) { done(Access::Granted); }

bool screen_capture_allowed()
{
    const QString staged = qEnvironmentVariable("ATTENTIVORE_TEST_SCREEN_CAPTURE");
    return staged != QLatin1StringView("denied") && staged != QLatin1StringView("asked");
}

// Tests stage the answers: ATTENTIVORE_TEST_SCREEN_CAPTURE=denied, or asked (the prompt shown in
// this run).
Access screen_capture_access()
{
    return screen_access_of(screen_capture_allowed(), qEnvironmentVariable("ATTENTIVORE_TEST_SCREEN_CAPTURE") == QLatin1StringView("asked"));
}

bool can_switch_on(Permission permission) { return permission == Permission::WebPages; }

std::optional<QString> switch_on(Permission permission)
{
    if (permission != Permission::WebPages)
        return QStringLiteral("this is not switched on from here");
    return atspi::enable_accessibility();
}

} // namespace platform
