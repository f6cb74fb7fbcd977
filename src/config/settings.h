#pragma once

#include "config/settings_file.h"

#include <QString>

#include <chrono>
#include <optional>

namespace config::settings {

// Each setting is read from its environment variable; when the variable is not set, the
// build-time default of the same name is used (empty unless the builder gave one).
QString llm_base_url(); // the variable, else the settings file's, else the build's
// The address the student saved: the settings file's, else the build's (never the variable's).
QString saved_llm_base_url();
// The AI service's model and request path (the variable, else the settings file's; empty: the
// service's defaults).
QString llm_model();
QString llm_path();
// Whether the probes go through osascript (ATTENTIVORE_PROBE or the file's `probe` says
// "osascript"), rather than in-process where the platform can.
bool probe_through_osascript();
// Whether the relay light is used (the setting `relay` is not "none").
bool relay_wanted();
// Whether a distraction that counts brings a system notification (`nudges` is not "off").
bool nudges_wanted();
// Whether closing the window leaves the program running in the menu bar (`keep_running` is "on").
bool keep_running();
// Whether monitoring starts with the program (`start_monitoring` is "on").
bool start_monitoring();
// Whether a local file in a browser is never captured nor sent to the AI (`local_files` is not
// "ask"): local files are private.
bool local_files_private();
// Seconds a distraction may last before it counts and the light goes ON (0: at once).
int grace_seconds();
// Whether the variable is set, and so wins over what the Settings view changes.
bool overridden(const char* variable);
QString website_url();
QString repository_url();
QString donation_url();
QString credit_name();

// A number setting, in its variable's units: its variable when set to a whole number in the
// setting's range, else the settings file's value (itself in range, or the default).
int number(const settings_file::NumberSetting& setting);

// Without keyboard or mouse input for this long the student is away (0: never by input).
std::chrono::seconds away_threshold();

// The longest side, in pixels, of the screenshot sent to the AI check: a larger capture is
// scaled down to it (ATTENTIVORE_SCREENSHOT_MAX_SIDE when in range, else the settings file's,
// 1600 by default).
int screenshot_max_side();

// What the student is working on: the goal of the planned session under way, else
// ATTENTIVORE_STUDY_GOAL when set, else the settings file's (empty: none).
QString study_goal();
// The goal of a planned session while it runs (none: the setting's goal again). Safe from any
// thread: the monitor's next AI check asks with it.
void set_session_goal(std::optional<QString> goal);

// The fallback key of the AI check: from the environment only, never built in.
std::optional<QString> llm_api_key();

// The rule shared by the settings above: the variable when it is set, else the default.
QString from_environment(const char* variable, const QString& build_default);

} // namespace config::settings
