#pragma once

#include "PelicarteKit/events/Published.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace pelicarte {

// Writes of one key of a published set or map that announce only a real change, and their
// halves on the plain value (whether it would change, and the change), for writes batched by hand.

template <typename Key> bool membershipDiffers(const QSet<Key>& set, const Key& key, bool member) {
    return set.contains(key) != member;
}

template <typename Key> void putMembership(QSet<Key>& set, const Key& key, bool member) {
    if (member)
        set.insert(key);
    else
        set.remove(key);
}

template <typename Key> void setMembership(Published<QSet<Key>>& set, const Key& key, bool member) {
    if (membershipDiffers(set.get(), key, member))
        set.modify([&](QSet<Key>& value) { putMembership(value, key, member); });
}

// An absent value removes the key.
template <typename Key, typename Value>
bool entryDiffers(const QHash<Key, Value>& hash, const Key& key,
                  const std::optional<Value>& value) {
    const auto current = hash.constFind(key);
    const bool present = current != hash.cend();
    return value ? !present || *current != *value : present;
}

template <typename Key, typename Value>
void putEntry(QHash<Key, Value>& hash, const Key& key, const std::optional<Value>& value) {
    if (value)
        hash.insert(key, *value);
    else
        hash.remove(key);
}

template <typename Key, typename Value>
void setEntry(Published<QHash<Key, Value>>& map, const Key& key,
              const std::optional<Value>& value) {
    if (entryDiffers(map.get(), key, value))
        map.modify([&](QHash<Key, Value>& hash) { putEntry(hash, key, value); });
}

} // namespace pelicarte
