/*
 * Orders workspaces by name. The single comparison and the sort take their collator from one
 * helper, so both agree on case and digits.
 */
#include "PelicarteKit/screens/groups/WorkspaceNameOrder.h"

#include <QCollator>

#include <algorithm>

namespace pelicarte::WorkspaceNameOrder {

namespace {

QCollator workspaceNameCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

} // namespace

bool comesBefore(const Workspace& a, const Workspace& b) {
    return workspaceNameCollator().compare(a.name, b.name) < 0;
}

// Builds the collator once for the whole sort, where comesBefore builds one per call. The list is
// taken by value, so the caller's order stays as it was.
QList<Workspace> sorted(QList<Workspace> workspaces) {
    const QCollator collator = workspaceNameCollator();
    std::stable_sort(workspaces.begin(), workspaces.end(),
                     [&collator](const Workspace& a, const Workspace& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return workspaces;
}

} // namespace pelicarte::WorkspaceNameOrder
