#include "PelicarteKit/screens/workspaces/WorkspaceItemsModel.h"

#include <algorithm>

namespace pelicarte {

namespace {

// A card's label reads the session's sampled facts under its socket as given, absent and
// canonical: those are a key of its session on its own socket or on none.
bool sampled(const WorkspaceItem& item, const QSet<SessionStateKey>& keys) {
    return keys.contains({item.serverId, item.tmuxSessionName, item.socketName}) ||
           (item.socketName && keys.contains({item.serverId, item.tmuxSessionName, std::nullopt}));
}

bool sameIds(const QList<WorkspaceItem>& shown, const QList<WorkspaceItem>& next) {
    return std::equal(shown.cbegin(), shown.cend(), next.cbegin(), next.cend(),
                      [](const WorkspaceItem& a, const WorkspaceItem& b) { return a.id == b.id; });
}

} // namespace

void WorkspaceItemsModel::setItems(const QList<WorkspaceItem>& items, const Reread& reread) {
    const QList<bool> inserted = matchIds(items);
    if (!reread) {
        readAll(items);
    } else {
        const QList<WorkspaceItem>& shown = m_items;
        for (int i = 0; i < items.size(); ++i)
            if (!inserted[i] && (shown[i] != items[i] || sampled(shown[i], *reread)))
                replaceRow(m_items, i, items[i], {itemRole});
    }
    Q_EMIT synced();
}

// The rows hold the items' ids already: each takes its item, in one change of them all.
void WorkspaceItemsModel::readAll(const QList<WorkspaceItem>& items) {
    m_items = items;
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {itemRole});
}

// A first list comes as one insert, and most new lists (every sample's) keep the same items in
// the same order: those need no matching.
QList<bool> WorkspaceItemsModel::matchIds(const QList<WorkspaceItem>& items) {
    if (m_items.isEmpty() && !items.isEmpty()) {
        beginInsertRows({}, 0, int(items.size()) - 1);
        m_items = items;
        endInsertRows();
        return QList<bool>(items.size(), true);
    }
    if (sameIds(m_items, items))
        return QList<bool>(items.size(), false);
    return matchRows(m_items, items, [](const WorkspaceItem& item) { return item.id.toString(); });
}

int WorkspaceItemsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant WorkspaceItemsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkspaceItem& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.tmuxSessionName;
    case itemRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkspaceItemsModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(itemRole, "item");
    return names;
}

} // namespace pelicarte
