// The settings file as the program reads it at start: any bytes. Every number read stays in its
// setting's range, every list entry is trimmed and lower case, and a file that is not a JSON
// object is kept aside, never lost.
#include "config/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            __builtin_trap();
    }
    const auto loaded = config::settings_file::load(path);
    for (const auto& n : config::settings_file::NUMBER_SETTINGS)
        if (!config::settings_file::in_range(n, loaded.values.*n.member))
            __builtin_trap();
    for (const auto& l : config::settings_file::LIST_SETTINGS)
        for (const QString& entry : loaded.values.*l.member)
            if (entry.isEmpty() || entry != entry.trimmed().toLower())
                __builtin_trap();
    if (!loaded.moved_to.isEmpty()) {
        // Moved aside whole.
        QFile kept(loaded.moved_to);
        if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != bytes || QFile::exists(path))
            __builtin_trap();
        kept.remove();
    }
    // What was read is written back and read again unchanged.
    if (loaded.moved_to.isEmpty() && loaded.problems.isEmpty()) {
        if (!config::settings_file::save(path, loaded.values, loaded.unknown))
            __builtin_trap();
        const auto again = config::settings_file::load(path);
        if (!(again.values == loaded.values) || again.unknown != loaded.unknown)
            __builtin_trap();
    }
    QFile::remove(path);
    return 0;
}
