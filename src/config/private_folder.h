#pragma once

// Folders of this account's own: each one made is closed to others (0700) whatever the umask, and
// a folder for this account's eyes only is refused when it belongs to another account.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>

namespace config {

// Makes the folder and any missing folder above it, each made 0700 (the umask can only take
// away from that); folders already there are left as they are.
inline bool make_folders(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !make_folders(parent))
        return false;
    return ::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0 || QFileInfo(path).isDir();
}

// A folder for this account's eyes only: made when missing (as above), refused when it belongs
// to another account, and closed to others (0700).
inline std::expected<void, QString> make_private_folder(const QString& folder)
{
    if (!make_folders(folder))
        return std::unexpected(QStringLiteral("The folder %1 cannot be created").arg(folder));
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || st.st_uid != ::geteuid())
        return std::unexpected(QStringLiteral("The folder %1 belongs to another account").arg(folder));
    if ((st.st_mode & 07777) != S_IRWXU && ::chmod(name.constData(), S_IRWXU) != 0)
        return std::unexpected(QStringLiteral("The folder %1 cannot be made private: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

} // namespace config
