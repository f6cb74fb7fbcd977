#pragma once

// The AI's verdicts of this run, by page: a page judged once is judged from here when the student
// comes back to it, with no screenshot and no request. Kept in memory only, for this run, at most
// `capacity` pages, the least recently used going first.

#include <QString>

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>

namespace app::verdicts {

// What a verdict holds for: the page (config::page_key), the study goal and the service (its
// address and model) it was given for.
struct Key {
    QString page;
    QString goal;
    QString service;
    bool operator==(const Key&) const = default;
};

inline constexpr std::size_t CAPACITY = 500;

class Memory {
public:
    explicit Memory(std::size_t capacity = CAPACITY) : m_capacity(capacity) {}

    // The verdict kept for `key` (true: schoolwork), which becomes the most recently used.
    std::optional<bool> find(const Key& key);
    void remember(const Key& key, bool schoolwork);
    void clear();
    std::size_t size() const { return m_order.size(); }

private:
    struct Hash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    using Entry = std::pair<Key, bool>;
    std::size_t m_capacity;
    std::list<Entry> m_order; // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, Hash> m_index;
};

// Whether the memory is on: ATTENTIVORE_VERDICT_MEMORY=off turns it off (every new page asked, as
// with a single kept verdict).
bool memory_wanted();

} // namespace app::verdicts
