#pragma once

#include "gui/messages.h"
#include "gui/models/settings_form.h"
#include "ui/element.h"

#include <QStringList>

namespace gui::views::settings {

// What the Settings view shows besides the form: the environment variables that win over it.
struct SettingsState {
    const models::SettingsForm* form = nullptr;
    QStringList overridden; // names of the variables set in the environment
};

// The student's settings: the study goal, their lists, the AI service and its key, the grace
// period and the screenshot size, with Save.
ui::Element view_settings(const SettingsState& state);

} // namespace gui::views::settings
