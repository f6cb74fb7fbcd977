#pragma once

#include <QStringView>

#include <mutex>
#include <span>
#include <string_view>
#include <unordered_set>

namespace config::constants {

// A read-only set of lower-case string literals, built from its fixed array on first use
// (thread-safe) and kept until the process ends. Membership is exact and case-sensitive.
class LiteralSet {
public:
    explicit LiteralSet(std::span<const std::string_view> entries) : m_entries(entries) {}

    bool contains(std::string_view name) const { return set().contains(name); }
    bool contains(QStringView name) const;
    std::size_t size() const { return set().size(); }

    // The entries in declaration order.
    std::span<const std::string_view> entries() const { return m_entries; }

    const std::unordered_set<std::string_view>& set() const;

private:
    std::span<const std::string_view> m_entries;
    mutable std::once_flag m_once;
    mutable std::unordered_set<std::string_view> m_set;
};

extern const LiteralSet ALLOWED_APPS;
extern const LiteralSet BROWSER_APPS;
extern const LiteralSet EDUCATIONAL_DOMAINS;

// True when any entry of EDUCATIONAL_DOMAINS occurs anywhere in `url`, code unit for code unit
// (the entries are ASCII), without parsing or case folding. Allocates nothing.
bool is_educational_url(QStringView url);

} // namespace config::constants
