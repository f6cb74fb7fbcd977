#include "history/store.h"

#include "utils/move_aside.h"
#include "utils/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <limits>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>

#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

namespace history {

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

constexpr int AWAY = 2;
constexpr int BREAK = 3;
int verdict(bool distracted, bool away, bool on_break) { return on_break ? BREAK : away ? AWAY : int(distracted); }
static_assert(std::size(MIGRATIONS) == SCHEMA_VERSION);

// SQLite's result codes, as Qt passes them on.
bool is_corrupt(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11") || e.text().contains(QLatin1String("not a database"))
        || e.text().contains(QLatin1String("malformed"));
}

// The moment a new session was asked to start at, in ms since the epoch; NO_REQUEST: none,
// AT_NEXT_RECORD: at the monitor's next record.
constexpr std::int64_t NO_REQUEST = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t AT_NEXT_RECORD = std::numeric_limits<std::int64_t>::max();
std::atomic<std::int64_t> g_new_session { NO_REQUEST };

qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }
QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

Problem problem(const QString& what, const QSqlError& e) { return Problem { what + QStringLiteral(": ") + e.text().trimmed() }; }
Problem write_problem(const QSqlError& e) { return problem(QStringLiteral("The history file could not be written"), e); }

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

void request_new_session(const QDateTime& at)
{
    g_new_session.store(at.isValid() ? at.toMSecsSinceEpoch() : AT_NEXT_RECORD);
}

std::optional<QDateTime> take_new_session_request()
{
    const std::int64_t at = g_new_session.exchange(NO_REQUEST);
    if (at == NO_REQUEST)
        return std::nullopt;
    return at == AT_NEXT_RECORD ? QDateTime() : QDateTime::fromMSecsSinceEpoch(at);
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
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
        return std::unexpected(problem(QStringLiteral("The history file could not be opened"), q.lastError()));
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
    if (auto folder = utils::make_private_folder(QFileInfo(path).absolutePath()); !folder)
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
        const auto aside = utils::move_aside(path, { "-wal", "-shm" });
        if (!aside)
            return std::unexpected(Problem { QStringLiteral("The history file is unreadable and could not be moved aside") });
        if (moved_to)
            *moved_to = *aside;
    }
    return std::unexpected(Problem { QStringLiteral("The history file could not be opened") });
}

std::expected<void, Problem> Store::record(const Observation& seen)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    auto fail = [&](const QSqlError& e) -> std::expected<void, Problem> {
        db.rollback();
        m_open.reset();
        m_session = 0;
        return std::unexpected(write_problem(e));
    };
    const qint64 now = ms(seen.at);
    if (!db.transaction())
        return fail(db.lastError());
    if (m_session == 0) {
        q.prepare(QStringLiteral("INSERT INTO sessions (start_ms, end_ms, open) VALUES (?, ?, 1)"));
        q.addBindValue(now);
        q.addBindValue(now);
        if (!q.exec())
            return fail(q.lastError());
        m_session = q.lastInsertId().toLongLong();
    }
    const bool same = m_open && m_open->app == seen.app && m_open->host == seen.host && m_open->distracted == seen.distracted
        && m_open->away == seen.away && m_open->on_break == seen.on_break;
    if (m_open) {
        // The open stretch runs to this moment; a changed one ends here.
        q.prepare(same ? QStringLiteral("UPDATE intervals SET end_ms = ? WHERE id = ?")
                       : QStringLiteral("UPDATE intervals SET end_ms = ?, open = 0 WHERE id = ?"));
        q.addBindValue(now);
        q.addBindValue(qint64(m_open->interval));
        if (!q.exec())
            return fail(q.lastError());
    }
    if (!same) {
        q.prepare(QStringLiteral("INSERT INTO intervals (session, start_ms, end_ms, verdict, app, host, reason, open) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"));
        q.addBindValue(qint64(m_session));
        q.addBindValue(now);
        q.addBindValue(now);
        q.addBindValue(verdict(seen.distracted, seen.away, seen.on_break));
        // Never NULL: an empty text is bound as one.
        q.addBindValue(seen.app.isNull() ? QStringLiteral("") : seen.app);
        q.addBindValue(seen.host.isNull() ? QStringLiteral("") : seen.host);
        q.addBindValue(int(seen.reason));
        if (!q.exec())
            return fail(q.lastError());
        m_open = Open { q.lastInsertId().toLongLong(), m_session, seen.app, seen.host, seen.distracted, seen.away, seen.on_break };
    }
    q.prepare(QStringLiteral("UPDATE sessions SET end_ms = MAX(end_ms, ?) WHERE id = ?"));
    q.addBindValue(now);
    q.addBindValue(qint64(m_session));
    if (!q.exec() || !q.exec(QStringLiteral("UPDATE counter SET version = version + 1")))
        return fail(q.lastError());
    if (!db.commit())
        return fail(db.lastError());
    return {};
}

std::expected<void, Problem> Store::close_session(const QDateTime& when)
{
    if (m_session == 0)
        return {};
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    const qint64 now = ms(when);
    bool ok = db.transaction();
    if (ok && m_open) {
        q.prepare(QStringLiteral("UPDATE intervals SET end_ms = MAX(end_ms, ?), open = 0 WHERE id = ?"));
        q.addBindValue(now);
        q.addBindValue(qint64(m_open->interval));
        ok = q.exec();
    }
    if (ok) {
        q.prepare(QStringLiteral("UPDATE sessions SET end_ms = MAX(end_ms, ?), open = 0 WHERE id = ?"));
        q.addBindValue(now);
        q.addBindValue(qint64(m_session));
        ok = q.exec() && q.exec(QStringLiteral("UPDATE counter SET version = version + 1"));
    }
    m_open.reset();
    m_session = 0;
    if (!ok || !db.commit()) {
        const QSqlError e = q.lastError().isValid() ? q.lastError() : db.lastError();
        db.rollback();
        return std::unexpected(write_problem(e));
    }
    return {};
}

std::expected<void, Problem> Store::break_stretch()
{
    if (!m_open)
        return {};
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE intervals SET open = 0 WHERE id = ?"));
    q.addBindValue(qint64(m_open->interval));
    m_open.reset();
    if (!q.exec())
        return std::unexpected(write_problem(q.lastError()));
    return {};
}

std::expected<void, Problem> Store::mark_away_since(const QDateTime& from, const QDateTime& at)
{
    if (m_session == 0 || from >= at)
        return {};
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    bool ok = db.transaction();
    const auto run = [&](const QString& sql) {
        if (!ok)
            return;
        q.prepare(sql);
        const std::pair<QString, QVariant> values[] = {
            { QStringLiteral(":session"), qint64(m_session) },
            { QStringLiteral(":from"), ms(from) },
            { QStringLiteral(":at"), ms(at) },
            { QStringLiteral(":open"), m_open ? qint64(m_open->interval) : qint64(-1) },
            { QStringLiteral(":away"), AWAY },
            { QStringLiteral(":reason"), int(Reason::Away) },
        };
        for (const auto& [name, value] : values)
            if (sql.contains(name))
                q.bindValue(name, value);
        ok = q.exec();
    };
    const QString judged = QStringLiteral(" WHERE session = :session AND verdict < 2");
    run(QStringLiteral("UPDATE intervals SET end_ms = MAX(end_ms, :at) WHERE id = :open"));
    // A stretch across `from`: its part after it becomes a stretch of its own, away.
    run(QStringLiteral("INSERT INTO intervals (session, start_ms, end_ms, verdict, app, host, reason, open) "
                       "SELECT session, :from, end_ms, :away, '', '', :reason, 0 FROM intervals")
        + judged + QStringLiteral(" AND start_ms < :from AND end_ms > :from"));
    run(QStringLiteral("UPDATE intervals SET end_ms = :from") + judged + QStringLiteral(" AND start_ms < :from AND end_ms > :from"));
    run(QStringLiteral("UPDATE intervals SET verdict = :away, app = '', host = '', reason = :reason") + judged
        + QStringLiteral(" AND start_ms >= :from"));
    run(QStringLiteral("UPDATE intervals SET open = 0 WHERE id = :open"));
    run(QStringLiteral("UPDATE counter SET version = version + 1"));
    m_open.reset();
    if (!ok || !db.commit()) {
        const QSqlError e = q.lastError().isValid() ? q.lastError() : db.lastError();
        db.rollback();
        return std::unexpected(write_problem(e));
    }
    return {};
}

QSqlQuery Store::over_range(const char* select, const QDateTime& from, const QDateTime& to) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("WITH clipped AS (SELECT id, session, MAX(start_ms, :from) AS start_ms, MIN(end_ms, :to) AS end_ms, "
                             "start_ms AS stored_start, verdict, app, host, reason FROM intervals WHERE start_ms < :to AND end_ms > :from) ")
              + QLatin1String(select));
    q.bindValue(QStringLiteral(":from"), ms(from));
    q.bindValue(QStringLiteral(":to"), ms(to));
    q.exec();
    return q;
}

std::vector<Interval> Store::intervals(const QDateTime& from, const QDateTime& to) const
{
    std::vector<Interval> out;
    QSqlQuery q = over_range("SELECT id, session, start_ms, end_ms, verdict, app, host, reason FROM clipped ORDER BY stored_start, id", from, to);
    while (q.next()) {
        const int v = q.value(4).toInt();
        out.push_back(Interval { q.value(0).toLongLong(), q.value(1).toLongLong(), at(q.value(2).toLongLong()), at(q.value(3).toLongLong()),
                                 v == 1, q.value(5).toString(), q.value(6).toString(), Reason(q.value(7).toInt()), v == AWAY, v == BREAK });
    }
    return out;
}

std::vector<Store::Span> Store::spans(const QDateTime& from, const QDateTime& to) const
{
    std::vector<Span> out;
    QSqlQuery q = over_range("SELECT start_ms, end_ms, verdict FROM clipped ORDER BY stored_start, id", from, to);
    while (q.next()) {
        const int v = q.value(2).toInt();
        out.push_back(Span { q.value(0).toLongLong(), q.value(1).toLongLong(), v == 1, v == AWAY, v == BREAK });
    }
    return out;
}

std::pair<std::int64_t, std::int64_t> Store::totals(const QDateTime& from, const QDateTime& to) const
{
    QSqlQuery q = over_range("SELECT verdict, SUM(end_ms - start_ms) FROM clipped WHERE verdict < 2 GROUP BY verdict", from, to);
    std::pair<std::int64_t, std::int64_t> out { 0, 0 };
    while (q.next())
        (q.value(0).toInt() == 1 ? out.second : out.first) = q.value(1).toLongLong();
    return out;
}

std::vector<Session> Store::sessions(const QDateTime& from, const QDateTime& to) const
{
    std::vector<Session> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT s.id, s.start_ms, s.end_ms, "
                             "COALESCE(SUM(CASE WHEN i.verdict = 0 THEN i.end_ms - i.start_ms END), 0), "
                             "COALESCE(SUM(CASE WHEN i.verdict = 1 THEN i.end_ms - i.start_ms END), 0), "
                             "COALESCE(SUM(CASE WHEN i.verdict = 2 THEN i.end_ms - i.start_ms END), 0) "
                             "FROM sessions s LEFT JOIN intervals i ON i.session = s.id "
                             "WHERE s.start_ms < ? AND s.end_ms >= ? GROUP BY s.id ORDER BY s.start_ms DESC"));
    q.addBindValue(ms(to));
    q.addBindValue(ms(from));
    if (!q.exec())
        return out;
    while (q.next())
        out.push_back(Session { q.value(0).toLongLong(), at(q.value(1).toLongLong()), at(q.value(2).toLongLong()), q.value(3).toLongLong(),
                                q.value(4).toLongLong(), q.value(5).toLongLong() });
    return out;
}

std::vector<Store::Usage> Store::usage(const QDateTime& from, const QDateTime& to, int limit) const
{
    std::vector<Usage> out;
    QSqlQuery q = over_range("SELECT app, host, verdict, reason, SUM(end_ms - start_ms) FROM clipped WHERE verdict < 2 GROUP BY app, host, verdict, reason",
                             from, to);
    struct Acc {
        Usage u;
        std::map<int, std::int64_t> by_reason;
    };
    std::map<std::pair<QString, QString>, Acc> acc;
    while (q.next()) {
        Acc& a = acc[{ q.value(0).toString(), q.value(1).toString() }];
        a.u.app = q.value(0).toString();
        a.u.host = q.value(1).toString();
        const std::int64_t spent = q.value(4).toLongLong();
        (q.value(2).toInt() == 1 ? a.u.distracted_ms : a.u.focused_ms) += spent;
        a.by_reason[q.value(3).toInt()] += spent;
    }
    for (auto& [key, a] : acc) {
        std::int64_t best = -1;
        for (auto [reason, spent] : a.by_reason)
            if (spent > best) {
                best = spent;
                a.u.reason = Reason(reason);
            }
        out.push_back(std::move(a.u));
    }
    std::ranges::sort(out, [](const Usage& x, const Usage& y) {
        const auto tx = x.focused_ms + x.distracted_ms, ty = y.focused_ms + y.distracted_ms;
        return tx != ty ? tx > ty : std::tie(x.app, x.host) < std::tie(y.app, y.host);
    });
    if (limit >= 0 && int(out.size()) > limit)
        out.resize(size_t(limit));
    return out;
}

std::expected<void, Problem> Store::save_plan(const Plan& plan)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // An ending (outcome above 0) is never undone by a late start.
    q.prepare(QStringLiteral("INSERT INTO plans (start_ms, minutes, break_minutes, goal, outcome, end_ms) VALUES (?, ?, ?, ?, ?, ?) "
                             "ON CONFLICT(start_ms) DO UPDATE SET outcome = excluded.outcome, end_ms = excluded.end_ms "
                             "WHERE excluded.outcome > 0"));
    q.addBindValue(ms(plan.start));
    q.addBindValue(plan.minutes);
    q.addBindValue(plan.break_minutes);
    q.addBindValue(plan.goal.isNull() ? QStringLiteral("") : plan.goal);
    q.addBindValue(int(plan.outcome));
    q.addBindValue(plan.end.isValid() ? QVariant(ms(plan.end)) : QVariant(QMetaType::fromType<qint64>()));
    if (!q.exec() || !q.exec(QStringLiteral("UPDATE counter SET version = version + 1")))
        return std::unexpected(write_problem(q.lastError()));
    return {};
}

namespace {
std::vector<Plan> read_plans(QSqlQuery& q)
{
    std::vector<Plan> out;
    while (q.next()) {
        Plan p;
        p.start = at(q.value(0).toLongLong());
        p.minutes = q.value(1).toInt();
        p.break_minutes = q.value(2).toInt();
        p.goal = q.value(3).toString();
        p.outcome = Plan::Outcome(std::clamp(q.value(4).toInt(), 0, 2));
        if (!q.value(5).isNull())
            p.end = at(q.value(5).toLongLong());
        out.push_back(std::move(p));
    }
    return out;
}
} // namespace

std::vector<Plan> Store::plans(const QDateTime& from, const QDateTime& to) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // A running one reaches to its planned end at least.
    q.prepare(QStringLiteral("SELECT start_ms, minutes, break_minutes, goal, outcome, end_ms FROM plans "
                             "WHERE start_ms < ? AND COALESCE(end_ms, start_ms + minutes * 60000) > ? ORDER BY start_ms DESC"));
    q.addBindValue(ms(to));
    q.addBindValue(ms(from));
    if (!q.exec())
        return {};
    return read_plans(q);
}

std::optional<Plan> Store::running_plan() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT start_ms, minutes, break_minutes, goal, outcome, end_ms FROM plans WHERE outcome = 0 "
                               "ORDER BY start_ms DESC LIMIT 1")))
        return std::nullopt;
    auto found = read_plans(q);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::expected<std::int64_t, Problem> Store::remark(const QDateTime& from, const QDateTime& to, const QString& app, const QString& host,
                                                   bool distracted)
{
    if (app.isEmpty() == host.isEmpty())
        return 0;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    const QString which = host.isEmpty() ? QStringLiteral("app = :app AND host = ''")
                                         : QStringLiteral("(lower(host) = :host OR substr(lower(host), -length(:host) - 1) = '.' || :host)");
    q.prepare(QStringLiteral("UPDATE intervals SET verdict = :verdict, reason = :reason WHERE verdict < 2 AND start_ms < :to AND end_ms > :from AND ")
              + which + QStringLiteral(" AND (verdict != :verdict OR reason != :reason)"));
    q.bindValue(QStringLiteral(":verdict"), int(distracted));
    q.bindValue(QStringLiteral(":reason"), int(Reason::Yours));
    q.bindValue(QStringLiteral(":from"), ms(from));
    q.bindValue(QStringLiteral(":to"), ms(to));
    if (host.isEmpty())
        q.bindValue(QStringLiteral(":app"), app);
    else
        q.bindValue(QStringLiteral(":host"), host.toLower());
    if (!db.transaction())
        return std::unexpected(write_problem(db.lastError()));
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        db.rollback();
        return std::unexpected(write_problem(e));
    }
    const std::int64_t changed = q.numRowsAffected();
    QSqlQuery bump(db);
    if (!bump.exec(QStringLiteral("UPDATE counter SET version = version + 1")) || !db.commit()) {
        const QSqlError e = bump.lastError().isValid() ? bump.lastError() : db.lastError();
        db.rollback();
        return std::unexpected(write_problem(e));
    }
    return changed;
}

std::int64_t Store::interval_count() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM intervals")) && q.next() ? q.value(0).toLongLong() : 0;
}

bool Store::recording_toward(const QDateTime& at) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT 1 FROM intervals WHERE open = 1 AND end_ms < ? AND end_ms > ? LIMIT 1"));
    q.addBindValue(ms(at));
    q.addBindValue(ms(at) - RECORDING_WINDOW_MS);
    return q.exec() && q.next();
}

std::int64_t Store::version() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    return q.exec(QStringLiteral("SELECT version FROM counter")) && q.next() ? q.value(0).toLongLong() : -1;
}

std::expected<void, Problem> Store::erase_all()
{
    m_open.reset();
    m_session = 0;
    for (const char* sql : { "DELETE FROM intervals", "DELETE FROM sessions", "DELETE FROM plans", "UPDATE counter SET version = version + 1" })
        if (auto r = exec(QLatin1String(sql)); !r)
            return r;
    // What was erased must not stay readable in the write-ahead log or in free pages.
    for (const char* sql : { "PRAGMA wal_checkpoint(TRUNCATE)", "VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)" })
        if (auto r = exec(QLatin1String(sql)); !r)
            return r;
    return {};
}

namespace {
// A local time with its offset from UTC, so that the two 02:30 of a clock going back stay apart.
QString with_offset(const QDateTime& t)
{
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate);
}

// A tab or CR first, or a formula sign after any white space (a spreadsheet skips it).
bool starts_like_a_formula(const QString& value)
{
    if (value.isEmpty())
        return false;
    if (value.front() == QLatin1Char('\t') || value.front() == QLatin1Char('\r'))
        return true;
    for (const QChar c : value) {
        if (c.isSpace())
            continue;
        return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
    }
    return false;
}

} // namespace

QByteArray csv_field(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    // A spreadsheet evaluates a field that starts like a formula: such a field is kept as text.
    if (starts_like_a_formula(value))
        bytes.prepend('\'');
    // Quoted too with a semicolon, which some spreadsheets split fields on.
    if (bytes.contains(',') || bytes.contains(';') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        return '"' + bytes + '"';
    }
    return bytes;
}

QByteArray to_csv(const std::vector<Interval>& intervals)
{
    QByteArray out = "start,end,seconds,verdict,application,host,judged by\r\n";
    for (const Interval& i : intervals) {
        const QStringList fields { with_offset(i.start), with_offset(i.end),
                                   QString::number(double(i.start.msecsTo(i.end)) / 1000.0, 'f', 3),
                                   i.on_break ? QStringLiteral("break") : i.away ? QStringLiteral("away") : i.distracted ? QStringLiteral("distracted") : QStringLiteral("focused"), i.app, i.host,
                                   to_string(i.reason) };
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (f)
                out += ',';
            out += csv_field(fields[f]);
        }
        out += "\r\n";
    }
    return out;
}

std::expected<QString, Problem> write_new_file(const QString& folder, const QString& stem, const QByteArray& contents)
{
    if (!QDir().mkpath(folder))
        return std::unexpected(Problem { QStringLiteral("The folder %1 cannot be created").arg(folder) });
    for (int n = 1; n < 1000; ++n) {
        const QString path = folder + QLatin1Char('/') + stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".csv");
        QFile file(path);
        // NewOnly: an existing file is never opened, let alone replaced.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFile::exists(path))
                continue;
            return std::unexpected(Problem { QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()) });
        }
        if (file.write(contents) != contents.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            file.remove();
            return std::unexpected(Problem { QStringLiteral("%1 could not be written: %2").arg(path, error) });
        }
        return path;
    }
    return std::unexpected(Problem { QStringLiteral("No free file name in %1").arg(folder) });
}

} // namespace history
