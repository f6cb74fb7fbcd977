#pragma once

#include "utils/error.h"
#include "utils/stop.h"

#include "platform/front_app.h"
#include "platform/script_runner.h"

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

namespace utils::system {

// How long one osascript run may take before it is killed and counts as failed.
inline constexpr std::chrono::milliseconds JXA_TIME_LIMIT { 10'000 };

// The environment of every process the program starts: its own, without the AI service's key.
QProcessEnvironment child_environment();

// Runs a JavaScript for Automation script through osascript and returns its string result.
// A stop requested meanwhile kills osascript and fails at once.
// `refused`, when given, is set when the target app refused the Apple events (error -1743).
std::expected<QString, Error> run_jxa_script(const QString& script,
                                             std::chrono::milliseconds time_limit = JXA_TIME_LIMIT,
                                             const StopToken& stop = {}, bool* refused = nullptr);

// Whether osascript's error text says the user has not allowed Apple events to the target app
// (error -1743, whatever the language of the text).
using platform::is_automation_refusal;

// The string result in osascript's standard output (a JSON string), or why it is not one.
std::expected<QString, Error> decode_jxa_output(const QByteArray& out);

// The whole program text handed to osascript for `script`.
QString jxa_program(const QString& script);

// The front application's name through osascript, trimmed and lower-cased ("unknown" when
// nothing is in front).
std::expected<QString, Error> get_active_app_name(const StopToken& stop = {});

// The front application: the name printed, and every name it goes by, the printed one first; as
// `get_front_app` gives it, all trimmed and lower-cased. The lists are matched against each name.
using FrontApp = platform::FrontApp;

// The front application, the way the settings choose: read in-process where the platform can
// (no process started), else through osascript. The error says which way failed.
std::expected<FrontApp, Error> get_front_app(const StopToken& stop = {});
// The application named `name`, by all the names it goes by (`others`), trimmed and lower-cased,
// with the names the lists know them by on this system ("code" is "visual studio code" too).
FrontApp listed_app(const QString& name, const QStringList& others = {});

// The URL of the active tab of one of the four browsers, whose front window is `window`. Unless
// the settings choose osascript, the page is read in-process where the system can (macOS: the
// browser's script; Linux: the window's accessibility objects), within the system's time limit;
// where macOS can't open its engine it goes through osascript (said once). Through osascript as
// the settings or a fallback say: the URL of the active tab of one of the four browsers, by
// lower-case name; no URL for any other name, for a browser without a window, or when the script
// fails. Both keep what the answer says of the permission asked, and a refusal raises its
// notice, naming the app; a way of reading pages that is switched off raises its notice too.
// Whether the system's question about sending the browser Apple events is open (macOS), so that
// its page cannot be read until the student answers.
bool page_consent_pending(const QString& app_name);

std::optional<QString> get_browser_url(const QString& app_name, const platform::FrontWindow& window = {}, const StopToken& stop = {});

// Whether Firefox's pages can be read the way the settings choose (in-process on Linux).
bool firefox_pages_readable();
// Whether the browser's page is asked for at all: the osascript path runs every browser's script;
// in-process, Firefox is asked only where the engine reads its pages (not through Apple events).
bool asks_browser(const QString& app_name, bool through_osascript, bool engine_reads_firefox);

// Runs the browsers' scripts with this engine instead of the system's (tests; empty: the system's).
void set_page_engine_for_tests(platform::EngineFactory factory);

// The scripts themselves.
QString front_app_script();
// A browser's name as the system shows it ("Google Chrome" for "google chrome").
QString browser_display_name(const QString& app_name);
std::optional<QString> browser_script(const QString& app_name);

} // namespace utils::system
