/*
 * Keeps the ticked sessions of the select mode, and for each group the session ticked or unticked
 * last as the anchor of a Shift range. Entering and leaving both start from nothing ticked and no
 * anchors.
 */
#include "PelicarteKit/groups/SessionSelectionModel.h"

#include <algorithm>

namespace pelicarte {

namespace {

qsizetype positionOf(const QList<SessionRef>& group, const QString& key) {
    const auto found = std::find_if(group.cbegin(), group.cend(),
                                    [&key](const SessionRef& ref) { return ref.id() == key; });
    return found == group.cend() ? -1 : found - group.cbegin();
}

} // namespace

void SessionSelectionModel::enterSelectMode() {
    selectMode.set(true);
    selected.set({});
    m_anchorByGroup.clear();
}

void SessionSelectionModel::exitSelectMode() {
    selectMode.set(false);
    selected.set({});
    m_anchorByGroup.clear();
}

// In a group A to E with the anchor at B, Shift on D ticks B, C and D; Shift on A then ticks A and
// B as well, still counted from B.
void SessionSelectionModel::toggle(const SessionRef& ref, const QList<SessionRef>& group,
                                   const QString& groupKey, bool shiftDown) {
    const QString key = ref.id();
    const auto anchor = m_anchorByGroup.constFind(groupKey);
    // No Shift, no anchor, or an anchor that has left the group gives -1, and the call becomes a
    // plain toggle.
    const qsizetype from =
        shiftDown && anchor != m_anchorByGroup.cend() ? positionOf(group, *anchor) : -1;
    const qsizetype to = from < 0 ? -1 : positionOf(group, key);
    if (to >= 0) {
        // A range only adds ticks, and leaves the anchor where it was.
        selected.modify([&](QHash<QString, SessionRef>& ticked) {
            for (qsizetype index = std::min(from, to); index <= std::max(from, to); ++index)
                ticked.insert(group[index].id(), group[index]);
        });
        return;
    }
    selected.modify([&](QHash<QString, SessionRef>& ticked) {
        if (!ticked.remove(key))
            ticked.insert(key, ref);
    });
    m_anchorByGroup.insert(groupKey, key);
}

} // namespace pelicarte
