#pragma once

// The Settings view's model: the settings as saved and as being edited, and the pure rules that
// turn what the student typed into settings (or say what is wrong with it).

#include "config/settings_file.h"

#include <QString>
#include <QStringList>

#include <array>
#include <expected>
#include <optional>

namespace gui::models {

// The one-line fields of the view.
enum class Field { Goal, BaseUrl, Model, Path, Relay, Nudges, KeepRunning, StartMonitoring, LocalFiles, Grace, MaxSide, Away, Target, Key, AddFocusApp, AddStudySite, AddDistracting, AddNeverShot,
                   AddStudyPage, AddDistractingPage, AddDistractingApp };
// The student's lists.
enum class List { FocusApps, StudySites, Distracting, NeverShot, StudyPages, DistractingPages, DistractingApps };
inline constexpr List ALL_LISTS[] = { List::FocusApps, List::StudySites, List::Distracting, List::NeverShot,
                                      List::StudyPages, List::DistractingPages, List::DistractingApps };

// A list of the settings.
QStringList& list_in(config::settings_file::Values& values, List list);
const QStringList& list_in(const config::settings_file::Values& values, List list);
// The "add" field of a list, and the list an "add" field adds to.
Field add_field(List list);
std::optional<List> list_added_by(Field field);

// The fields that hold a number setting.
struct NumberField {
    Field field;
    const config::settings_file::NumberSetting& setting;
};
inline constexpr NumberField NUMBER_FIELDS[] = { { Field::Grace, config::settings_file::GRACE_SECONDS },
                                                 { Field::MaxSide, config::settings_file::SCREENSHOT_MAX_SIDE },
                                                 { Field::Away, config::settings_file::AWAY_MINUTES },
                                                 { Field::Target, config::settings_file::DAILY_TARGET_MINUTES } };

struct SettingsForm {
    config::settings_file::Values saved;
    config::settings_file::Values draft; // the lists and the text fields as typed
    std::array<QString, std::size(NUMBER_FIELDS)> number_text; // by NUMBER_FIELDS
    std::array<QString, std::size(ALL_LISTS)> adding; // the "add" field of each list, by List
    QString key_text;                     // the key being typed; cleared once handed on
    QString problem;                      // what is wrong with the last save, in words
    std::optional<Field> problem_field;   // the field it is about, when one
    bool leaving = false;                 // asked to leave with changes not saved: save, discard or keep editing?
    bool setup = false;                   // the short set-up of a first run is shown instead of every setting
    QString note;                         // what the last save or key change did
    // The keychain: whether a key is stored, or why it cannot be reached.
    QString key_origin; // the service the key is kept for ("https://host:443"); empty: no address set
    bool key_known = false;
    bool key_stored = false;
    QString key_problem;
    bool key_busy = false;
    bool key_saving = false; // the typed key is being handed to the keychain
    bool service_local = false; // the service is on this computer (a loopback address): no key needed
    // The service test.
    bool testing = false;
    bool test_ok = false;
    QString test_result;
    // A permission switched on from here: what came of it, beside its row.
    QString switched_on;
    bool switch_ok = false;

    // A form showing these settings.
    static SettingsForm from(const config::settings_file::Values& values);
    // Shows these settings, as saved, in every field but the "add" and key fields.
    void show_saved(const config::settings_file::Values& values);
    QString& text(Field f);
    const QString& text(Field f) const;
    QStringList& list(List l);
    const QStringList& list(List l) const;
    // Whether the fields hold something not yet saved.
    bool dirty() const;
};

// The settings the form's fields give, or what is wrong with them.
std::expected<config::settings_file::Values, QString> settings_from(const SettingsForm& form);
// The first field whose text cannot be saved, if any (the one settings_from's error is about).
std::optional<Field> field_in_error(const SettingsForm& form);
// What is wrong with a service address as typed (trimmed); empty when it can be saved.
QString base_url_problem(const QString& address);

// An entry for a list: a site's host ("https://www.Moodle.org/x" gives "www.moodle.org"), a
// page's key (see page_key.h), an application's name in lower case; an error text for what is
// none of them.
std::expected<QString, QString> list_entry(List list, const QString& typed);

// Adds an entry to a list of the values, once.
void add_to(config::settings_file::Values& values, List list, const QString& entry);

} // namespace gui::models
