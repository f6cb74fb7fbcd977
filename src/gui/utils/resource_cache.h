#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace gui::utils::resource_cache {

// Encoded image bytes by file name. It only grows; the lock is held for a lookup or an insert.
class ResourceCache {
public:
    std::optional<QByteArray> get(const QString& name) const
    {
        std::lock_guard guard(m_mutex);
        auto it = m_entries.find(name);
        if (it == m_entries.end())
            return std::nullopt;
        return it->second;
    }

    void insert(const QString& name, QByteArray bytes)
    {
        std::lock_guard guard(m_mutex);
        m_entries.insert_or_assign(name, std::move(bytes));
    }

private:
    mutable std::mutex m_mutex;
    std::map<QString, QByteArray> m_entries;
};

// The process-wide cache, built on first use.
ResourceCache& RESOURCE_CACHE();

} // namespace gui::utils::resource_cache
