#pragma once

#include "PelicarteKit/events/Published.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace pelicarte {

// Writes of one key of a published set or map that announce only a real change.

template <typename Key> void setMembership(Published<QSet<Key>>& set, const Key& key, bool member) {
    if (set.get().contains(key) == member)
        return;
    set.modify([&](QSet<Key>& value) {
        if (member)
            value.insert(key);
        else
            value.remove(key);
    });
}

// An absent value removes the key.
template <typename Key, typename Value>
void setEntry(Published<QHash<Key, Value>>& map, const Key& key,
              const std::optional<Value>& value) {
    const auto current = map.get().constFind(key);
    const bool present = current != map.get().cend();
    if (value ? present && *current == *value : !present)
        return;
    map.modify([&](QHash<Key, Value>& hash) {
        if (value)
            hash.insert(key, *value);
        else
            hash.remove(key);
    });
}

} // namespace pelicarte
