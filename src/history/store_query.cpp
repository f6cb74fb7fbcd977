// Reading the history: stretches, sessions, totals and usage over a range, planned sessions, and
// what the readers beside the writer need to know of it.

#include "history/sql.h"

#include <QVariant>

#include <map>

namespace history {

using sql::at;
using sql::ms;

// Answers queries on stretches, sessions, usage and planned sessions with SELECTs alone.
// each_interval, spans, totals and both usage methods go through over_range, which puts a
// `clipped` table before their SELECT: the rows overlapping [from, to), cut to it, so that a row
// of 1000 to 9000 asked for [4000, 6000) arrives as 4000 to 6000. The query is returned already
// run and unchecked: a failed one simply has no rows, unless the caller looks at isActive().
// UsageTally adds up time for both usage methods, and read_plans builds the rows for both
// planned-session queries.
QSqlQuery sql::over_range(const QSqlDatabase& db, const QString& select, const QDateTime& from, const QDateTime& to)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("WITH clipped AS (SELECT id, session, MAX(start_ms, :from) AS start_ms, MIN(end_ms, :to) AS end_ms, "
                             "start_ms AS stored_start, verdict, app, host, reason FROM intervals WHERE start_ms < :to AND end_ms > :from) ")
              + select);
    q.bindValue(QStringLiteral(":from"), ms(from));
    q.bindValue(QStringLiteral(":to"), ms(to));
    q.exec();
    return q;
}

// Rows are ordered by their start before cutting, since all that began before `from` share the
// same cut start. Stopping early through `take` still returns true; false means that the query did
// not start or that an error ended the rows.
bool Store::each_interval(const QDateTime& from, const QDateTime& to, const std::function<bool(const Interval&)>& take) const
{
    // The `false` hands back the named connection as it is, without trying to open it.
    QSqlQuery q = sql::over_range(QSqlDatabase::database(m_connection, false),
                                  QStringLiteral("SELECT id, session, start_ms, end_ms, verdict, app, host, reason FROM clipped ORDER BY stored_start, id"),
                                  from, to);
    if (!q.isActive())
        return false;
    while (q.next()) {
        const int v = q.value(4).toInt();
        if (!take(Interval { q.value(0).toLongLong(), q.value(1).toLongLong(), at(q.value(2).toLongLong()), at(q.value(3).toLongLong()),
                             v == sql::DISTRACTED, q.value(5).toString(), q.value(6).toString(), Reason(q.value(7).toInt()), v == sql::AWAY,
                             v == sql::BREAK }))
            break;
    }
    return !q.lastError().isValid();
}

// Drops the result of each_interval, so a failed read gives the rows read until then, possibly
// none. A caller that must tell failure from an empty range has to use each_interval itself.
std::vector<Interval> Store::intervals(const QDateTime& from, const QDateTime& to) const
{
    std::vector<Interval> out;
    each_interval(from, to, [&out](const Interval& i) {
        out.push_back(i);
        return true;
    });
    return out;
}

// Fetches no texts, only times and verdict. A span with all three flags false is focused time; a
// failed query gives an empty list.
std::vector<Store::Span> Store::spans(const QDateTime& from, const QDateTime& to) const
{
    std::vector<Span> out;
    QSqlQuery q = sql::over_range(QSqlDatabase::database(m_connection, false),
                                  QStringLiteral("SELECT start_ms, end_ms, verdict FROM clipped ORDER BY stored_start, id"), from, to);
    while (q.next()) {
        const int v = q.value(2).toInt();
        out.push_back(Span { q.value(0).toLongLong(), q.value(1).toLongLong(), v == sql::DISTRACTED, v == sql::AWAY, v == sql::BREAK });
    }
    return out;
}

// The query returns at most one row per judged verdict, with away and break time already filtered
// out, so whatever is not distracted is focused.
std::pair<std::int64_t, std::int64_t> Store::totals(const QDateTime& from, const QDateTime& to) const
{
    QSqlQuery q = sql::over_range(QSqlDatabase::database(m_connection, false),
                                  QStringLiteral("SELECT verdict, SUM(end_ms - start_ms) FROM clipped WHERE ") + sql::JUDGED
                                      + QStringLiteral(" GROUP BY verdict"),
                                  from, to);
    // A verdict with no time in the range has no row and keeps its zero.
    std::pair<std::int64_t, std::int64_t> out { 0, 0 };
    while (q.next())
        (q.value(0).toInt() == sql::DISTRACTED ? out.second : out.first) = q.value(1).toLongLong();
    return out;
}

// The totals cover each session whole, not cut to the range: one from 9:00 to 11:00 asked for from
// 10:00 on still counts both hours. Break time is in none of the three sums.
std::vector<Session> Store::sessions(const QDateTime& from, const QDateTime& to) const
{
    std::vector<Session> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // The LEFT JOIN keeps a session that has no stretches, and COALESCE turns its NULL sums into
    // 0. With `>=` on the end, a session of zero length that began exactly at `from` is found too.
    q.prepare(QStringLiteral("SELECT s.id, s.start_ms, s.end_ms, "
                             "COALESCE(SUM(CASE WHEN i.verdict = %1 THEN i.end_ms - i.start_ms END), 0), "
                             "COALESCE(SUM(CASE WHEN i.verdict = %2 THEN i.end_ms - i.start_ms END), 0), "
                             "COALESCE(SUM(CASE WHEN i.verdict = %3 THEN i.end_ms - i.start_ms END), 0) "
                             "FROM sessions s LEFT JOIN intervals i ON i.session = s.id "
                             "WHERE s.start_ms < ? AND s.end_ms >= ? GROUP BY s.id ORDER BY s.start_ms DESC")
                  .arg(sql::FOCUSED)
                  .arg(sql::DISTRACTED)
                  .arg(sql::AWAY));
    // Bound by position: `to` belongs to the first question mark, `from` to the second.
    q.addBindValue(ms(to));
    q.addBindValue(ms(from));
    if (!q.exec())
        return out;
    while (q.next())
        out.push_back(Session { q.value(0).toLongLong(), at(q.value(1).toLongLong()), at(q.value(2).toLongLong()), q.value(3).toLongLong(),
                                q.value(4).toLongLong(), q.value(5).toLongLong() });
    return out;
}

namespace {
// Time per application and host as it is added up, stretch by stretch or group by group.
class UsageTally {
public:
    // The first call for a pair creates its entry with zero times. Time per reason is added up
    // over both verdicts together.
    void add(const QString& app, const QString& host, bool distracted, int reason, std::int64_t spent)
    {
        Acc& a = m_acc[{ app, host }];
        (distracted ? a.distracted_ms : a.focused_ms) += spent;
        a.by_reason[reason] += spent;
    }

    // Most time first (ties by application and host), each with the reason most of its time
    // was judged by; at most `limit` of them (all when negative).
    std::vector<Store::Usage> take(int limit)
    {
        std::vector<Store::Usage> out;
        out.reserve(m_acc.size());
        for (auto& [key, a] : m_acc) {
            Store::Usage u { key.first, key.second, a.focused_ms, a.distracted_ms };
            // Starts below zero so that a reason with 0 ms can still be chosen. Reasons come in
            // ascending number and only a larger time replaces the best, so with 300 ms each for
            // reasons 2 and 5 the result is 2.
            std::int64_t best = -1;
            for (auto [reason, spent] : a.by_reason)
                if (spent > best) {
                    best = spent;
                    u.reason = Reason(reason);
                }
            out.push_back(std::move(u));
        }
        // Each application and host pair occurs once, so the tie-break leaves no two entries equal
        // and the order is the same on every run.
        std::ranges::sort(out, [](const Store::Usage& x, const Store::Usage& y) {
            const auto tx = x.focused_ms + x.distracted_ms, ty = y.focused_ms + y.distracted_ms;
            return tx != ty ? tx > ty : std::tie(x.app, x.host) < std::tie(y.app, y.host);
        });
        // Cut only after sorting, so the entries dropped are those with the least time. A limit of
        // 0 gives an empty list.
        if (limit >= 0 && int(out.size()) > limit)
            out.resize(size_t(limit));
        return out;
    }

private:
    struct Acc {
        std::int64_t focused_ms = 0, distracted_ms = 0;
        std::map<int, std::int64_t> by_reason;
    };
    std::map<std::pair<QString, QString>, Acc> m_acc;
};
} // namespace

// SQL sums per verdict and reason, so one application and host can come back in several rows; the
// tally merges them and picks the leading reason.
std::vector<Store::Usage> Store::usage(const QDateTime& from, const QDateTime& to, int limit) const
{
    QSqlQuery q = sql::over_range(QSqlDatabase::database(m_connection, false),
                                  QStringLiteral("SELECT app, host, verdict, reason, SUM(end_ms - start_ms) FROM clipped WHERE ") + sql::JUDGED
                                      + QStringLiteral(" GROUP BY app, host, verdict, reason"),
                                  from, to);
    UsageTally tally;
    while (q.next())
        tally.add(q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() == sql::DISTRACTED, q.value(3).toInt(), q.value(4).toLongLong());
    return tally.take(limit);
}

std::pair<std::vector<Store::Span>, std::vector<Store::Usage>> Store::spans_and_usage(const QDateTime& from, const QDateTime& usage_from,
                                                                                       const QDateTime& to, int limit) const
{
    std::vector<Span> spans;
    UsageTally tally;
    // One pass, in the stretches' order: summing each group in SQL would sort them all first.
    QSqlQuery q = sql::over_range(QSqlDatabase::database(m_connection, false),
                                  QStringLiteral("SELECT start_ms, end_ms, verdict, app, host, reason FROM clipped ORDER BY stored_start, id"), from,
                                  to);
    // Usage never reaches back before `from`, even if `usage_from` does, because the rows are
    // already cut there.
    const std::int64_t usage_start = std::max(ms(usage_from), ms(from));
    while (q.next()) {
        const int v = q.value(2).toInt();
        const Span s { q.value(0).toLongLong(), q.value(1).toLongLong(), v == sql::DISTRACTED, v == sql::AWAY, v == sql::BREAK };
        // Stored before the verdict is checked: away and break stretches belong in the spans but
        // not in the usage.
        spans.push_back(s);
        // With usage starting at 5000, a stretch of 3000 to 8000 counts 3000 ms here while its
        // span stays whole. One of 1000 to 4000 gives -1000 and is left out below.
        const std::int64_t spent = s.end - std::max(s.start, usage_start);
        // Only judged time, as usage() counts it.
        if (v >= sql::AWAY)
            continue;
        if (spent > 0)
            tally.add(q.value(3).toString(), q.value(4).toString(), s.distracted, q.value(5).toInt(), spent);
    }
    return { std::move(spans), tally.take(limit) };
}

namespace {
// Reads columns by position, so both callers must select them in this same order.
std::vector<Plan> read_plans(QSqlQuery& q)
{
    std::vector<Plan> out;
    while (q.next()) {
        Plan p;
        p.start = at(q.value(0).toLongLong());
        p.minutes = q.value(1).toInt();
        p.break_minutes = q.value(2).toInt();
        p.goal = q.value(3).toString();
        // Keeps the cast within the declared outcomes: a stored 7 becomes EndedEarly, a -1 becomes
        // Running.
        p.outcome = Plan::Outcome(std::clamp(q.value(4).toInt(), 0, 2));
        // NULL leaves `end` invalid, which is how Plan marks a session that is still running.
        if (!q.value(5).isNull())
            p.end = at(q.value(5).toLongLong());
        out.push_back(std::move(p));
    }
    return out;
}
} // namespace

// A running session of 25 minutes begun at 1000000 counts as reaching 2500000; its break is not
// included. A failed query looks the same as no planned sessions.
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

// Several rows may still be marked running; only the one that started last is returned. A failed
// query also gives nullopt.
std::optional<Plan> Store::running_plan() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT start_ms, minutes, break_minutes, goal, outcome, end_ms FROM plans WHERE outcome = %1 "
                               "ORDER BY start_ms DESC LIMIT 1")
                    .arg(int(Plan::Outcome::Running))))
        return std::nullopt;
    auto found = read_plans(q);
    if (found.empty())
        return std::nullopt;
    return found.front();
}

// Gives 0 both for an empty table and for a failed query.
std::int64_t Store::interval_count() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM intervals")) && q.next() ? q.value(0).toLongLong() : 0;
}

// Both bounds are exclusive: for `at` = 100000 an open stretch must end between 85001 and 99999.
// One that already reaches `at` has nothing left to wait for, and a row left open by a crash stops
// counting once `at` is 15 seconds or more past its end.
bool Store::recording_toward(const QDateTime& at) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT 1 FROM intervals WHERE open = 1 AND end_ms < ? AND end_ms > ? LIMIT 1"));
    q.addBindValue(ms(at));
    q.addBindValue(ms(at) - RECORDING_WINDOW_MS);
    return q.exec() && q.next();
}

// Gives -1 when the counter cannot be read.
std::int64_t Store::version() const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    return q.exec(QStringLiteral("SELECT version FROM counter")) && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace history
