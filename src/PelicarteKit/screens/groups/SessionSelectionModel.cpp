/*
 * Keeps the ticked sessions and one anchor for each list. Entering and leaving select mode both
 * drop ticks and anchors. A toggle asks shiftClickRange for a range first and flips a single row
 * when there is none.
 */
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"

#include "PelicarteKit/screens/groups/ShiftClickRange.h"

namespace pelicarte {

void SessionSelectionModel::enterSelectMode() {
    m_selectMode.set(true);
    m_selected.set({});
    m_anchorByGroup.clear();
}

void SessionSelectionModel::exitSelectMode() {
    m_selectMode.set(false);
    m_selected.set({});
    m_anchorByGroup.clear();
}

void SessionSelectionModel::toggle(const SessionRef& ref, const QList<SessionRef>& group,
                                   const QString& groupKey, bool shiftDown) {
    const QString key = ref.id();
    const auto anchor = m_anchorByGroup.constFind(groupKey);
    QStringList shownIds;
    for (const SessionRef& shown : group)
        shownIds.append(shown.id());
    // With a, b, c, d shown, the anchor on d and a Shift-click on b, the range is 1 to 3 and ticks
    // b, c and d.
    const auto range = shiftClickRange(
        shownIds, anchor != m_anchorByGroup.cend() ? std::optional(*anchor) : std::nullopt, key,
        shiftDown);
    if (range) {
        // A range only adds ticks, and leaves the anchor where it was.
        m_selected.modify([&](QHash<QString, SessionRef>& ticked) {
            for (qsizetype index = range->first; index <= range->second; ++index)
                ticked.insert(group[index].id(), group[index]);
        });
        return;
    }
    m_selected.modify([&](QHash<QString, SessionRef>& ticked) {
        if (!ticked.remove(key))
            ticked.insert(key, ref);
    });
    // Set when a row is unticked too: the next range starts at the last plain click.
    m_anchorByGroup.insert(groupKey, key);
}

} // namespace pelicarte
