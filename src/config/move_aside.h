#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <initializer_list>
#include <optional>

namespace config {

// Keeps a file the program cannot use: renames it to `<path>.broken-<local time>` beside it
// (with "-2", "-3", … when that name is taken; nothing is ever replaced), its companion files
// (`<path><suffix>`) along with it. The new path, or nothing when it could not be moved.
inline std::optional<QString> move_aside(const QString& path, std::initializer_list<const char*> companions = {})
{
    const QString stem = path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString aside = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        if (QFile::exists(aside))
            continue;
        if (!QFile::rename(path, aside))
            return std::nullopt;
        for (const char* suffix : companions)
            if (QFile::exists(path + QLatin1String(suffix)))
                QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
        return aside;
    }
    return std::nullopt;
}

} // namespace config
