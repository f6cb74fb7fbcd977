#include "app/history_writer.h"

#include "history/session_request.h"
#include "utils/notices.h"

namespace app::monitor {

HistoryWriter::HistoryWriter(std::function<history::Store*()> open) : m_open(std::move(open)) { }

HistoryWriter::~HistoryWriter() { flush(); }

namespace {

// Whether two observations are of one stretch (as the history keeps stretches).
bool one_stretch(const history::Observation& a, const history::Observation& b)
{
    return a.app == b.app && a.host == b.host && a.distracted == b.distracted && a.away == b.away && a.on_break == b.on_break;
}

} // namespace

void HistoryWriter::flush()
{
    if (auto waiting = std::exchange(m_waiting, std::nullopt); waiting && m_store) {
        check(m_store->record(*waiting));
        m_written = waiting;
    }
}

void HistoryWriter::check(const std::expected<void, history::Problem>& written)
{
    if (written)
        return;
    utils::notices::raise(utils::notices::Notice::HistoryUnavailable, written.error().message);
    m_store = nullptr;
}

void HistoryWriter::record(const history::Observation& seen)
{
    if (m_open)
        m_store = std::exchange(m_open, nullptr)();
    if (!m_store)
        return;
    // A reset in the dashboard ends the session at this cycle (a planned session at its end, when
    // that is earlier); what was recorded stays.
    if (const auto ends = history::take_new_session_request())
        close_session(ends->isValid() ? std::min(*ends, seen.at) : seen.at);
    if (!m_store)
        return;
    // The running stretch: its end waits for the next write (a clock set back writes at once).
    if (m_written && one_stretch(*m_written, seen)) {
        const qint64 since = m_written->at.msecsTo(seen.at);
        if (since >= 0 && since < WRITE_EVERY_MS) {
            m_waiting = seen;
            return;
        }
    }
    // A stretch that changed ends where this one begins, as it did on every cycle's write.
    m_waiting.reset();
    check(m_store->record(seen));
    m_written = seen;
}

void HistoryWriter::close_session(const QDateTime& at)
{
    const QDateTime end = at.isValid() ? at : QDateTime::currentDateTime();
    // What was seen up to the end is written first; what came after it belongs to no session.
    if (m_waiting && m_waiting->at > end)
        m_waiting.reset();
    flush();
    m_written.reset();
    if (m_store)
        check(m_store->close_session(end));
}

void HistoryWriter::break_stretch()
{
    flush();
    m_written.reset();
    if (m_store)
        check(m_store->break_stretch());
}

void HistoryWriter::mark_away_since(const QDateTime& from, const QDateTime& at)
{
    flush();
    m_written.reset();
    if (m_store)
        check(m_store->mark_away_since(from, at));
}

} // namespace app::monitor
