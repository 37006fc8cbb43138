/*
 * Turns each new list of sessions into the row changes its views need. setEntries() drops repeats,
 * lets matchRows() bring the stored rows to the new order by session id, and then replaces the
 * kept rows that need another read.
 */
#include "PelicarteKit/screens/groups/GroupEntriesModel.h"

namespace pelicarte {

void GroupEntriesModel::setEntries(const QList<SessionRef>& entries, const Reread& reread,
                                   bool keepPlaces) {
    const auto id = [](const SessionRef& ref) { return ref.id(); };
    const QList<SessionRef> once = eachSessionOnce(entries);
    const QList<SessionRef> next = keepPlaces ? keptInPlace(m_entries, once, id) : once;
    const QList<bool> inserted = matchRows(m_entries, next, id);
    // By now m_entries has the ids of next in the same order, so index i means the same session in
    // both. A row just inserted is skipped, since its view was built from the new entry.
    for (int i = 0; i < next.size(); ++i) {
        const SessionRef& shown = m_entries[i];
        const bool read =
            !reread || reread->contains({shown.serverId, shown.sessionName, shown.socketName});
        if (!inserted[i] && (read || shown != next[i]))
            replaceRow(m_entries, i, next[i], {refRole});
    }
}

int GroupEntriesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant GroupEntriesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SessionRef& ref = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ref.sessionName;
    case refRole:
        return QVariant::fromValue(ref);
    default:
        return {};
    }
}

} // namespace pelicarte
