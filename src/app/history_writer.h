#pragma once

// The history as the monitor writes it. It is opened when the first cycle has something to
// remember (by then the toolkit has started); a write that fails turns it off for the rest of the
// run, said once, and monitoring goes on without it.

#include "history/store.h"

#include <QDateTime>

#include <expected>
#include <functional>

namespace app::monitor {

class HistoryWriter {
public:
    // `open` gives the history (none: there is none this run); called once, at the first record.
    explicit HistoryWriter(std::function<history::Store*()> open = {});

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

    std::function<history::Store*()> m_open;
    history::Store* m_store = nullptr;
};

} // namespace app::monitor
