#pragma once

#include "PelicarteCore/policy/PolicySupport.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

// The sidebar's recent and starred lists, over any hashable element (session identity texts,
// session references).
namespace pelicarte::SidebarFavoritesPlan {

// A negative cap keeps the whole list.
template <typename T> QList<T> visibleRecents(const QList<T>& list, qsizetype cap) {
    if (cap < 0 || cap >= list.size())
        return list;
    return list.first(cap);
}

template <typename T> struct RecentsInput {
    // Most recent first.
    QList<T> recents;
    qsizetype cap = 0;
    QSet<T> starred;
    QHash<T, QDateTime> lastUsedById;
    QDateTime now;
    // Seconds; a negative window switches its rule off.
    double window = -1;
    double activeWindow = -1;
    QSet<T> activeIds;
};

// The first `cap` distinct recents, plus those beyond the cap that are starred and used within
// `window` or active and used within `activeWindow`, in the order of the recents.
template <typename T> QList<T> visibleRecentsWithStarred(const RecentsInput<T>& input) {
    const QList<T> capped = visibleRecents(input.recents, input.cap);
    const QSet<T> cappedSet(capped.cbegin(), capped.cend());
    // A last use in the future counts as within any window that is switched on.
    const auto usedWithin = [&input](const T& element, double window) {
        const auto lastUsed = input.lastUsedById.constFind(element);
        return window >= 0 && lastUsed != input.lastUsedById.cend() &&
               policy::elapsedSeconds(*lastUsed, input.now) <= window;
    };
    QList<T> shown;
    QSet<T> seen;
    for (const T& element : input.recents) {
        if (seen.contains(element))
            continue;
        seen.insert(element);
        if (cappedSet.contains(element) ||
            (input.starred.contains(element) && usedWithin(element, input.window)) ||
            (input.activeIds.contains(element) && usedWithin(element, input.activeWindow)))
            shown.append(element);
    }
    return shown;
}

// Recents with a human turn first, latest turn first; the rest after them in their order.
template <typename T>
QList<T> orderedByHumanTurn(const QList<T>& recents, const QHash<T, QDateTime>& humanTurnById) {
    QList<T> withTurn;
    QList<T> without;
    for (const T& element : recents)
        (humanTurnById.contains(element) ? withTurn : without).append(element);
    std::stable_sort(withTurn.begin(), withTurn.end(), [&humanTurnById](const T& a, const T& b) {
        return humanTurnById.value(a) > humanTurnById.value(b);
    });
    return withTurn + without;
}

// The starred elements not shown among the recents, each once, in starred order.
template <typename T>
QList<T> moreFavorites(const QList<T>& starred, const QList<T>& visibleRecents) {
    QSet<T> excluded(visibleRecents.cbegin(), visibleRecents.cend());
    QList<T> more;
    for (const T& element : starred) {
        if (excluded.contains(element))
            continue;
        excluded.insert(element);
        more.append(element);
    }
    return more;
}

// Elements with a priority first, lowest number first; the others after them in their order.
// `priority` gives an element its optional integer priority.
template <typename T, typename Priority>
QList<T> prioritySorted(const QList<T>& list, Priority priority) {
    QList<std::pair<int, T>> ranked;
    ranked.reserve(list.size());
    for (const T& element : list)
        ranked.append({std::optional<int>(std::invoke(priority, element))
                           .value_or(std::numeric_limits<int>::max()),
                       element});
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<T> sorted;
    sorted.reserve(ranked.size());
    for (const auto& [rank, element] : ranked)
        sorted.append(element);
    return sorted;
}

} // namespace pelicarte::SidebarFavoritesPlan
