#include "utils/system.h"

#include "platform/automation.h"

#include "platform/front_app.h"
#include "platform/permissions.h"
#include "platform/programs.h"
#include "platform/script_runner.h"

#include "utils/notices.h"
#include "config/constants.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "utils/event_wait.h"
#include "utils/output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringDecoder>

#include <atomic>
#include <memory>
#include <mutex>

namespace utils::system {

QProcessEnvironment child_environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : config::settings_file::KEY_VARIABLES)
        env.remove(QLatin1String(variable));
    return env;
}

QString jxa_program(const QString& script)
{
    return QStringLiteral("var $params = ") + QStringLiteral("{}") + QStringLiteral(";JSON.stringify((function() {")
        + script + QStringLiteral(";return null;})());");
}

namespace {

std::optional<QString> decode_utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::expected<QString, Error> run_jxa_script(const QString& script, std::chrono::milliseconds time_limit, const StopToken& stop,
                                             bool* refused)
{
    ensure_event_dispatcher();
    QProcess process;
    process.setProgram(platform::osascript_program());
    process.setProcessEnvironment(child_environment());
    process.setArguments({ QStringLiteral("-l"), QStringLiteral("JavaScript"), QStringLiteral("-e"), jxa_program(script) });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(static_cast<int>(time_limit.count())))
        return std::unexpected(Error(QStringLiteral("could not start osascript: ") + process.errorString()));
    process.closeWriteChannel();
    const WaitOutcome waited = wait_for_events(
        [&process](QEventLoop& loop) { QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit); },
        [&process] { return process.state() == QProcess::NotRunning; }, time_limit, stop);
    if (waited != WaitOutcome::Done) {
        process.kill();
        process.waitForFinished(1000);
        if (waited == WaitOutcome::Stopped)
            return std::unexpected(Error(QStringLiteral("osascript was stopped by shutdown")));
        return std::unexpected(Error(QStringLiteral("osascript did not finish within %1 seconds and was stopped")
                                         .arg(time_limit.count() / 1000.0)));
    }
    const QByteArray out = process.readAllStandardOutput();
    const QString err_text = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        return std::unexpected(Error(err_text.isEmpty() ? QStringLiteral("osascript crashed")
                                                        : QStringLiteral("osascript crashed: ") + err_text));
    if (process.exitCode() != 0) {
        if (is_automation_refusal(err_text)) {
            if (refused)
                *refused = true;
            return std::unexpected(Error(QStringLiteral("Attentivore may not control this app yet: allow it in System Settings → "
                                                        "Privacy & Security → Automation (%1)")
                                             .arg(err_text)));
        }
        return std::unexpected(
            Error(QStringLiteral("osascript exited with status %1: %2").arg(process.exitCode()).arg(err_text)));
    }
    return decode_jxa_output(out);
}

std::expected<QString, Error> decode_jxa_output(const QByteArray& out)
{
    const std::optional<QString> text = decode_utf8(out);
    if (!text)
        return std::unexpected(Error(QStringLiteral("osascript output is not valid UTF-8")));

    // A bare JSON string is not a document on its own; read it as the one element of an array.
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson((QStringLiteral("[") + *text + QStringLiteral("]")).toUtf8(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1
        || !doc.array().at(0).isString())
        return std::unexpected(Error(QStringLiteral("osascript output is not a JSON string: ") + text->trimmed()));
    return doc.array().at(0).toString();
}

QString front_app_script()
{
    return QStringLiteral(
        "var systemEvents = Application('System Events');\n"
        "if (systemEvents.processes.whose({frontmost: true}).length > 0) {\n"
        "  return systemEvents.processes.whose({frontmost: true})[0].name();\n"
        "}\n"
        "return 'Unknown'");
}

namespace {

// The four browsers: the name the monitor knows, the name the system shows, and their script's
// parts (the variable, whether a page is shown, and its URL).
struct Browser {
    const char* key;
    const char* app;
    const char* var;
    const char* condition;
    const char* value;
};
constexpr Browser BROWSERS[] = {
    { "google chrome", "Google Chrome", "chrome", "chrome.windows.length > 0 && chrome.windows[0].activeTab", "chrome.windows[0].activeTab.url()" },
    { "brave browser", "Brave Browser", "brave", "brave.windows.length > 0 && brave.windows[0].activeTab", "brave.windows[0].activeTab.url()" },
    { "firefox", "Firefox", "firefox", "firefox.windows.length > 0 && firefox.windows[0].currentTab", "firefox.windows[0].currentTab.url()" },
    { "safari", "Safari", "safari", "safari.documents.length > 0", "safari.documents[0].url()" },
};

const Browser* browser(const QString& app_name)
{
    for (const Browser& b : BROWSERS)
        if (app_name == QLatin1StringView(b.key))
            return &b;
    return nullptr;
}

} // namespace

QString browser_display_name(const QString& app_name)
{
    const Browser* b = browser(app_name);
    return b ? QString::fromLatin1(b->app) : app_name;
}

std::optional<QString> browser_script(const QString& app_name)
{
    const Browser* b = browser(app_name);
    if (!b)
        return std::nullopt;
    // Every failure reads as no page, except a refusal, which must reach the refusal check. A
    // browser that is not running is asked nothing: an event to it would start it again.
    return QStringLiteral("try {\n  var %1 = Application('%2');\n  if (!%1.running()) return '';\n  if (%3) {\n    return %4;\n  }\n  return '';\n}"
                          " catch (e) {\n  if (e.errorNumber === -1743 || /(^|[^0-9])-1743([^0-9]|$)/.test(String(e))) throw e;\n  return '';\n}")
        .arg(QLatin1StringView(b->var), QLatin1StringView(b->app), QLatin1StringView(b->condition), QLatin1StringView(b->value));
}

namespace {

// An application refused the probes' Apple events: kept for the Permissions section, told once.
void refused_by(platform::Permission permission, const QString& app)
{
    platform::record(permission, platform::State::Refused);
    utils::notices::raise(utils::notices::Notice::AutomationRefused, app);
}

// Runs a probe's script for the app behind `permission`, and keeps what the answer says of it.
std::expected<QString, Error> run_probe(const QString& script, platform::Permission permission, const QString& app,
                                        const StopToken& stop)
{
    bool refused = false;
    auto result = run_jxa_script(script, JXA_TIME_LIMIT, stop, &refused);
    if (refused) {
        refused_by(permission, app);
    } else if (result) {
        platform::record(permission, platform::State::Allowed);
    }
    return result;
}

} // namespace

std::expected<QString, Error> get_active_app_name(const StopToken& stop)
{
    auto result = run_probe(front_app_script(), platform::Permission::FrontApp, QStringLiteral("System Events"), stop);
    if (!result)
        return std::unexpected(Error(QStringLiteral("JavaScript error: ") + result.error().full()));
    return result->trimmed().toLower();
}

std::expected<FrontApp, Error> get_front_app(const StopToken& stop)
{
    if (config::settings::probe_through_osascript() || !platform::front_app_in_process()) {
        auto name = get_active_app_name(stop);
        if (!name)
            return std::unexpected(name.error());
        return FrontApp(*name);
    }
    auto read = platform::read_front_app();
    if (!read)
        return std::unexpected(Error(read.error()));
    // Asked of no other application: no Automation permission is needed for it.
    platform::record(platform::Permission::FrontApp, platform::State::NotNeeded);
    FrontApp out = listed_app(read->name, read->names);
    out.window = read->window;
    return out;
}

FrontApp listed_app(const QString& given, const QStringList& others)
{
    QStringList names;
    for (const QString& n : others)
        if (const QString lower = n.trimmed().toLower(); !lower.isEmpty() && !names.contains(lower))
            names << lower;
    const QString name = given.trimmed().toLower();
    names.removeAll(name);
    names.prepend(name);
    // The lists' own names for what this system calls it ("code" is "visual studio code").
    for (const QString& n : QStringList(names))
        for (const QString& entry : config::constants::list_names(n, platform::name_system()))
            if (!names.contains(entry))
                names << entry;
    return FrontApp(name, names);
}

namespace {

struct TestEngine {
    std::mutex mutex;
    platform::EngineFactory factory;
    int generation = 0;
};

TestEngine& test_engine()
{
    static TestEngine t;
    return t;
}

// The page read in-process: the answer, or no page (also where this system reads no pages
// in-process); nothing only when the engine could not be opened, and the caller goes through
// osascript.
platform::automation::Gate& consent_gate()
{
    static platform::automation::Gate gate(platform::automation::system_consent());
    return gate;
}

std::optional<std::optional<QString>> page_in_process(const platform::PageRequest& request, platform::Permission permission,
                                                      const StopToken& stop)
{
    const QString& app_name = request.key;
    platform::EngineFactory factory;
    int generation = 0;
    {
        std::lock_guard guard(test_engine().mutex);
        factory = test_engine().factory;
        generation = test_engine().generation;
    }
    const auto limit = factory ? JXA_TIME_LIMIT : platform::page_engine_limit();
    if (!factory)
        factory = platform::page_engine();
    if (!factory)
        return std::optional<QString> {}; // pages are not read on this system
    // Not before the student has been asked (once, aside): a first event would wait on the prompt.
    switch (consent_gate().before_sending(app_name)) {
    case platform::automation::Step::Send: break;
    case platform::automation::Step::Skip: return std::optional<QString> {};
    case platform::automation::Step::Refused: refused_by(permission, browser_display_name(app_name)); return std::optional<QString> {};
    }
    // One runner per thread (the monitor's), so that its engine keeps what it compiled.
    thread_local std::unique_ptr<platform::ScriptRunner> runner;
    thread_local int runner_generation = -1;
    if (!runner || runner_generation != generation) {
        runner = std::make_unique<platform::ScriptRunner>(factory);
        runner_generation = generation;
    }
    const platform::ScriptOutcome out = runner->run(request, limit, [&stop] { return stop.stop_requested(); });
    using Kind = platform::ScriptOutcome::Kind;
    switch (out.kind) {
    case Kind::Answered: {
        platform::record(permission, platform::State::Allowed);
        auto url = decode_jxa_output(out.text.toUtf8());
        if (!url || url->trimmed().isEmpty())
            return std::optional<QString> {};
        if (platform::info(platform::Permission::WebPages)) {
            platform::record(platform::Permission::WebPages, platform::State::Allowed);
            platform::saw_pages_of(request.window.app);
        }
        return std::optional<QString>(url->trimmed());
    }
    case Kind::Refused:
        refused_by(permission, browser_display_name(app_name));
        return std::optional<QString> {};
    case Kind::Unavailable: {
        static std::atomic<bool> said = false;
        if (!said.exchange(true))
            utils::output::print_line(QStringLiteral("Pages are read through osascript: ") + out.text);
        return std::nullopt;
    }
    case Kind::AccessOff:
        platform::record(platform::Permission::WebPages, platform::State::Refused);
        utils::notices::raise(utils::notices::Notice::PagesUnreadable, out.text);
        return std::optional<QString> {};
    case Kind::NotOnBus:
        utils::notices::raise(utils::notices::Notice::RestartBrowser, request.window.app.isEmpty() ? browser_display_name(app_name) : request.window.app);
        return std::optional<QString> {};
    case Kind::TimedOut: {
        // Said once: a browser that answers too slowly counts as a page that can't be read.
        static std::atomic<bool> said = false;
        if (!said.exchange(true))
            utils::output::print_line(QStringLiteral("The page of %1 was not read in time (%2): the browser answers too slowly, and its "
                                                     "pages count as pages that can't be read while it does")
                                          .arg(utils::output::cut(browser_display_name(app_name)), out.text));
        return std::optional<QString> {};
    }
    case Kind::Failed:
    case Kind::Stopped:
        return std::optional<QString> {};
    }
    return std::optional<QString> {};
}

} // namespace

bool asks_browser(const QString& app_name, bool through_osascript, bool engine_reads_firefox)
{
    // Firefox offers no tab or address to Apple events: in-process, where the engine does not
    // read its pages another way, it is sent nothing (each event would bring a prompt for
    // nothing), and its page counts as one that can't be read at once.
    return through_osascript || engine_reads_firefox || app_name != QLatin1StringView("firefox");
}

bool firefox_pages_readable() { return !config::settings::probe_through_osascript() && platform::engine_reads_firefox(); }

void set_page_engine_for_tests(platform::EngineFactory factory)
{
    std::lock_guard guard(test_engine().mutex);
    test_engine().factory = std::move(factory);
    ++test_engine().generation;
}

bool page_consent_pending(const QString& app_name) { return consent_gate().asking(app_name); }

std::optional<QString> get_browser_url(const QString& app_name, const platform::FrontWindow& window, const StopToken& stop)
{
    const std::optional<QString> script = browser_script(app_name);
    const std::optional<platform::Permission> permission = platform::browser_permission(app_name);
    if (!script || !permission)
        return std::nullopt;
    if (!asks_browser(app_name, config::settings::probe_through_osascript(), platform::engine_reads_firefox()))
        return std::nullopt;
    if (!config::settings::probe_through_osascript())
        if (auto page = page_in_process({ app_name, jxa_program(*script), window }, *permission, stop))
            return *page;
    auto result = run_probe(*script, *permission, browser_display_name(app_name), stop);
    if (!result || result->isEmpty())
        return std::nullopt;
    return result->trimmed();
}

} // namespace utils::system
