#pragma once

#include <QString>

#include <optional>

namespace config::settings {

// Each setting is read from its environment variable; when the variable is not set, the
// build-time default of the same name is used (empty unless the builder gave one).
QString llm_base_url();
QString website_url();
QString repository_url();
QString donation_url();
QString credit_name();

// The longest side, in pixels, of the screenshot sent to the AI check: a larger capture is
// scaled down to it (ATTENTIVORE_SCREENSHOT_MAX_SIDE when a positive number, else the settings
// file's, 1600 by default).
int screenshot_max_side();

// What the student is working on (ATTENTIVORE_STUDY_GOAL when set, else the settings file's;
// empty: none).
QString study_goal();

// The fallback key of the AI check: from the environment only, never built in.
std::optional<QString> llm_api_key();

// The rule shared by the settings above: the variable when it is set, else the default.
QString from_environment(const char* variable, const QString& build_default);

} // namespace config::settings
