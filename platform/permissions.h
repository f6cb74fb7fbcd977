#pragma once

// The system permissions Attentivore uses, what it last saw of each, and the system's own ways of
// asking. The table of permissions and the calls are each system's own: linux/permissions.cpp
// (nothing is asked) and macos/permissions.cpp; what was seen is kept by permissions.cpp.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace platform {

// Asked: the system's prompt was shown in this run; whatever the answer, it takes effect only in
// a new process (macOS 14 and 15), so until a restart it is neither a grant nor a refusal.
enum class Access { Granted, Denied, Asked };

// Asks for Bluetooth, on the main thread (the only thread where the system answers); `done` runs
// on the main thread with the answer, at once when it is already known.
void request_bluetooth_access(std::function<void(Access)> done);

// Whether this process may capture the screen. The first time it may not, the system is asked to
// prompt the user (once per run); the run in which the prompt was first shown reads Asked.
Access screen_capture_access();
// The rule behind it: allowed; else asked, when this run is the one that first asked; else denied.
Access screen_access_of(bool allowed, bool first_asked_in_this_run);

// Whether this process may capture the screen, without ever prompting (for tests and checks).
bool screen_capture_allowed();

// What Attentivore needs the system's leave for: the front application (System Events), each
// browser's page, screenshots, the relay and notifications; on Linux, the browsers'
// accessibility, which gives their pages.
enum class Permission { FrontApp, Safari, Chrome, Brave, Firefox, ScreenRecording, Bluetooth, WebPages, Notifications };

enum class State { NotAsked, Allowed, Refused, NotNeeded, AskedRestart };

struct PermissionInfo {
    Permission id;
    const char* name;    // as the student knows it, e.g. "Automation: Safari"
    const char* purpose; // what it is for
    const char* pane;    // the system's settings page for it; empty where there is none
    bool asked;          // false where this system asks no permission for it
};

// The permissions this system has, in the order they are shown.
std::span<const PermissionInfo> permissions_used();

// The entry of one permission; none when this system does not use it.
const PermissionInfo* info(Permission permission);

// The permission that lets a browser's page be read, by the browser's lower-case name.
std::optional<Permission> browser_permission(const QString& app_name);

// What was last seen of a permission (any thread). A refusal is kept until an answer says
// otherwise; a permission this system never asks for reads "not needed" unless it was refused.
void record(Permission permission, State state);
State state(Permission permission);

// The words for a state: "allowed", "refused", "not asked yet", "not needed here".
QString state_text(State state);

// Whether this program can switch the permission on itself, when the student asks (Linux: the
// browsers' accessibility); and doing it, on any thread: the error says why it could not.
bool can_switch_on(Permission permission);
std::optional<QString> switch_on(Permission permission);

// The browsers whose pages were read in this run, by the names their windows give, in the order
// first seen (any thread).
void saw_pages_of(const QString& browser);
QStringList browsers_seen();
// A browser as it names itself, from its window's application name ("firefox-esr": "Firefox ESR").
QString browser_shown_as(const QString& window_app);

// Forgets what was seen (tests).
void reset_states_for_tests();

} // namespace platform
