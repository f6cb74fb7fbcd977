#include "config/settings_file.h"

#include "utils/move_aside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace config::settings_file {

namespace {

// The members, by name.
constexpr const char* STUDY_GOAL = "study_goal";
constexpr const char* FOCUS_APPS = "focus_apps";
constexpr const char* STUDY_SITES = "study_sites";
constexpr const char* DISTRACTING_SITES = "distracting_sites";
constexpr const char* NEVER_SCREENSHOT = "never_screenshot_sites";
constexpr const char* LLM_BASE_URL = "llm_base_url";
constexpr const char* LLM_MODEL = "llm_model";
constexpr const char* LLM_PATH = "llm_path";
constexpr const char* GRACE_SECONDS = "grace_seconds";
constexpr const char* SCREENSHOT_MAX_SIDE = "screenshot_max_side";
const char* const KNOWN[] = { STUDY_GOAL, FOCUS_APPS, STUDY_SITES, DISTRACTING_SITES, NEVER_SCREENSHOT,
                              LLM_BASE_URL, LLM_MODEL, LLM_PATH, GRACE_SECONDS, SCREENSHOT_MAX_SIDE };

struct Reader {
    const QJsonObject& object;
    QStringList& problems;

    void text(const char* key, QString& out)
    {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isString())
            problems << QStringLiteral("\"%1\" should be a text").arg(QLatin1String(key));
        else
            out = v.toString().trimmed();
    }
    void list(const char* key, QStringList& out)
    {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        QStringList items;
        bool ok = v.isArray();
        for (const QJsonValue& item : v.toArray()) {
            ok = ok && item.isString();
            if (item.isString() && !item.toString().trimmed().isEmpty())
                items << item.toString().trimmed().toLower();
        }
        if (!ok)
            problems << QStringLiteral("\"%1\" should be a list of texts").arg(QLatin1String(key));
        else
            out = items;
    }
    void number(const char* key, int& out, int min, int max)
    {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != std::floor(d) || d < min || d > max)
            problems << QStringLiteral("\"%1\" should be a whole number from %2 to %3").arg(QLatin1String(key)).arg(min).arg(max);
        else
            out = int(d);
    }
};

struct Current {
    std::mutex mutex;
    QString path;
    std::optional<Loaded> loaded;
    std::uint64_t generation = 0;
};

Current& state()
{
    static Current c;
    return c;
}

Loaded& loaded_locked(Current& c)
{
    if (!c.loaded)
        c.loaded = load(c.path.isEmpty() ? default_path() : c.path);
    return *c.loaded;
}

} // namespace

QString default_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/attentivore/settings.json");
}

Loaded load(const QString& path)
{
    Loaded out;
    QFile file(path);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly)) {
        out.problems << QStringLiteral("%1 could not be read: %2").arg(path, file.errorString());
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Kept, never overwritten: the next save starts a fresh file.
        out.moved_to = utils::move_aside(path).value_or(QString());
        out.problems << (error.error != QJsonParseError::NoError ? QStringLiteral("the settings file is not valid JSON (%1)").arg(error.errorString())
                                                                  : QStringLiteral("the settings file does not hold a JSON object"));
        return out;
    }
    const QJsonObject object = doc.object();
    Reader r { object, out.problems };
    r.text(STUDY_GOAL, out.values.study_goal);
    r.list(FOCUS_APPS, out.values.focus_apps);
    r.list(STUDY_SITES, out.values.study_sites);
    r.list(DISTRACTING_SITES, out.values.distracting_sites);
    r.list(NEVER_SCREENSHOT, out.values.never_screenshot);
    r.text(LLM_BASE_URL, out.values.llm_base_url);
    r.text(LLM_MODEL, out.values.llm_model);
    r.text(LLM_PATH, out.values.llm_path);
    r.number(GRACE_SECONDS, out.values.grace_seconds, 0, 3600);
    r.number(SCREENSHOT_MAX_SIDE, out.values.screenshot_max_side, 64, 16384);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find_if(std::begin(KNOWN), std::end(KNOWN), [&](const char* k) { return it.key() == QLatin1String(k); }) == std::end(KNOWN))
            out.unknown.insert(it.key(), it.value());
    return out;
}

std::expected<void, QString> save(const QString& path, const Values& v, const QJsonObject& unknown)
{
    QJsonObject object = unknown;
    object.insert(QLatin1String(STUDY_GOAL), v.study_goal);
    object.insert(QLatin1String(FOCUS_APPS), QJsonArray::fromStringList(v.focus_apps));
    object.insert(QLatin1String(STUDY_SITES), QJsonArray::fromStringList(v.study_sites));
    object.insert(QLatin1String(DISTRACTING_SITES), QJsonArray::fromStringList(v.distracting_sites));
    object.insert(QLatin1String(NEVER_SCREENSHOT), QJsonArray::fromStringList(v.never_screenshot));
    object.insert(QLatin1String(LLM_BASE_URL), v.llm_base_url);
    object.insert(QLatin1String(LLM_MODEL), v.llm_model);
    object.insert(QLatin1String(LLM_PATH), v.llm_path);
    object.insert(QLatin1String(GRACE_SECONDS), v.grace_seconds);
    object.insert(QLatin1String(SCREENSHOT_MAX_SIDE), v.screenshot_max_side);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::unexpected(QStringLiteral("the folder of %1 cannot be created").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    // Private before anything is written into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return std::unexpected(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    return {};
}

Values current()
{
    Current& c = state();
    std::lock_guard guard(c.mutex);
    return loaded_locked(c).values;
}

Loaded current_load_report()
{
    Current& c = state();
    std::lock_guard guard(c.mutex);
    return loaded_locked(c);
}

std::expected<void, QString> change(const Values& values)
{
    Current& c = state();
    std::lock_guard guard(c.mutex);
    Loaded& l = loaded_locked(c);
    auto saved = save(c.path.isEmpty() ? default_path() : c.path, values, l.unknown);
    if (saved) {
        l.values = values;
        ++c.generation;
    }
    return saved;
}

void reset_for_tests(const QString& path)
{
    Current& c = state();
    std::lock_guard guard(c.mutex);
    c.path = path;
    c.loaded.reset();
    ++c.generation;
}

std::uint64_t generation()
{
    Current& c = state();
    std::lock_guard guard(c.mutex);
    return c.generation;
}

} // namespace config::settings_file
