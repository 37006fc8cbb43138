/*
 * Each entry carries the tick of its last use, taken from one counter that rises on every read hit
 * and every write. A write that exceeds the capacity scans all entries for the smallest tick and
 * erases that one, so eviction takes linear time. The mutex is needed for reads as well, since a
 * hit changes the entry and the counter.
 */
#pragma once

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

namespace pelicarte {

// A small thread-safe cache that drops the entry used longest ago when it grows past capacity.
template <typename Key, typename Value> class LRUCache {
public:
    // A capacity of zero or less becomes 1, so the entry just written, which has the highest tick,
    // survives its own eviction.
    explicit LRUCache(int capacity) : m_capacity(std::max(capacity, 1)) {}

    std::optional<Value> value(const Key& key) {
        const std::lock_guard guard(m_lock);
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return std::nullopt;
        found->lastUsedTick = ++m_tick;
        return found->value;
    }

    void setValue(Value value, const Key& key) {
        const std::lock_guard guard(m_lock);
        m_entries.insert(key, Entry{std::move(value), ++m_tick});
        while (m_entries.size() > m_capacity)
            m_entries.erase(leastRecentlyUsed());
    }

    int count() const {
        const std::lock_guard guard(m_lock);
        return static_cast<int>(m_entries.size());
    }

private:
    struct Entry {
        Value value;
        std::uint64_t lastUsedTick;
    };

    // Call only with the lock held and the map not empty, because the result is erased directly.
    typename QHash<Key, Entry>::iterator leastRecentlyUsed() {
        return std::min_element(
            m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.lastUsedTick < b.lastUsedTick; });
    }

    mutable std::mutex m_lock;
    QHash<Key, Entry> m_entries;
    std::uint64_t m_tick = 0;
    const qsizetype m_capacity;
};

} // namespace pelicarte
