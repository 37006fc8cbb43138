/*
 * Keeps a row copy of the detached conversation roster and turns each rebuild into small model
 * changes. When a rebuild is announced, the copy is matched to the new roster by identity, then
 * each row that was already there is replaced along with the roles that differ. Reads are answered
 * from the copy, so views see rows that agree with the changes reported so far.
 */
#include "PelicarteKit/detached/DetachedConversationListModel.h"

#include "PelicarteKit/detached/DetachedConversations.h"

namespace pelicarte {

namespace {

// Any difference reports the ref role, because the ref carries the whole entry. A change in a
// field without a role of its own is therefore reported through that role alone, and equal entries
// give an empty list.
QList<int> detachedChangedRoles(const KCRScriptParser::Entry& was,
                                const KCRScriptParser::Entry& is) {
    QList<int> roles;
    if (was == is)
        return roles;
    roles.append(DetachedConversationListModel::refRole);
    if (was.title != is.title)
        roles.append(Qt::DisplayRole);
    if (was.agentKind != is.agentKind)
        roles.append(DetachedConversationListModel::agentKindRole);
    if (was.subtitle != is.subtitle)
        roles.append(DetachedConversationListModel::subtitleRole);
    return roles;
}

} // namespace

DetachedConversationListModel::DetachedConversationListModel(
    const DetachedConversations& conversations, QObject* parent)
    : KeyedListModel(parent), m_conversations(conversations),
      m_refs(conversations.detachedClaudeSessions().get()) {
    // The roster is stored by the time the rebuild is announced.
    connect(&conversations, &DetachedConversations::rosterRebuilt, this,
            &DetachedConversationListModel::sync);
}

void DetachedConversationListModel::sync() {
    const QList<DetachedConversationRef>& next = m_conversations.detachedClaudeSessions().get();
    // After matching, row i holds the same conversation in both lists, which lets the loop compare
    // them by index. Inserted rows already carry the new data and are skipped.
    const QList<bool> inserted =
        matchRows(m_refs, next, [](const DetachedConversationRef& ref) { return ref.id(); });
    for (int i = 0; i < next.size(); ++i)
        if (!inserted[i])
            replaceRow(m_refs, i, next[i], detachedChangedRoles(m_refs[i].entry, next[i].entry));
}

int DetachedConversationListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, being a row itself, has no children.
    return parent.isValid() ? 0 : int(m_refs.size());
}

QVariant DetachedConversationListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DetachedConversationRef& ref = m_refs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ref.entry.title;
    case identityRole:
        return ref.id();
    case refRole:
        return QVariant::fromValue(ref);
    case agentKindRole:
        return QVariant::fromValue(ref.entry.agentKind);
    case subtitleRole:
        // A missing subtitle becomes an invalid variant, which keeps it distinct from an empty
        // text.
        return ref.entry.subtitle ? QVariant(*ref.entry.subtitle) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> DetachedConversationListModel::roleNames() const {
    // Starting from the base names keeps the standard ones, such as the name for the display role.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{identityRole, "identity"},
                  {refRole, "ref"},
                  {agentKindRole, "agentKind"},
                  {subtitleRole, "subtitle"}});
    return names;
}

} // namespace pelicarte
