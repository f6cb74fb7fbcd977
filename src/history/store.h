#pragma once

// The focus history: one SQLite file (through Qt SQL) that keeps, while monitoring runs, one
// row per stretch of unchanged verdict (the application, the page's host, focused, distracted,
// away or on a break, and how that was decided), one row per session and one per planned
// session. Written by the monitor thread as it goes, so that a crash loses at most the last
// cycle (planned sessions by the dashboard as they start and end); read by queries that the
// dashboard runs off its own thread.
//
// A Store holds its own connection and is used on the thread that opened it. Opening is in
// store.cpp, writing in store_write.cpp, reading in store_query.cpp; the CSV export and the
// monitor's new-session request have headers of their own.

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace history {

// How a verdict was reached.
// (Stored as numbers: new reasons are added at the end.)
enum class Reason { AllowedApp, EducationalList, Ai, Kept, Failure, Unlisted, Yours, Away, Break, OwnPage, LocalFile };
QString to_string(Reason reason);

// What one monitor cycle saw.
struct Observation {
    QDateTime at;
    QString app;
    QString host; // empty when no page was read
    bool distracted = true;
    Reason reason = Reason::Unlisted;
    bool away = false; // nobody was there: neither focused nor distracted
    bool on_break = false; // a planned break: neither focused nor distracted
};

struct Interval {
    std::int64_t id = 0;
    std::int64_t session = 0;
    QDateTime start, end;
    bool distracted = true;
    QString app, host;
    Reason reason = Reason::Unlisted;
    bool away = false;
    bool on_break = false;
    bool operator==(const Interval&) const = default;
};

struct Session {
    std::int64_t id = 0;
    QDateTime start, end;
    std::int64_t focused_ms = 0;
    std::int64_t distracted_ms = 0;
    std::int64_t away_ms = 0;
};

// A planned study session: when it began, its length and break in minutes, its goal, and how it
// ended (`end` is invalid while it runs).
struct Plan {
    enum class Outcome { Running, Completed, EndedEarly };
    QDateTime start;
    int minutes = 0;
    int break_minutes = 0;
    QString goal;
    Outcome outcome = Outcome::Running;
    QDateTime end;
    QDateTime planned_end() const { return start.addSecs(qint64(minutes) * 60); }
    // Where its time ends as seen at `now`: its end, else (running) now, at most its planned end.
    QDateTime end_by(const QDateTime& now) const { return end.isValid() ? end : std::min(now, planned_end()); }
    bool operator==(const Plan&) const = default;
};
QString to_string(Plan::Outcome outcome);

// Why the history cannot be used, in words for the user.
struct Problem {
    QString message;
};

class Store {
public:
    // The file the program keeps its history in: attentivore/history.sqlite in the user's data
    // folder (XDG_DATA_HOME or ~/.local/share on Linux, ~/Library/Application Support on macOS).
    static QString default_path();

    // Opens (or creates) the file, bringing its schema up to date. A file that is not a
    // readable database is moved aside (its name with ".broken-<time>" added) and a fresh one
    // made; `moved_to` then says where it went. A folder that cannot be written or a file held
    // by another program is a Problem, and nothing is moved.
    static std::expected<std::unique_ptr<Store>, Problem> open(const QString& path, QString* moved_to = nullptr);
    // Opens an existing file for reading beside the writer: nothing is created, migrated,
    // repaired or moved.
    static std::expected<std::unique_ptr<Store>, Problem> open_for_reading(const QString& path);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Writing, as the monitor goes.

    // Extends the open stretch when the application, host and verdict are unchanged, else
    // closes it at this moment and starts a new one; starts a session when none is open.
    std::expected<void, Problem> record(const Observation& seen);
    // Closes the open stretch and the session at `at` (monitoring switched off, or a reset:
    // the next record starts a new session).
    std::expected<void, Problem> close_session(const QDateTime& at);
    // Ends the open stretch where it last reached (a gap: the machine slept, the process was
    // stopped or the clock jumped); the next record starts a new one in the same session.
    std::expected<void, Problem> break_stretch();
    // Nobody was there from `from` to `at` (away for want of input, found at `at`): the open
    // stretch is carried to `at`, and the focused and distracted time of this writer's session
    // after `from` becomes away (a stretch that began before is cut there). The next record starts
    // a new stretch.
    std::expected<void, Problem> mark_away_since(const QDateTime& from, const QDateTime& at);

    // Reading.

    // The stretches that overlap [from, to), oldest first, cut to the range.
    std::vector<Interval> intervals(const QDateTime& from, const QDateTime& to) const;
    // The same stretches handed to `take` one at a time as they are read, without holding them
    // all; reading stops when `take` returns false. False when the history could not be read.
    bool each_interval(const QDateTime& from, const QDateTime& to, const std::function<bool(const Interval&)>& take) const;
    // Just the times and verdicts of the stretches that overlap [from, to), oldest first, cut to
    // the range, in milliseconds since the epoch: what day totals and runs are made from.
    struct Span {
        std::int64_t start = 0, end = 0;
        bool distracted = false;
        bool away = false;
        bool on_break = false;
    };
    std::vector<Span> spans(const QDateTime& from, const QDateTime& to) const;
    // The sessions that overlap [from, to), newest first, with their totals.
    std::vector<Session> sessions(const QDateTime& from, const QDateTime& to) const;
    // Focused and distracted milliseconds within [from, to) (away time is neither).
    std::pair<std::int64_t, std::int64_t> totals(const QDateTime& from, const QDateTime& to) const;

    struct Usage {
        QString app, host;
        std::int64_t focused_ms = 0, distracted_ms = 0;
        Reason reason = Reason::Unlisted; // how most of its time was judged
    };
    // Time per application and host within [from, to), most time first (away time left out).
    std::vector<Usage> usage(const QDateTime& from, const QDateTime& to, int limit) const;
    // spans() of [from, to) and usage() of [usage_from, to) (at or after `from`) in one pass over
    // the stretches: what a report over a long history reads.
    std::pair<std::vector<Span>, std::vector<Usage>> spans_and_usage(const QDateTime& from, const QDateTime& usage_from, const QDateTime& to,
                                                                     int limit) const;

    // Records a planned session as it starts and as it ends (one row per start time). An outcome
    // never goes back to running: of two writes arriving out of order, the ending stands.
    std::expected<void, Problem> save_plan(const Plan& plan);
    // The planned sessions that overlap [from, to), newest first.
    std::vector<Plan> plans(const QDateTime& from, const QDateTime& to) const;
    // A monitoring session that starts this close before a planned one (or within it) is part of it.
    static constexpr qint64 PLAN_SLACK_SECS = 5;
    // The newest planned session still running (the program ended while it ran), if any.
    std::optional<Plan> running_plan() const;

    // Whether a writer is still extending a stretch that stopped short of `at` within the last
    // RECORDING_WINDOW_MS: the moments just before `at` may not be written yet.
    bool recording_toward(const QDateTime& at) const;
    static constexpr std::int64_t RECORDING_WINDOW_MS = 15000;

    // How many stretches the file holds (benchmarks and tests).
    std::int64_t interval_count() const;
    // A count that grows with every write: a query result is current while it is unchanged.
    std::int64_t version() const;

    // Re-marks the focused and distracted stretches overlapping [from, to) of an application
    // (`app`, pages of no site) or of a site (`host` and the hosts below it) as the student says,
    // judged by their lists. Returns how many stretches changed.
    std::expected<std::int64_t, Problem> remark(const QDateTime& from, const QDateTime& to, const QString& app, const QString& host,
                                                bool distracted);

    // Deletes every stretch, session and planned session (the user asked for it and confirmed).
    std::expected<void, Problem> erase_all();

    const QString& path() const { return m_path; }

private:
    Store(QString path, QString connection);
    std::expected<void, Problem> prepare();
    static QString add_connection(const QString& path);
    std::expected<void, Problem> exec(const QString& sql);

    QString m_path;
    QString m_connection;
    struct Open {
        std::int64_t interval = 0;
        std::int64_t session = 0;
        QString app, host;
        bool distracted = false;
        bool away = false;
        bool on_break = false;
    };
    std::optional<Open> m_open; // the stretch this writer is extending
    std::int64_t m_session = 0; // the session this writer is writing, 0: none
};

} // namespace history
