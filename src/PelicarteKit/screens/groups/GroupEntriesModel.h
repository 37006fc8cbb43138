#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/KeyedListModel.h"

#include "PelicarteCore/model/SessionStateKey.h"

#include <QSet>

#include <optional>

namespace pelicarte {

// The shown entries of one group list, one row per session (where it first comes), kept by
// session id. Its owner hands it each new list; it reports the rows that came, went or moved, and
// a dataChanged for each row whose session changed, so the list redraws those rows only.
class GroupEntriesModel : public KeyedListModel {
public:
    enum Role {
        // Qt::DisplayRole is the session's name.
        refRole = Qt::UserRole + 1, // SessionRef
    };
    // The sessions whose rows read their entry again though it stayed the same (a sample of
    // theirs came in); none: every row.
    using Reread = std::optional<QSet<SessionStateKey>>;

    using KeyedListModel::KeyedListModel;

    // With keepPlaces, the rows shown stay where they are (KeyedListModel::keptInPlace).
    void setEntries(const QList<SessionRef>& entries, const Reread& reread,
                    bool keepPlaces = false);
    const QList<SessionRef>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<SessionRef> m_entries;
};

} // namespace pelicarte
