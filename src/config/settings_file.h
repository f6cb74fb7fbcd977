#pragma once

// The student's own settings, kept in a JSON file in the user's configuration folder. Read
// once, the first time a setting is asked for; written atomically (a temporary file renamed
// over it) with mode 0600 when the program changes it. A file that cannot be read as settings is
// kept aside, never overwritten, and the defaults are used.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>

namespace config::settings_file {

inline constexpr int DEFAULT_SCREENSHOT_MAX_SIDE = 1600;
inline constexpr int DEFAULT_AWAY_MINUTES = 5;
// A settings file larger than this is not read (it is kept aside, like a broken one).
inline constexpr qint64 MAX_FILE_SIZE = 1024 * 1024;
// A list's entry (a name, a host, a page's key) is at most this long.
inline constexpr qsizetype MAX_ENTRY_LENGTH = 2048;

struct Values {
    QString study_goal;
    QStringList focus_apps;        // application names, lower case
    QStringList study_sites;       // hosts, and folders of local files (see page_key.h)
    QStringList distracting_sites; // hosts, folders
    QStringList never_screenshot;  // hosts, folders
    QStringList study_pages;       // page keys (see page_key.h)
    QStringList distracting_pages; // page keys
    QStringList distracting_apps;  // application names, lower case
    QString llm_base_url;
    QString llm_model;
    QString llm_path;
    QString probe; // how the front application and the page are read: "auto" (or empty) or "osascript"
    QString relay;        // "use" (or empty) the relay light, or "none"
    QString nudges;       // "on" (or empty): a system notification when a distraction counts; "off"
    QString keep_running; // "off" (or empty), or "on": closing the window leaves the program in the menu bar
    QString start_monitoring; // "off" (or empty), or "on": monitoring starts with the program
    QString local_files;      // "private" (or empty): a local file is never captured; "ask": judged like any page
    int grace_seconds = 0;
    int screenshot_max_side = DEFAULT_SCREENSHOT_MAX_SIDE;
    int away_minutes = DEFAULT_AWAY_MINUTES; // without input for this long the student is away; 0: never
    int daily_target_minutes = 0;            // focused time wanted each day; 0: no target
    bool operator==(const Values&) const = default;
};

// One definition per setting: its member in the file, the environment variable that wins over it,
// and for a number its default and range. The file's reader and writer, the Settings form, the
// environment layering and the list of overrides all go through these tables, so a value has
// one range everywhere.
struct TextSetting {
    const char* key;
    const char* variable;
    QString Values::*member;
    // A setting that is one of two words: the first is the default (an empty value means it).
    const char* first = nullptr;
    const char* second = nullptr;
    // Whether the value (the variable's when set, else the file's) is the second word.
    bool is_second(const QString& value) const { return second && value.trimmed().toLower() == QLatin1String(second); }
};
// What a list holds: its entries are read (and an entry written as an address is taken) as such.
enum class ListKind { Apps, Sites, Pages };
struct ListSetting {
    const char* key;
    QStringList Values::*member;
    ListKind kind;
};
struct NumberSetting {
    const char* key;
    const char* variable;
    int Values::*member;
    int fallback;
    int min, max;
    const char* what; // for the student: "The <what> must be a whole number of <unit> from …"
    const char* unit;
    // The variable's value is in units this many times smaller than the file's (seconds for minutes).
    int variable_scale = 1;
};

inline constexpr TextSetting STUDY_GOAL { "study_goal", "ATTENTIVORE_STUDY_GOAL", &Values::study_goal };
inline constexpr TextSetting LLM_BASE_URL { "llm_base_url", "ATTENTIVORE_LLM_BASE_URL", &Values::llm_base_url };
inline constexpr TextSetting LLM_MODEL { "llm_model", "ATTENTIVORE_LLM_MODEL", &Values::llm_model };
inline constexpr TextSetting LLM_PATH { "llm_path", "ATTENTIVORE_LLM_PATH", &Values::llm_path };
// The values `probe` may hold.
inline constexpr const char* PROBE_AUTO = "auto";
inline constexpr const char* PROBE_OSASCRIPT = "osascript";
inline constexpr TextSetting PROBE { "probe", "ATTENTIVORE_PROBE", &Values::probe, PROBE_AUTO, PROBE_OSASCRIPT };
inline constexpr TextSetting RELAY { "relay", "ATTENTIVORE_RELAY", &Values::relay, "use", "none" };
inline constexpr TextSetting NUDGES { "nudges", "ATTENTIVORE_NUDGES", &Values::nudges, "on", "off" };
inline constexpr TextSetting KEEP_RUNNING { "keep_running", "ATTENTIVORE_KEEP_RUNNING", &Values::keep_running, "off", "on" };
inline constexpr TextSetting START_MONITORING { "start_monitoring", "ATTENTIVORE_START_MONITORING", &Values::start_monitoring, "off", "on" };
inline constexpr TextSetting LOCAL_FILES { "local_files", "ATTENTIVORE_LOCAL_FILES", &Values::local_files, "private", "ask" };
inline constexpr TextSetting TEXT_SETTINGS[] = { STUDY_GOAL, LLM_BASE_URL, LLM_MODEL, LLM_PATH, PROBE, RELAY, NUDGES, KEEP_RUNNING, START_MONITORING, LOCAL_FILES };

inline constexpr ListSetting LIST_SETTINGS[] = {
    { "focus_apps", &Values::focus_apps, ListKind::Apps },
    { "study_sites", &Values::study_sites, ListKind::Sites },
    { "distracting_sites", &Values::distracting_sites, ListKind::Sites },
    { "never_screenshot_sites", &Values::never_screenshot, ListKind::Sites },
    { "study_pages", &Values::study_pages, ListKind::Pages },
    { "distracting_pages", &Values::distracting_pages, ListKind::Pages },
    { "distracting_apps", &Values::distracting_apps, ListKind::Apps },
};

inline constexpr NumberSetting GRACE_SECONDS { "grace_seconds", "ATTENTIVORE_GRACE_SECONDS", &Values::grace_seconds, 0, 0, 3600,
                                               "grace period", "seconds" };
inline constexpr NumberSetting SCREENSHOT_MAX_SIDE { "screenshot_max_side", "ATTENTIVORE_SCREENSHOT_MAX_SIDE", &Values::screenshot_max_side,
                                                     DEFAULT_SCREENSHOT_MAX_SIDE, 320, 8192, "largest screenshot side", "pixels" };
inline constexpr NumberSetting AWAY_MINUTES { "away_minutes", "ATTENTIVORE_AWAY_SECONDS", &Values::away_minutes, DEFAULT_AWAY_MINUTES, 0, 1440,
                                              "away threshold", "minutes", 60 };
inline constexpr NumberSetting DAILY_TARGET_MINUTES { "daily_target_minutes", "ATTENTIVORE_DAILY_TARGET_MINUTES", &Values::daily_target_minutes, 0,
                                                      0, 1440, "daily focus target", "minutes" };
inline constexpr NumberSetting NUMBER_SETTINGS[] = { GRACE_SECONDS, SCREENSHOT_MAX_SIDE, AWAY_MINUTES, DAILY_TARGET_MINUTES };

// The variables that decide the key before the keychain, in the order they are read.
inline constexpr const char* KEY_VARIABLES[] = { "GROQ_API_KEY", "ATTENTIVORE_LLM_API_KEY" };

// Every variable that can win over something the Settings view shows.
QStringList override_variables();

// Whether a number is one this setting may hold.
constexpr bool in_range(const NumberSetting& s, long long n) { return n >= s.min && n <= s.max; }

// attentivore/settings.json in the user's configuration folder (XDG_CONFIG_HOME or ~/.config on
// Linux), or beside the history under Application Support on macOS.
QString default_path();

// Where earlier versions kept the file on macOS: the system's own preferences folder.
QString old_default_path();

// Moves the file of an earlier version to `to`, unless a file is already there (nothing is ever
// overwritten); true when it was moved, an error text when it could not be.
std::expected<bool, QString> adopt_old_file(const QString& from, const QString& to);

struct Loaded {
    Values values;
    QJsonObject unknown;   // members this version does not know, kept when saving
    QString moved_to;      // where a broken file was put, when one was
    QStringList problems;  // what was wrong, in words for the user
    bool first_run = false; // there was no file yet
};

// Reads the file. A missing file gives the defaults; a file that is not a JSON object is moved
// aside (its name with ".broken-<time>" added); a member of the wrong type keeps its default
// and is named in `problems`.
Loaded load(const QString& path);

// Writes the values (and the unknown members) atomically, mode 0600; never through a symbolic
// link (refused, with the reason).
std::expected<void, QString> save(const QString& path, const Values& values, const QJsonObject& unknown = {});

// The settings of this run: loaded from the default path on first use. Thread-safe.
Values current();
// What loading found wrong this run (moved-aside file, wrong types), for the dashboard.
Loaded current_load_report();
// Replaces this run's settings and saves them.
std::expected<void, QString> change(const Values& values);
// Counts the changes of this run's settings: a reader that keeps something derived from them
// knows when to let it go.
std::uint64_t generation();
// Tests: read again from `path` on next use.
void reset_for_tests(const QString& path);

} // namespace config::settings_file
