#pragma once

#include "utils/error.h"
#include "utils/stop.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

namespace utils::system {

// How long one osascript run may take before it is killed and counts as failed.
inline constexpr std::chrono::milliseconds JXA_TIME_LIMIT { 10'000 };

// Runs a JavaScript for Automation script through osascript and returns its string result.
// A stop requested meanwhile kills osascript and fails at once.
// The environment of every process the program starts: its own, without the AI service's key.
QProcessEnvironment child_environment();

std::expected<QString, Error> run_jxa_script(const QString& script,
                                             std::chrono::milliseconds time_limit = JXA_TIME_LIMIT,
                                             const StopToken& stop = {});

// Whether osascript's error text says the user has not allowed Apple events to the target app
// (error -1743, whatever the language of the text).
bool is_automation_refusal(const QString& error_text);

// The string result in osascript's standard output (a JSON string), or why it is not one.
std::expected<QString, Error> decode_jxa_output(const QByteArray& out);

// The whole program text handed to osascript for `script`.
QString jxa_program(const QString& script);

// The front application's name, trimmed and lower-cased ("unknown" when nothing is in front).
std::expected<QString, Error> get_active_app_name(const StopToken& stop = {});

// The URL of the active tab of one of the four browsers, by lower-case name; no URL for any
// other name, for a browser without a window, or when the script fails.
std::optional<QString> get_browser_url(const QString& app_name, const StopToken& stop = {});

// The scripts themselves.
QString front_app_script();
std::optional<QString> browser_script(const QString& app_name);

} // namespace utils::system
