// Opening the history: the file made private, its schema brought up to date, a broken one moved
// aside; and the words for what it stores.

#include "history/sql.h"

#include "config/move_aside.h"
#include "config/private_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace history {

using sql::problem;
using sql::write_problem;

namespace {

constexpr int SCHEMA_VERSION = 3;

// Each step brings the schema from the version before it to its own.
const char* const MIGRATIONS[] = {
    // 1: sessions and stretches; times are milliseconds since the epoch.
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL, open INTEGER NOT NULL);"
    "CREATE TABLE intervals (id INTEGER PRIMARY KEY, session INTEGER NOT NULL,"
    " start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL, distracted INTEGER NOT NULL, app TEXT NOT NULL, host TEXT NOT NULL,"
    " reason INTEGER NOT NULL, open INTEGER NOT NULL);"
    "CREATE INDEX intervals_by_start ON intervals(start_ms);"
    "CREATE INDEX intervals_by_session ON intervals(session);"
    "CREATE TABLE counter (version INTEGER NOT NULL); INSERT INTO counter VALUES (0);",
    // 2: a stretch's verdict is focused (0), distracted (1) or away (2): nobody was there.
    "ALTER TABLE intervals RENAME COLUMN distracted TO verdict;",
    // 3: a stretch may be a planned break (verdict 3); planned sessions, by their start.
    ("CREATE TABLE plans (start_ms INTEGER PRIMARY KEY, minutes INTEGER NOT NULL, break_minutes INTEGER NOT NULL,"
     " goal TEXT NOT NULL, outcome INTEGER NOT NULL, end_ms INTEGER);"),
};

static_assert(std::size(MIGRATIONS) == SCHEMA_VERSION);

// SQLite's result codes, as Qt passes them on.
bool is_corrupt(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11") || e.text().contains(QLatin1String("not a database"))
        || e.text().contains(QLatin1String("malformed"));
}

// Another connection holds the lock (SQLITE_BUSY, SQLITE_LOCKED).
bool is_busy(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6") || e.text().contains(QLatin1String("locked"));
}

} // namespace

QString to_string(Reason reason)
{
    switch (reason) {
    case Reason::AllowedApp: return QStringLiteral("focus application");
    case Reason::EducationalList: return QStringLiteral("educational site");
    case Reason::Ai: return QStringLiteral("AI check");
    case Reason::Kept: return QStringLiteral("earlier AI check");
    case Reason::Failure: return QStringLiteral("check failed");
    case Reason::Unlisted: return QStringLiteral("not a focus application");
    case Reason::Yours: return QStringLiteral("your lists");
    case Reason::Away: return QStringLiteral("presence");
    case Reason::Break: return QStringLiteral("planned break");
    case Reason::OwnPage: return QStringLiteral("the browser's own page");
    case Reason::LocalFile: return QStringLiteral("local file, not captured");
    }
    return {};
}

QString to_string(Plan::Outcome outcome)
{
    switch (outcome) {
    case Plan::Outcome::Running: return QStringLiteral("running");
    case Plan::Outcome::Completed: return QStringLiteral("completed");
    case Plan::Outcome::EndedEarly: return QStringLiteral("ended early");
    }
    return {};
}

QString Store::default_path()
{
    // Named here rather than through the application object's name: the monitor thread asks
    // before that object may exist.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/attentivore/history.sqlite");
}

Store::Store(QString path, QString connection) : m_path(std::move(path)), m_connection(std::move(connection)) { }

Store::~Store()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

std::expected<void, Problem> Store::exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(sql))
        return std::unexpected(write_problem(q.lastError()));
    return {};
}

std::expected<void, Problem> Store::prepare()
{
    // This process's openers take turns: on a busy machine, switching a new file's journal failed
    // as locked while another connection of this process was switching it, whatever the busy
    // timeout. Other processes are kept apart by the write lock below.
    static std::mutex opening;
    const std::lock_guard turn(opening);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.open())
        return std::unexpected(problem(QStringLiteral("The history file could not be opened"), db.lastError()));
    QSqlQuery q(db);
    // Reading the schema version is the first real read: a file that is no database fails here.
    q.exec(QStringLiteral("PRAGMA busy_timeout = 1000"));
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return std::unexpected(problem(QStringLiteral("The history file could not be read"), q.lastError()));
    const int version = q.value(0).toInt();
    if (version > SCHEMA_VERSION)
        return std::unexpected(Problem { QStringLiteral("The history file was written by a newer Attentivore") });
    // A new file's first openers wait for one another (the journal's switch, the tables), and on
    // a busy machine a thread may be slow to run: they wait longer than other writes do.
    if (version < SCHEMA_VERSION)
        q.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // Two processes switching a new file's journal at once can find each other's lock where
    // waiting could never end: SQLite then answers "locked" at once, without waiting. The switch
    // is tried again until the wait above has passed.
    QElapsedTimer switching;
    switching.start();
    while (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        if (!is_busy(q.lastError()) || switching.hasExpired(version < SCHEMA_VERSION ? 5000 : 1000))
            return std::unexpected(problem(QStringLiteral("The history file could not be opened"), q.lastError()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // Deleted rows are overwritten, not left in free pages.
    q.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    // The migrations in one transaction that takes the write lock first, the version read again
    // under it: two openers of a new file never both create its tables.
    if (version < SCHEMA_VERSION) {
        const bool locked = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const QSqlError lock_error = q.lastError();
        q.exec(QStringLiteral("PRAGMA busy_timeout = 1000"));
        if (!locked)
            return std::unexpected(write_problem(lock_error));
        const auto fail = [&q](const QSqlError& e) {
            q.exec(QStringLiteral("ROLLBACK"));
            return std::unexpected(write_problem(e));
        };
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return fail(q.lastError());
        const int locked_version = q.value(0).toInt();
        q.finish();
        if (locked_version > SCHEMA_VERSION) {
            q.exec(QStringLiteral("ROLLBACK"));
            return std::unexpected(Problem { QStringLiteral("The history file was written by a newer Attentivore") });
        }
        for (int v = locked_version; v < SCHEMA_VERSION; ++v) {
            for (const QString& statement : QString::fromLatin1(MIGRATIONS[v]).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!q.exec(statement))
                    return fail(q.lastError());
            if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(v + 1)))
                return fail(q.lastError());
        }
        if (!q.exec(QStringLiteral("COMMIT")))
            return fail(q.lastError());
    }
    // What a run that ended without closing left open (a crash, a kill) ends at its last
    // recorded moment.
    if (!q.exec(QStringLiteral("UPDATE intervals SET open = 0 WHERE open = 1"))
        || !q.exec(QStringLiteral("UPDATE sessions SET open = 0 WHERE open = 1")))
        return std::unexpected(write_problem(q.lastError()));
    return {};
}

QString Store::add_connection(const QString& path)
{
    const QString connection = QStringLiteral("history-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!db.isValid()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        return {};
    }
    db.setDatabaseName(path);
    return connection;
}

std::expected<std::unique_ptr<Store>, Problem> Store::open_for_reading(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::unexpected(Problem { QStringLiteral("No history yet") });
    const QString connection = add_connection(path);
    if (connection.isEmpty())
        return std::unexpected(Problem { QStringLiteral("SQLite is not available to Qt") });
    std::unique_ptr<Store> store(new Store(path, connection));
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
    if (!db.open())
        return std::unexpected(problem(QStringLiteral("The history file could not be opened"), db.lastError()));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next() || q.value(0).toInt() != SCHEMA_VERSION)
        return std::unexpected(Problem { QStringLiteral("The history file could not be read") });
    return store;
}

namespace {

// The history is the most private thing the program keeps: its folder is this account's own and
// closed to others (0700), and the file is made 0600 before SQLite first opens it, so that its
// -wal and -shm files, which take its mode, are private too.
std::expected<void, Problem> make_private(const QString& path)
{
    if (auto folder = config::make_private_folder(QFileInfo(path).absolutePath()); !folder)
        return std::unexpected(Problem { folder.error() });
    const QByteArray file_name = QFile::encodeName(path);
    const int fd = ::open(file_name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return std::unexpected(Problem { QStringLiteral("The history file %1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))) });
    const bool made_private = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const int err = errno;
    ::close(fd);
    if (!made_private)
        return std::unexpected(Problem { QStringLiteral("The history file %1 cannot be made private: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))) });
    return {};
}

} // namespace

std::expected<std::unique_ptr<Store>, Problem> Store::open(const QString& path, QString* moved_to)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (auto made = make_private(path); !made)
            return std::unexpected(made.error());
        const QString connection = add_connection(path);
        if (connection.isEmpty())
            return std::unexpected(Problem { QStringLiteral("SQLite is not available to Qt") });
        std::unique_ptr<Store> store(new Store(path, connection));
        auto ready = store->prepare();
        if (ready)
            return store;
        QSqlQuery probe(QSqlDatabase::database(connection, false));
        const bool corrupt = !probe.exec(QStringLiteral("PRAGMA user_version")) && is_corrupt(probe.lastError());
        store.reset();
        if (!corrupt || attempt > 0)
            return std::unexpected(ready.error());
        // Kept, never deleted: the broken file and its journal move aside, and a fresh one is made.
        const auto aside = config::move_aside(path, { "-wal", "-shm" });
        if (!aside)
            return std::unexpected(Problem { QStringLiteral("The history file is unreadable and could not be moved aside") });
        if (moved_to)
            *moved_to = *aside;
    }
    return std::unexpected(Problem { QStringLiteral("The history file could not be opened") });
}

} // namespace history
