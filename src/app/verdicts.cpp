#include "app/verdicts.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace app::verdicts {

Memory::Digest Memory::digest(const Key& key)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString* part : { &key.page, &key.goal, &key.service }) {
        const QByteArray utf8 = part->toUtf8();
        const quint64 size = qToLittleEndian(quint64(utf8.size()));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        hash.addData(utf8);
    }
    const QByteArray sum = hash.result();
    return { qFromLittleEndian<quint64>(sum.constData()), qFromLittleEndian<quint64>(sum.constData() + 8) };
}

std::optional<bool> Memory::find(const Key& key)
{
    const auto it = m_index.find(digest(key));
    if (it == m_index.end())
        return std::nullopt;
    m_order.splice(m_order.begin(), m_order, it->second);
    return it->second->second;
}

void Memory::remember(const Key& key, bool schoolwork)
{
    if (m_capacity == 0)
        return;
    const Digest d = digest(key);
    if (const auto it = m_index.find(d); it != m_index.end()) {
        it->second->second = schoolwork;
        m_order.splice(m_order.begin(), m_order, it->second);
        return;
    }
    if (m_order.size() >= m_capacity) {
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(d, schoolwork);
    m_index.emplace(d, m_order.begin());
}

void Memory::clear()
{
    m_index.clear();
    m_order.clear();
}

bool memory_wanted() { return qEnvironmentVariable("ATTENTIVORE_VERDICT_MEMORY").trimmed().toLower() != QLatin1StringView("off"); }

} // namespace app::verdicts
