#pragma once

#include "PelicarteKit/events/KeyedListModel.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/WorkspaceItem.h"

#include <QSet>

#include <optional>

namespace pelicarte {

// A workspace's items in order, one row per item, kept by the item's id. Its owner hands it each
// new list; it reports the rows that came, went or moved, and a dataChanged for each row whose
// item changed or whose session is to be read again (for every row at once when all are), so the
// list rereads those rows' cards only.
class WorkspaceItemsModel : public KeyedListModel {
    Q_OBJECT

public:
    enum Role {
        // Qt::DisplayRole is the session's name.
        itemRole = Qt::UserRole + 1, // WorkspaceItem
    };
    // The sessions whose rows read their item again though it stayed the same (a sample of
    // theirs came in); none: every row.
    using Reread = std::optional<QSet<SessionStateKey>>;

    using KeyedListModel::KeyedListModel;

    void setItems(const QList<WorkspaceItem>& items, const Reread& reread);
    const QList<WorkspaceItem>& items() const { return m_items; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // After each new list, once its rows are in step.
    void synced();

private:
    // Brings the rows to the items' ids; whether each row was inserted.
    QList<bool> matchIds(const QList<WorkspaceItem>& items);
    void readAll(const QList<WorkspaceItem>& items);

    QList<WorkspaceItem> m_items;
};

} // namespace pelicarte
