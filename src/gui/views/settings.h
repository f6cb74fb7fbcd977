#pragma once

#include <optional>

#include "gui/messages.h"
#include "gui/models/settings_form.h"
#include "platform/autostart.h"
#include "platform/permissions.h"
#include "ui/element.h"

#include <QStringList>

#include <vector>

namespace gui::views::settings {

struct PermissionRow {
    platform::PermissionInfo info;
    platform::State state;
};

// What the Settings view shows besides the form: the environment variables that win over it, and
// the permissions as last seen.
struct SettingsState {
    const models::SettingsForm* form = nullptr;
    QStringList overridden; // names of the variables set in the environment
    std::vector<PermissionRow> permissions;
    // The presence sources monitoring found (none: monitoring has not run yet).
    std::optional<QStringList> presence;
    // Starting at login as the system says it is, and what the last change came to.
    platform::autostart::Reading start_at_login;
    QString start_at_login_note;
    bool start_at_login_failed = false;
};

// The permissions of this system with what was last seen of each.
std::vector<PermissionRow> permissions_now();

// Whether the AI check can run, in words, and whether that is so.
struct AiCheck {
    bool set_up = false;
    QString text;
};
AiCheck ai_check(const SettingsState& state);

// The student's settings: the study goal, their lists, the AI service and its key, the grace
// period and the screenshot size, the permissions, with Save.
ui::Element view_settings(const SettingsState& state);

} // namespace gui::views::settings
