#pragma once

// The history as the monitor writes it. It is opened when the first cycle has something to
// remember (by then the toolkit has started); a write that fails turns it off for the rest of the
// run, said once, and monitoring goes on without it. A stretch is written when it begins; while
// it runs, its end is written every WRITE_EVERY, and at once before a close, a gap or time
// away, and when the writer goes: a crash or a power cut loses that much at most.

#include "history/store.h"

#include <QDateTime>

#include <expected>
#include <functional>
#include <optional>

namespace app::monitor {

class HistoryWriter {
public:
    static constexpr qint64 WRITE_EVERY_MS = 5000;

    // `open` gives the history (none: there is none this run); called once, at the first record.
    explicit HistoryWriter(std::function<history::Store*()> open = {});
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // What a cycle saw. A reset asked for by the dashboard ends the session here first.
    void record(const history::Observation& seen);
    // Ends the session at `at` (now when not given).
    void close_session(const QDateTime& at = {});
    // A gap: the open stretch ends where it last reached.
    void break_stretch();
    // Nobody was there since `from` (found at `at`).
    void mark_away_since(const QDateTime& from, const QDateTime& at);

private:
    // The one failure rule: a write that failed is said, and the history is not written again.
    void check(const std::expected<void, history::Problem>& written);
    // Writes what the running stretch reached since its last write (none: nothing waits).
    void flush();

    std::function<history::Store*()> m_open;
    history::Store* m_store = nullptr;
    std::optional<history::Observation> m_written; // the last observation written
    std::optional<history::Observation> m_waiting; // a later one of the same stretch, not written yet
};

} // namespace app::monitor
