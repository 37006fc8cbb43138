#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/events/KeyedListModel.h"

namespace pelicarte {

class DetachedConversations;

// The roster of detached conversations in the order listed, one row per conversation. Follows
// each rebuild of the roster and reports it as row inserts, removes, moves and dataChanged of the
// roles that changed, so a list touches the changed rows only.
class DetachedConversationListModel : public KeyedListModel {
    Q_OBJECT

public:
    enum Role {
        // Qt::DisplayRole is the conversation's listed title.
        identityRole = Qt::UserRole + 1, // QString, DetachedConversationRef::id()
        refRole,                         // DetachedConversationRef
        agentKindRole,                   // AgentKind
        subtitleRole,                    // QString, the listed facts; none when not listed
    };

    explicit DetachedConversationListModel(const DetachedConversations& conversations,
                                           QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const DetachedConversationRef& ref(int row) const { return m_refs.at(row); }
    const QList<DetachedConversationRef>& refs() const { return m_refs; }

private:
    void sync();

    const DetachedConversations& m_conversations;
    QList<DetachedConversationRef> m_refs;
};

} // namespace pelicarte
