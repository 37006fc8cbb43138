/*
 * Looks both rows up by id and returns their positions in ascending order, so a click above the
 * anchor gives the same range as one below.
 */
#include "PelicarteKit/screens/groups/ShiftClickRange.h"

#include <algorithm>

namespace pelicarte {

std::optional<std::pair<qsizetype, qsizetype>>
shiftClickRange(const QStringList& shownIds, const std::optional<QString>& anchor,
                const QString& clicked, bool shiftDown) {
    if (!shiftDown || !anchor)
        return std::nullopt;
    const qsizetype from = shownIds.indexOf(*anchor);
    // A missing anchor becomes -1 here as well, so one test covers both rows.
    const qsizetype to = from < 0 ? -1 : shownIds.indexOf(clicked);
    if (to < 0)
        return std::nullopt;
    return std::pair(std::min(from, to), std::max(from, to));
}

} // namespace pelicarte
