// Writing the history: the monitor's stretches and sessions as it goes, time found to be nobody's,
// planned sessions, the student's re-marking and erasing.

#include "config/page_key.h"
#include "history/sql.h"

#include <QVariant>

namespace history {

using sql::ms;
using sql::write_problem;

// Turns the monitor's observations into rows, and keeps planned sessions and later corrections
// beside them. m_session and m_open carry the row ids from one call to the next: record fills
// them, starting a session or stretch when there is none to extend. break_stretch and
// mark_away_since clear only m_open, so the next record stays in the session, while close_session
// and erase_all clear both. save_plan and remark leave this state alone. Where several statements
// belong together they share a transaction, along with the version bump that tells readers their
// results are out of date.
std::expected<void, Problem> Store::record(const Observation& seen)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    sql::Transaction transaction(db);
    // A failed write forgets what this writer had open: the next record starts afresh.
    auto fail = [&](const QSqlError& e) -> std::expected<void, Problem> {
        // Both may hold ids of rows inserted in this very call, whose transaction did not commit;
        // later updates must not aim at them.
        m_open.reset();
        m_session = 0;
        return std::unexpected(write_problem(e));
    };
    const qint64 now = ms(seen.at);
    if (!transaction.begun())
        return fail(db.lastError());
    if (m_session == 0) {
        q.prepare(QStringLiteral("INSERT INTO sessions (start_ms, end_ms, open) VALUES (?, ?, 1)"));
        q.addBindValue(now);
        q.addBindValue(now);
        if (!q.exec())
            return fail(q.lastError());
        // Read before the stretch is inserted, as that row's id would take its place.
        m_session = q.lastInsertId().toLongLong();
    }
    // The reason is not compared: when only that changes, the stretch goes on and keeps the reason
    // it began with. A null and an empty host compare equal.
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
    // The new row begins with zero length at the moment the old one ended, so the two meet without
    // a gap. With cycles at 1000, 4000 and 7000 and a change at the last, the old row is 1000 to
    // 7000 and the new one 7000 to 7000.
    if (!same) {
        q.prepare(QStringLiteral("INSERT INTO intervals (session, start_ms, end_ms, verdict, app, host, reason, open) VALUES (?, ?, ?, ?, ?, ?, ?, 1)"));
        q.addBindValue(qint64(m_session));
        q.addBindValue(now);
        q.addBindValue(now);
        q.addBindValue(sql::verdict(seen.distracted, seen.away, seen.on_break));
        // Never NULL: an empty text is bound as one.
        q.addBindValue(seen.app.isNull() ? QStringLiteral("") : seen.app);
        q.addBindValue(seen.host.isNull() ? QStringLiteral("") : seen.host);
        q.addBindValue(int(seen.reason));
        if (!q.exec())
            return fail(q.lastError());
        m_open = Open { q.lastInsertId().toLongLong(), m_session, seen.app, seen.host, seen.distracted, seen.away, seen.on_break };
    }
    // MAX keeps the session's end from moving back when an observation carries an earlier time.
    q.prepare(QStringLiteral("UPDATE sessions SET end_ms = MAX(end_ms, ?) WHERE id = ?"));
    q.addBindValue(now);
    q.addBindValue(qint64(m_session));
    if (!q.exec() || !sql::bump_version(q))
        return fail(q.lastError());
    if (!transaction.commit())
        return fail(db.lastError());
    return {};
}

// Does nothing when no session is open, so calling it twice is harmless. A `when` earlier than the
// last record does not shorten anything: an end at 9000 stays there for `when` = 8000.
std::expected<void, Problem> Store::close_session(const QDateTime& when)
{
    if (m_session == 0)
        return {};
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    const qint64 now = ms(when);
    sql::Transaction transaction(db);
    bool ok = transaction.begun();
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
        ok = q.exec() && sql::bump_version(q);
    }
    // Cleared whether or not the steps worked, so the next record starts a new session either way.
    m_open.reset();
    m_session = 0;
    if (!ok || !transaction.commit())
        return std::unexpected(write_problem(transaction.error(q)));
    return {};
}

// Leaves end_ms as the last record wrote it, so the gap belongs to no stretch, and keeps m_session
// so that the session goes on.
std::expected<void, Problem> Store::break_stretch()
{
    if (!m_open)
        return {};
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE intervals SET open = 0 WHERE id = ?"));
    q.addBindValue(qint64(m_open->interval));
    // Cleared once the id is bound but before the update runs: even if that fails, the old stretch
    // is not extended across the gap.
    m_open.reset();
    if (!q.exec())
        return std::unexpected(write_problem(q.lastError()));
    return {};
}

// The steps depend on their order. With `from` = 4000, `at` = 10000 and an open focused stretch of
// 1000 to 9000, the row is first carried to 10000, then an away row of 4000 to 10000 is added,
// then the old one is cut to 1000 to 4000. Without a session, or with an empty range, nothing is
// written.
std::expected<void, Problem> Store::mark_away_since(const QDateTime& from, const QDateTime& at)
{
    if (m_session == 0 || from >= at)
        return {};
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    sql::Transaction transaction(db);
    bool ok = transaction.begun();
    // After a failure the remaining steps are skipped, so `q` still holds the statement that
    // failed when the error is reported.
    const auto run = [&](const QString& text) {
        if (!ok)
            return;
        q.prepare(text);
        // Each statement uses only some of these names, and only those found in its text are
        // bound. Without an open stretch, -1 matches no row.
        const std::pair<QString, QVariant> values[] = {
            { QStringLiteral(":session"), qint64(m_session) },
            { QStringLiteral(":from"), ms(from) },
            { QStringLiteral(":at"), ms(at) },
            { QStringLiteral(":open"), m_open ? qint64(m_open->interval) : qint64(-1) },
            { QStringLiteral(":away"), sql::AWAY },
            { QStringLiteral(":reason"), int(Reason::Away) },
        };
        for (const auto& [name, value] : values)
            if (text.contains(name))
                q.bindValue(name, value);
        ok = q.exec();
    };
    // Limits the changes to focused and distracted rows of this session; away and break rows keep
    // their verdict.
    const QString judged = QStringLiteral(" WHERE session = :session AND ") + sql::JUDGED;
    run(QStringLiteral("UPDATE intervals SET end_ms = MAX(end_ms, :at) WHERE id = :open"));
    // A stretch across `from`: its part after it becomes a stretch of its own, away.
    run(QStringLiteral("INSERT INTO intervals (session, start_ms, end_ms, verdict, app, host, reason, open) "
                       "SELECT session, :from, end_ms, :away, '', '', :reason, 0 FROM intervals")
        + judged + QStringLiteral(" AND start_ms < :from AND end_ms > :from"));
    // Must follow the insert, which takes the old end_ms from these same rows and would no longer
    // find them once they are cut.
    run(QStringLiteral("UPDATE intervals SET end_ms = :from") + judged + QStringLiteral(" AND start_ms < :from AND end_ms > :from"));
    // Stretches that lie wholly after `from` change in place. The row inserted above starts there
    // too, but is already away and so is not matched.
    run(QStringLiteral("UPDATE intervals SET verdict = :away, app = '', host = '', reason = :reason") + judged
        + QStringLiteral(" AND start_ms >= :from"));
    run(QStringLiteral("UPDATE intervals SET open = 0 WHERE id = :open"));
    run(QLatin1String(sql::BUMP_VERSION));
    m_open.reset();
    if (!ok || !transaction.commit())
        return std::unexpected(write_problem(transaction.error(q)));
    return {};
}

// The start time is the key. On a conflict only the outcome and end change, so the length, break
// and goal stay as first written. A late running write changes nothing yet still succeeds, while a
// later ending replaces an earlier one.
std::expected<void, Problem> Store::save_plan(const Plan& plan)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // An ending (an outcome past running) is never undone by a late start.
    q.prepare(QStringLiteral("INSERT INTO plans (start_ms, minutes, break_minutes, goal, outcome, end_ms) VALUES (?, ?, ?, ?, ?, ?) "
                             "ON CONFLICT(start_ms) DO UPDATE SET outcome = excluded.outcome, end_ms = excluded.end_ms "
                             "WHERE excluded.outcome > %1")
                  .arg(int(Plan::Outcome::Running)));
    q.addBindValue(ms(plan.start));
    q.addBindValue(plan.minutes);
    q.addBindValue(plan.break_minutes);
    q.addBindValue(plan.goal.isNull() ? QStringLiteral("") : plan.goal);
    q.addBindValue(int(plan.outcome));
    // Bound as a typed NULL while it runs, so that plans() falls back to the planned end.
    q.addBindValue(plan.end.isValid() ? QVariant(ms(plan.end)) : QVariant(QMetaType::fromType<qint64>()));
    if (!q.exec() || !sql::bump_version(q))
        return std::unexpected(write_problem(q.lastError()));
    return {};
}

// Stretches are changed whole, not cut at the range: asking for [5000, 6000) re-marks all of one
// that runs from 1000 to 9000.
std::expected<std::int64_t, Problem> Store::remark(const QDateTime& from, const QDateTime& to, const QString& app, const QString& host,
                                                   bool distracted)
{
    // Exactly one of the two must be given; with both or neither nothing is changed.
    if (app.isEmpty() == host.isEmpty())
        return 0;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // An application's time without a page; a site and the sites below it; a folder of local
    // files and the folders in it (paths are compared as written).
    const bool folder = config::is_folder(host);
    const QString which = host.isEmpty() ? QStringLiteral("app = :app AND host = ''")
        : folder                         ? QStringLiteral("substr(host, 1, length(:host)) = :host")
                                         : QStringLiteral("(lower(host) = :host OR substr(lower(host), -length(:host) - 1) = '.' || :host)");
    // Rows that already carry this verdict and reason are skipped, so the count holds real changes
    // only and repeating the call returns 0.
    q.prepare(QStringLiteral("UPDATE intervals SET verdict = :verdict, reason = :reason WHERE ") + sql::JUDGED
              + QStringLiteral(" AND start_ms < :to AND end_ms > :from AND ") + which
              + QStringLiteral(" AND (verdict != :verdict OR reason != :reason)"));
    q.bindValue(QStringLiteral(":verdict"), sql::verdict(distracted, false, false));
    q.bindValue(QStringLiteral(":reason"), int(Reason::Yours));
    q.bindValue(QStringLiteral(":from"), ms(from));
    q.bindValue(QStringLiteral(":to"), ms(to));
    if (host.isEmpty())
        q.bindValue(QStringLiteral(":app"), app);
    else
        q.bindValue(QStringLiteral(":host"), folder ? host : host.toLower());
    sql::Transaction transaction(db);
    if (!transaction.begun())
        return std::unexpected(write_problem(db.lastError()));
    if (!q.exec())
        return std::unexpected(write_problem(q.lastError()));
    // Taken before the version bump, which is an update of its own and runs on a separate query.
    const std::int64_t changed = q.numRowsAffected();
    QSqlQuery bump(db);
    if (!sql::bump_version(bump) || !transaction.commit())
        return std::unexpected(write_problem(transaction.error(bump)));
    return changed;
}

// No transaction surrounds these steps because SQLite refuses VACUUM inside one. The second
// checkpoint is needed since VACUUM itself writes the rebuilt pages through the write-ahead log.
std::expected<void, Problem> Store::erase_all()
{
    // Forgotten first, so that the next record inserts a new session instead of updating deleted
    // rows.
    m_open.reset();
    m_session = 0;
    // The first failure returns at once: tables already emptied stay empty, and the version is
    // bumped only after all three deletes.
    for (const char* text : { "DELETE FROM intervals", "DELETE FROM sessions", "DELETE FROM plans", sql::BUMP_VERSION })
        if (auto r = exec(QLatin1String(text)); !r)
            return r;
    // What was erased must not stay readable in the write-ahead log or in free pages.
    for (const char* text : { "PRAGMA wal_checkpoint(TRUNCATE)", "VACUUM", "PRAGMA wal_checkpoint(TRUNCATE)" })
        if (auto r = exec(QLatin1String(text)); !r)
            return r;
    return {};
}

} // namespace history
