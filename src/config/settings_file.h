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

struct Values {
    QString study_goal;
    QStringList focus_apps;        // application names, lower case
    QStringList study_sites;       // hosts
    QStringList distracting_sites; // hosts
    QStringList never_screenshot;  // hosts
    QString llm_base_url;
    QString llm_model;
    QString llm_path;
    int grace_seconds = 0;
    int screenshot_max_side = DEFAULT_SCREENSHOT_MAX_SIDE;
    bool operator==(const Values&) const = default;
};

// attentivore/settings.json in the user's configuration folder (XDG_CONFIG_HOME or ~/.config on
// Linux, ~/Library/Preferences on macOS).
QString default_path();

struct Loaded {
    Values values;
    QJsonObject unknown;   // members this version does not know, kept when saving
    QString moved_to;      // where a broken file was put, when one was
    QStringList problems;  // what was wrong, in words for the user
};

// Reads the file. A missing file gives the defaults; a file that is not a JSON object is moved
// aside (its name with ".broken-<time>" added); a member of the wrong type keeps its default
// and is named in `problems`.
Loaded load(const QString& path);

// Writes the values (and the unknown members) atomically, mode 0600.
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
