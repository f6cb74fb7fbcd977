#include "app/verdicts.h"

#include <QHash>
#include <QtGlobal>

namespace app::verdicts {

std::size_t Memory::Hash::operator()(const Key& k) const noexcept
{
    return qHashMulti(0, k.page, k.goal, k.service);
}

std::optional<bool> Memory::find(const Key& key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return std::nullopt;
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->second;
}

void Memory::remember(const Key& key, bool schoolwork)
{
    if (m_capacity == 0)
        return;
    if (const auto it = m_index.find(key); it != m_index.end()) {
        it->second->second = schoolwork;
        m_order.splice(m_order.begin(), m_order, it->second);
        return;
    }
    if (m_order.size() >= m_capacity) {
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(key, schoolwork);
    m_index.emplace(key, m_order.begin());
}

void Memory::clear()
{
    m_index.clear();
    m_order.clear();
}

bool memory_wanted() { return qEnvironmentVariable("ATTENTIVORE_VERDICT_MEMORY").trimmed().toLower() != QLatin1StringView("off"); }

} // namespace app::verdicts
