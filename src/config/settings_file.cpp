#include "config/settings_file.h"

#include "config/page_key.h"
#include "platform/paths.h"

#include "config/move_aside.h"
#include "config/private_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace config::settings_file {

namespace {

bool known(const QString& key)
{
    for (const TextSetting& t : TEXT_SETTINGS)
        if (key == QLatin1String(t.key))
            return true;
    for (const ListSetting& l : LIST_SETTINGS)
        if (key == QLatin1String(l.key))
            return true;
    for (const NumberSetting& n : NUMBER_SETTINGS)
        if (key == QLatin1String(n.key))
            return true;
    return false;
}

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
    // A list's entries; an item that is no entry is left out and named, the rest are kept. An
    // entry written as an address is taken as its host (a site) or its page (a page).
    void list(const ListSetting& l, QStringList& out)
    {
        const QLatin1String key(l.key);
        const QJsonValue v = object.value(key);
        if (v.isUndefined())
            return;
        if (!v.isArray()) {
            problems << QStringLiteral("\"%1\" should be a list of texts").arg(key);
            return;
        }
        QStringList items;
        QStringList left_out;
        const QJsonArray array = v.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue item = array.at(i);
            const auto shown = [&] {
                const QString text = item.isString() ? QLatin1Char('"') + item.toString().left(60) + QLatin1Char('"')
                                                     : QString::fromUtf8(QJsonDocument(QJsonArray { item }).toJson(QJsonDocument::Compact)).mid(1).chopped(1).left(60);
                return QStringLiteral("%1 (item %2)").arg(text).arg(i + 1);
            };
            if (!item.isString()) {
                left_out << shown();
                continue;
            }
            const QString text = item.toString().trimmed();
            if (text.isEmpty())
                continue;
            std::optional<QString> entry = text.toLower();
            if (l.kind == ListKind::Sites && (entry = entry_folder(text))) {
                // A folder of local files, kept as it is written: paths are case-sensitive.
            } else if (l.kind == ListKind::Sites) {
                entry = entry_host(text);
                // Shown as the student wrote it, where it was a host already.
                if (entry && !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char(':')))
                    entry = text.toLower();
            } else if (l.kind == ListKind::Pages && text.contains(QLatin1String("://"))) {
                entry = page_key(text);
            }
            if (!entry || entry->size() > MAX_ENTRY_LENGTH) {
                left_out << shown();
                continue;
            }
            if (!items.contains(*entry))
                items << *entry;
        }
        if (!left_out.isEmpty())
            problems << QStringLiteral("\"%1\": %2 left out (not %3)")
                            .arg(key, left_out.join(QStringLiteral(", ")),
                                 l.kind == ListKind::Sites   ? QStringLiteral("a site")
                                     : l.kind == ListKind::Pages ? QStringLiteral("a page")
                                                                 : QStringLiteral("an application name"));
        out = items;
    }
    void number(const NumberSetting& n, int& out)
    {
        const QJsonValue v = object.value(QLatin1String(n.key));
        if (v.isUndefined())
            return;
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != std::floor(d) || d < n.min || d > n.max)
            problems << QStringLiteral("\"%1\" should be a whole number from %2 to %3").arg(QLatin1String(n.key)).arg(n.min).arg(n.max);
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

// Never destroyed: threads left to end on their own at exit (the keychain's, a script worker)
// may still read the settings while the process's static objects are torn down.
Current& state()
{
    static Current* c = new Current;
    return *c;
}

Loaded& loaded_locked(Current& c)
{
    if (!c.loaded) {
        // The first read of the default file takes over an earlier version's file.
        std::expected<bool, QString> adopted = false;
        if (c.path.isEmpty())
            adopted = adopt_old_file(old_default_path(), default_path());
        c.loaded = load(c.path.isEmpty() ? default_path() : c.path);
        if (!adopted)
            c.loaded->problems << adopted.error();
    }
    return *c.loaded;
}

} // namespace

QStringList override_variables()
{
    QStringList out;
    for (const TextSetting& t : TEXT_SETTINGS)
        out << QLatin1String(t.variable);
    for (const NumberSetting& n : NUMBER_SETTINGS)
        out << QLatin1String(n.variable);
    for (const char* k : KEY_VARIABLES)
        out << QLatin1String(k);
    return out;
}

QString default_path() { return platform::settings_folder() + QStringLiteral("/attentivore/settings.json"); }

QString old_default_path()
{
    const QString folder = platform::old_settings_folder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/attentivore/settings.json");
}

std::expected<bool, QString> adopt_old_file(const QString& from, const QString& to)
{
    const QFileInfo old(from);
    if (from.isEmpty() || (!old.exists() && !old.isSymLink()))
        return false;
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return false;
    if (!make_folders(target.absolutePath()))
        return std::unexpected(QStringLiteral("the folder of %1 cannot be created").arg(to));
    // A rename does not replace a file made meanwhile.
    if (!QFile::rename(from, to))
        return std::unexpected(QStringLiteral("%1 could not be moved to %2").arg(from, to));
    return true;
}

Loaded load(const QString& path)
{
    Loaded out;
    // Opened without blocking, and read only when it is a file: a FIFO or a device in its place
    // would otherwise hold the start-up in `open` or `read`.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT)
            out.problems << QStringLiteral("%1 could not be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        out.first_run = errno == ENOENT;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.problems << QStringLiteral("%1 is not a file; the settings are not read from it").arg(path);
        return out;
    }
    QFile file;
    // Settings are a few kilobytes: a larger file is no settings file, and is not read whole.
    QByteArray bytes;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        bytes = file.read(MAX_FILE_SIZE + 1);
    else
        ::close(fd);
    file.close();
    if (bytes.size() > MAX_FILE_SIZE) {
        out.moved_to = config::move_aside(path).value_or(QString());
        out.problems << QStringLiteral("the settings file is larger than %1 bytes").arg(MAX_FILE_SIZE);
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Kept, never overwritten: the next save starts a fresh file.
        out.moved_to = config::move_aside(path).value_or(QString());
        out.problems << (error.error != QJsonParseError::NoError ? QStringLiteral("the settings file is not valid JSON (%1)").arg(error.errorString())
                                                                  : QStringLiteral("the settings file does not hold a JSON object"));
        return out;
    }
    const QJsonObject object = doc.object();
    Reader r { object, out.problems };
    for (const TextSetting& t : TEXT_SETTINGS)
        r.text(t.key, out.values.*t.member);
    for (const ListSetting& l : LIST_SETTINGS)
        r.list(l, out.values.*l.member);
    for (const NumberSetting& n : NUMBER_SETTINGS)
        r.number(n, out.values.*n.member);
    // A two-word setting holding neither word keeps its default.
    for (const TextSetting& t : TEXT_SETTINGS) {
        QString& value = out.values.*t.member;
        if (!t.second || value.isEmpty() || value == QLatin1String(t.first) || value == QLatin1String(t.second))
            continue;
        out.problems << QStringLiteral("\"%1\" should be \"%2\" or \"%3\"").arg(QLatin1String(t.key), QLatin1String(t.first), QLatin1String(t.second));
        value.clear();
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known(it.key()))
            out.unknown.insert(it.key(), it.value());
    return out;
}

std::expected<void, QString> save(const QString& path, const Values& v, const QJsonObject& unknown)
{
    QJsonObject object = unknown;
    for (const TextSetting& t : TEXT_SETTINGS)
        object.insert(QLatin1String(t.key), v.*t.member);
    for (const ListSetting& l : LIST_SETTINGS)
        object.insert(QLatin1String(l.key), QJsonArray::fromStringList(v.*l.member));
    for (const NumberSetting& n : NUMBER_SETTINGS)
        object.insert(QLatin1String(n.key), v.*n.member);
    // A folder made for the settings is this account's alone, whatever the umask.
    if (!make_folders(QFileInfo(path).absolutePath()))
        return std::unexpected(QStringLiteral("the folder of %1 cannot be created").arg(path));
    // Replacing the file would write through a symbolic link into wherever it points.
    if (QFileInfo(path).isSymLink())
        return std::unexpected(QStringLiteral("%1 is a symbolic link; settings are not written through one (replace it with a file)").arg(path));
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
