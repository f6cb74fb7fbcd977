#pragma once

// The AI's verdicts of this run, by page: a page judged once is judged from here when the student
// comes back to it, with no screenshot and no request. Kept in memory only, for this run, at most
// `capacity` pages, the least recently used going first.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>

namespace app::verdicts {

// What a verdict holds for: the page (config::memory_key), the study goal and the service (its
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
    // A key is kept as a digest of its texts: a few bytes a page, whatever its address.
    struct Digest {
        quint64 high = 0, low = 0;
        bool operator==(const Digest&) const = default;
    };
    struct DigestHash {
        std::size_t operator()(const Digest& d) const noexcept { return std::size_t(d.low); }
    };
    static Digest digest(const Key& key);
    using Entry = std::pair<Digest, bool>;
    std::size_t m_capacity;
    std::list<Entry> m_order; // most recently used first
    std::unordered_map<Digest, std::list<Entry>::iterator, DigestHash> m_index;
};

// Whether the memory is on: ATTENTIVORE_VERDICT_MEMORY=off turns it off (every new page asked, as
// with a single kept verdict).
bool memory_wanted();

} // namespace app::verdicts
