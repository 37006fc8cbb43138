#pragma once

#include <QDateTime>
#include <QList>

#include <algorithm>

namespace pelicarte::policy {

// Later minus earlier in seconds; negative when the clock went back.
inline double elapsedSeconds(const QDateTime& earlier, const QDateTime& later) {
    return double(earlier.msecsTo(later)) / 1000.0;
}

// The delay before attempt `index` (0-based, not negative): the last entry repeats for later
// attempts, and an empty list means no delay.
template <typename T> T backoffAt(const QList<T>& backoffs, int index) {
    if (backoffs.isEmpty())
        return T{};
    return backoffs.at(std::min<qsizetype>(index, backoffs.size() - 1));
}

} // namespace pelicarte::policy
