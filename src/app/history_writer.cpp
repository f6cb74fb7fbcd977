#include "app/history_writer.h"

#include "history/session_request.h"
#include "utils/notices.h"

namespace app::monitor {

HistoryWriter::HistoryWriter(std::function<history::Store*()> open) : m_open(std::move(open)) { }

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
    if (m_store)
        check(m_store->record(seen));
}

void HistoryWriter::close_session(const QDateTime& at)
{
    if (m_store)
        check(m_store->close_session(at.isValid() ? at : QDateTime::currentDateTime()));
}

void HistoryWriter::break_stretch()
{
    if (m_store)
        check(m_store->break_stretch());
}

void HistoryWriter::mark_away_since(const QDateTime& from, const QDateTime& at)
{
    if (m_store)
        check(m_store->mark_away_since(from, at));
}

} // namespace app::monitor
