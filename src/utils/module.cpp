#include "utils/module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace utils::module {

std::expected<QFunctionPointer, QString> entry(const char* file_name, const char* built_path, const char* symbol)
{
    const QString name = QString::fromUtf8(file_name);
    QStringList places;
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        // Beside the program, in its bundle, and where the install puts them.
        places << dir + QLatin1Char('/') + name << QDir::cleanPath(dir + QStringLiteral("/../PlugIns/") + name)
               << QDir::cleanPath(dir + QStringLiteral("/" ATTENTIVORE_MODULES_FROM_BIN "/") + name);
    }
    // The build tree's, for a program run from it (a package's program has none).
    if (built_path && *built_path)
        places << QString::fromUtf8(built_path);
    QString error;
    for (const QString& place : places) {
        if (!QFileInfo::exists(place))
            continue;
        QLibrary library(place);
        if (!library.load()) {
            error = library.errorString();
            continue;
        }
        if (QFunctionPointer f = library.resolve(symbol))
            return f; // QLibrary never unloads on destruction
        error = QStringLiteral("%1 has no %2").arg(place, QString::fromUtf8(symbol));
    }
    if (error.isEmpty())
        error = name + QStringLiteral(" not found");
    return std::unexpected(error);
}

} // namespace utils::module
