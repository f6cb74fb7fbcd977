#include "config/key_handover.h"

#include "config/settings_file.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace config::key_handover {

namespace {

bool is_key_variable(const QByteArray& name)
{
    for (const char* k : settings_file::KEY_VARIABLES)
        if (name == k)
            return true;
    return false;
}

std::optional<QString> read_into_environment(const QByteArray& path)
{
    // Without blocking: a FIFO put in its place must not hold the start-up in `open`.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("it cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("it is not a file");
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        return QStringLiteral("it is not private to this account");
    }
    if (st.st_size > MAX_SIZE) {
        ::close(fd);
        return QStringLiteral("it is larger than %1 bytes").arg(MAX_SIZE);
    }
    QByteArray bytes(qsizetype(st.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    // A NUL would cut the value short where it is set; a CR would become part of the key.
    if (bytes.contains('\0'))
        return QStringLiteral("it holds a NUL character");
    if (bytes.contains('\r'))
        return QStringLiteral("it holds a carriage return (write it with Unix line ends)");
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        const QByteArray name = eq < 0 ? line : line.left(eq);
        if (eq < 0 || !is_key_variable(name))
            return QStringLiteral("it holds something other than the key variables");
        if (eq == line.size() - 1)
            return QStringLiteral("it names %1 with no key").arg(QString::fromLatin1(name));
    }
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> take()
{
    if (!qEnvironmentVariableIsSet(VARIABLE))
        return std::nullopt;
    const QByteArray path = qgetenv(VARIABLE);
    qunsetenv(VARIABLE);
    auto problem = read_into_environment(path);
    if (!problem)
        ::unlink(path.constData());
    else
        return QStringLiteral("The key handed over in %1 was not used: %2").arg(QString::fromLocal8Bit(path), *problem);
    return std::nullopt;
}

std::expected<QString, QString> hand_over(const QString& folder)
{
    QByteArray lines;
    for (const char* k : settings_file::KEY_VARIABLES)
        if (const QByteArray value = qgetenv(k); !value.isEmpty() && !value.contains('\n'))
            lines += QByteArray(k) + '=' + value + '\n';
    if (lines.isEmpty())
        return QString();
    QByteArray path = QFile::encodeName(folder) + "/attentivore-key.XXXXXX";
    // mkstemp makes it new (never one planted there) and readable by this account alone.
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return std::unexpected(QStringLiteral("no key file could be made in %1 (%2)").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    const bool written = file.isOpen() && file.write(lines) == lines.size() && file.flush();
    file.close();
    if (!written) {
        ::unlink(path.constData());
        return std::unexpected(QStringLiteral("the key file in %1 could not be written").arg(folder));
    }
    return QFile::decodeName(path);
}

} // namespace config::key_handover
