// macOS: Bluetooth through Qt's permission API (Qt 6.6 and later refuse to scan or connect until
// the application has asked), screen capture through CoreGraphics (without the Screen Recording
// permission macOS returns the wallpaper instead of an error).
#include "../permissions.h"
#include "../paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <CoreGraphics/CoreGraphics.h>
#include <QCoreApplication>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
#include <QPermissions>
#endif

#include <mutex>

namespace platform {

namespace {

constexpr const char* AUTOMATION = "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";
constexpr PermissionInfo USED[] = {
    { Permission::FrontApp, "Automation: System Events", "Tells which application is in front.", AUTOMATION, true },
    { Permission::Safari, "Automation: Safari", "Reads the address of the page Safari shows.", AUTOMATION, true },
    { Permission::Chrome, "Automation: Google Chrome", "Reads the address of the page Chrome shows.", AUTOMATION, true },
    { Permission::Brave, "Automation: Brave Browser", "Reads the address of the page Brave shows.", AUTOMATION, true },
    { Permission::Firefox, "Automation: Firefox",
      "Firefox tells other apps no page address, so its pages count as distractions whatever is allowed.", AUTOMATION, true },
    { Permission::ScreenRecording, "Screen Recording", "Pictures of pages Attentivore doesn't know, for the AI check.",
      "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture", true },
    { Permission::Bluetooth, "Bluetooth", "Switches the light.",
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth", true },
    { Permission::Notifications, "Notifications", "Nudges and session summaries while you are in another app; asked the first time one is due.",
      "x-apple.systempreferences:com.apple.preference.notifications", true },
};

} // namespace

std::span<const PermissionInfo> permissions_used() { return USED; }

bool can_switch_on(Permission) { return false; }

std::optional<QString> switch_on(Permission) { return QStringLiteral("macOS asks for it itself"); }

void request_bluetooth_access(std::function<void(Access)> done)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    QBluetoothPermission permission;
    permission.setCommunicationModes(QBluetoothPermission::Access);
    switch (qApp->checkPermission(permission)) {
    case Qt::PermissionStatus::Granted:
        done(Access::Granted);
        return;
    case Qt::PermissionStatus::Denied:
        done(Access::Denied);
        return;
    case Qt::PermissionStatus::Undetermined:
        qApp->requestPermission(permission, qApp, [done = std::move(done)](const QPermission& answer) {
            done(answer.status() == Qt::PermissionStatus::Granted ? Access::Granted : Access::Denied);
        });
        return;
    }
#else
    done(Access::Granted);
#endif
}

bool screen_capture_allowed() { return CGPreflightScreenCaptureAccess(); }

Access screen_capture_access()
{
    if (CGPreflightScreenCaptureAccess())
        return Access::Granted;
    // The system shows its prompt the first time only, and the answer applies to a new process:
    // the run that first asks (remembered by a marker beside the settings) reads "asked".
    static std::once_flag asked;
    static bool first_here = false;
    std::call_once(asked, [] {
        const QString marker = settings_folder() + QStringLiteral("/attentivore/screen-recording-asked");
        QFile file(marker);
        first_here = !file.exists() && QDir().mkpath(QFileInfo(marker).absolutePath()) && file.open(QIODevice::WriteOnly);
        CGRequestScreenCaptureAccess();
    });
    return screen_access_of(CGPreflightScreenCaptureAccess(), first_here);
}

} // namespace platform
