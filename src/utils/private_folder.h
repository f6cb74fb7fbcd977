#pragma once

// A folder for this account's eyes only: made when missing, refused when it belongs to another
// account, and closed to others (0700).

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>

namespace utils {

inline std::expected<void, QString> make_private_folder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("The folder %1 cannot be created").arg(folder));
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || st.st_uid != ::geteuid())
        return std::unexpected(QStringLiteral("The folder %1 belongs to another account").arg(folder));
    if ((st.st_mode & 07777) != S_IRWXU && ::chmod(name.constData(), S_IRWXU) != 0)
        return std::unexpected(QStringLiteral("The folder %1 cannot be made private: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

} // namespace utils
