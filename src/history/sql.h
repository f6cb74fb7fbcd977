#pragma once

// What the history's own files share in writing their SQL: times as stored, the verdict codes,
// errors in words, a transaction that ends in one place, and the version count every write
// bumps. Not part of the store's interface.

#include "history/store.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace history::sql {

// Times are stored as milliseconds since the epoch.
inline qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }
inline QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// A stretch's `verdict` column. Stretches someone was there for and that were judged come first:
// `verdict < AWAY` keeps them.
inline constexpr int FOCUSED = 0;
inline constexpr int DISTRACTED = 1;
inline constexpr int AWAY = 2;  // nobody was there
inline constexpr int BREAK = 3; // a planned break
inline int verdict(bool distracted, bool away, bool on_break) { return on_break ? BREAK : away ? AWAY : distracted ? DISTRACTED : FOCUSED; }
// The condition, as SQL text, that keeps the judged stretches.
inline const QString JUDGED = QStringLiteral("verdict < %1").arg(AWAY);

// Every write counts the version up, so that a query result is current while it is unchanged.
inline constexpr const char* BUMP_VERSION = "UPDATE counter SET version = version + 1";
inline bool bump_version(QSqlQuery& q) { return q.exec(QLatin1String(BUMP_VERSION)); }

inline Problem problem(const QString& what, const QSqlError& e) { return Problem { what + QStringLiteral(": ") + e.text().trimmed() }; }
inline Problem write_problem(const QSqlError& e) { return problem(QStringLiteral("The history file could not be written"), e); }

// A transaction on `db`, begun when made: committed by commit(), rolled back when it ends
// without one (a step failed, or commit() could not commit).
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)), m_open(m_db.transaction()) { }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return m_open; }
    bool commit()
    {
        if (!m_open || !m_db.commit())
            return false;
        m_open = false;
        return true;
    }
    // What went wrong: the step's error when `q` failed, else the database's (beginning or
    // committing).
    QSqlError error(const QSqlQuery& q) const { return q.lastError().isValid() ? q.lastError() : m_db.lastError(); }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// Runs `select` over the table `clipped`: the stretches that overlap [from, to), cut to it (with
// `stored_start`, the stretch's own start, to order by).
QSqlQuery over_range(const QSqlDatabase& db, const QString& select, const QDateTime& from, const QDateTime& to);

} // namespace history::sql
