/*
 * Turns the program's arguments into one decision and builds the texts that answer them. Parsing
 * has no side effects: it prints nothing and ends nothing, but returns an action with any message,
 * which the caller must carry out. The help and version texts are likewise returned as strings.
 * The help takes most of its variable names from the settings constants, so a variable renamed
 * there is renamed here too.
 */
#include "app/command_line.h"

#include "config/settings_file.h"

namespace app::command_line {

// Reads left to right, and the first argument that is not --at-login settles the result: "--help
// --bogus" is Help, "--bogus --help" is Refuse. Matches are exact, so "-hV" or "--help=x" is
// refused as an unknown option, and an empty argument as an unexpected one.
Parsed parse(const QStringList& arguments)
{
    Parsed p;
    for (const QString& a : arguments) {
        // A fresh result is returned, so an --at-login read earlier is dropped: "--at-login
        // --help" gives Help with at_login false.
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return Parsed { Parsed::Action::Help };
        if (a == QLatin1String("--version") || a == QLatin1String("-V"))
            return Parsed { Parsed::Action::Version };
        // This only sets a flag and leaves the action at Run. The loop must go on, since a later
        // argument can still ask for help or be refused; repeating the option changes nothing.
        if (a == QLatin1String(AT_LOGIN)) {
            p.at_login = true;
            continue;
        }
        // Printed whole would let an argument fill the terminal: it is cut, and shown quoted.
        const QString shown = a.size() > 80 ? a.left(80) + QStringLiteral("…") : a;
        p.action = Parsed::Action::Refuse;
        // The argument is put in before the hint is appended, and by a single substitution, so a
        // "%1" typed by the user is shown as it stands.
        p.problem = (a.startsWith(QLatin1Char('-')) ? QStringLiteral("attentivore: unknown option '%1'") : QStringLiteral("attentivore: unexpected argument '%1'"))
                        .arg(shown)
            + QStringLiteral("\nTry 'attentivore --help' for more information.");
        return p;
    }
    // Reached with no arguments or with nothing but --at-login, so the action is still Run.
    return p;
}

// The pieces are joined at compile time, so ATTENTIVORE_VERSION must be defined as a string
// literal.
QString version_text() { return QStringLiteral("Attentivore " ATTENTIVORE_VERSION); }

QString help_text()
{
    using namespace config::settings_file;
    QString text = QStringLiteral(
        "Usage: attentivore [OPTION]\n"
        "A focus monitor for students: about once a second it looks at the program in front and, in a\n"
        "web browser, the page shown, tells study from distraction by its lists and, for pages it does\n"
        "not know, by asking an AI model about a screenshot. A Bluetooth relay light is ON while you\n"
        "are distracted; the window keeps the session's focus figures and your history.\n"
        "\n"
        "Options:\n"
        "  -h, --help       show this help and exit\n"
        "  -V, --version    show the version and exit\n"
        "      --at-login   started by the session at login: open quietly, in the status item when\n"
        "                   there is one (the start at login that Settings makes passes it)\n"
        "\n"
        "A second start shows the window of the one already running and exits.\n"
        "\n"
        "Files:\n"
        "  settings   ~/.config/attentivore/settings.json (Linux),\n"
        "             ~/Library/Application Support/attentivore/settings.json (macOS)\n"
        "  history    ~/.local/share/attentivore/history.sqlite (Linux),\n"
        "             ~/Library/Application Support/attentivore/history.sqlite (macOS)\n"
        "  the service key is kept in the system keychain, never in a file\n"
        "\n"
        "Environment (each wins over the settings file):\n");
    // Both places are filled in one call, so a "%2" inside a name would not be replaced by the
    // description. The texts are read as Latin-1: keep them to ASCII.
    const auto variable = [&text](const char* name, const char* what) { text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(name), QLatin1String(what)); };
    variable(STUDY_GOAL.variable, "the study goal");
    variable(LLM_BASE_URL.variable, "address of the language-model service (https://, or http:// for a local server)");
    variable(LLM_MODEL.variable, "the model asked");
    variable(LLM_PATH.variable, "the request path");
    variable("GROQ_API_KEY, ATTENTIVORE_LLM_API_KEY", "the service key, before the keychain's (printable ASCII)");
    variable(GRACE_SECONDS.variable, "seconds a distraction may last before it counts (0-3600)");
    variable(SCREENSHOT_MAX_SIDE.variable, "the largest screenshot side sent, in pixels (320-8192)");
    variable(AWAY_MINUTES.variable, "away after this many seconds without input (0: never by input)");
    variable(RELAY.variable, "none: no relay light (use is the default)");
    variable(NUDGES.variable, "off: no nudges (on is the default)");
    variable(KEEP_RUNNING.variable, "on: keep running in the status item when the window is closed");
    variable(START_MONITORING.variable, "on: start monitoring when Attentivore starts");
    variable(LOCAL_FILES.variable, "ask: judge local files (file://) from a screenshot like any page (private is the default)");
    variable(DAILY_TARGET_MINUTES.variable, "the daily focus target in minutes (0: none)");
    variable(PROBE.variable, "osascript: ask through osascript each cycle instead of in-process");
    variable("ATTENTIVORE_VERDICT_MEMORY", "off: ask the AI again for a page judged earlier in the run");
    variable("ATTENTIVORE_WEBSITE_URL, ATTENTIVORE_REPOSITORY_URL, ATTENTIVORE_DONATION_URL, ATTENTIVORE_CREDIT_NAME",
             "the footer's links and credit");
    // Each entry above ends its own line, so the leading line break here leaves a blank line
    // before the section.
    text += QStringLiteral("\nSignals: Ctrl+C (SIGINT) stops monitoring and leaves the window open; SIGTERM and SIGHUP\n"
                           "end Attentivore as closing its window does.\n");
    return text;
}

} // namespace app::command_line
