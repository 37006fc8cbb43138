#include "PelicarteKit/workspaces/WorkspaceItemsModel.h"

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

// Most new lists (every sample's) keep the same items in the same order: those need no matching.
void WorkspaceItemsModel::setItems(const QList<WorkspaceItem>& items, const Reread& reread) {
    const QList<bool> inserted =
        sameIds(m_items, items) ? QList<bool>(items.size(), false) : matchIds(items);
    const QList<WorkspaceItem>& shown = m_items;
    for (int i = 0; i < items.size(); ++i)
        if (!inserted[i] && (!reread || shown[i] != items[i] || sampled(shown[i], *reread)))
            replaceRow(m_items, i, items[i], {itemRole});
    Q_EMIT synced();
}

QList<bool> WorkspaceItemsModel::matchIds(const QList<WorkspaceItem>& items) {
    QStringList ids;
    ids.reserve(items.size());
    for (const WorkspaceItem& item : items)
        ids.append(item.id.toString());
    return matchRows(
        m_items, ids, [](const WorkspaceItem& item) { return item.id.toString(); },
        [&items](int i) { return items[i]; });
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
