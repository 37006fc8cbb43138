/*
 * Keeps a flat list of session cards in step with one workspace or computed group, changing rows
 * in place so that attached views keep their selection and scroll position. An input change
 * reaches sync() through the redraw object; sync() lists the sessions afresh, drops the rows that
 * went, then walks the new list placing and updating one row at a time. Rows are matched by
 * cardIdentity(), while duplicates in the listing are dropped by id().
 */
#include "PelicarteKit/waiting/OverviewCardModel.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"

#include <QSet>

namespace pelicarte {

// The leading 0 or 1 keeps the two alternatives apart even where their payloads would hash alike.
size_t qHash(const OverviewCardModel::Source& source, size_t seed) {
    if (const auto* id = std::get_if<QUuid>(&source.value))
        return qHashMulti(seed, 0, *id);
    return qHashMulti(seed, 1, int(std::get<PseudoWorkspaceKind>(source.value)));
}

// listed() reads m_source and m_groups, so both must be initialised before m_refs. The rows are
// filled here without signals, as no view can be attached yet.
OverviewCardModel::OverviewCardModel(Source source, Sources sources, QObject* parent)
    : QAbstractListModel(parent), m_source(std::move(source)), m_groups(sources.groups),
      m_refs(listed()), m_redraw(new NextTurnRedraw([this] { sync(); }, this)) {
    sources.followInputs(*m_redraw);
}

// The groups' references leave out deputies, hidden servers and sessions the viewer may not
// see; the waiting group is the dashboard's whole list, and the starred one priority-sorted.
QList<SessionRef> OverviewCardModel::listed() const {
    const QList<SessionRef> refs =
        std::holds_alternative<QUuid>(m_source.value)
            ? m_groups.sessionRefsInWorkspace(std::get<QUuid>(m_source.value))
            : m_groups.sessionRefs(std::get<PseudoWorkspaceKind>(m_source.value));
    // A session listed twice keeps its first position; the later mention is dropped.
    QList<SessionRef> once;
    QSet<QString> seen;
    for (const SessionRef& ref : refs)
        if (!seen.contains(ref.id())) {
            seen.insert(ref.id());
            once.append(ref);
        }
    return once;
}

// Removal has to come first: placeRow() only moves or inserts, so a row that is no longer listed
// would otherwise be pushed to the end and stay there.
void OverviewCardModel::sync() {
    const QList<SessionRef> next = listed();
    removeRowsNotIn(next);
    for (int i = 0; i < next.size(); ++i) {
        placeRow(i, next[i]);
        SessionRef& shown = m_refs[i];
        // A row that was just inserted already equals its reference and announces nothing; a moved
        // or kept one may still carry old details.
        if (shown == next[i])
            continue;
        QList<int> roles{refRole};
        if (shown.state != next[i].state)
            roles.append(stateRole);
        shown = next[i];
        Q_EMIT dataChanged(index(i), index(i), roles);
    }
    Q_EMIT synced();
}

void OverviewCardModel::removeRowsNotIn(const QList<SessionRef>& listed) {
    QSet<QString> wanted;
    for (const SessionRef& ref : listed)
        wanted.insert(ref.cardIdentity());
    // Walks from the end so that a removal does not shift rows still to be checked, and takes
    // neighbours out as one run. With rows A B C D and only A and D wanted, C starts a run that
    // grows back to B, rows 1 to 2 go in one step, and the walk resumes at A.
    for (int last = int(m_refs.size()) - 1; last >= 0; --last) {
        if (wanted.contains(m_refs[last].cardIdentity()))
            continue;
        int first = last;
        while (first > 0 && !wanted.contains(m_refs[first - 1].cardIdentity()))
            --first;
        beginRemoveRows({}, first, last);
        m_refs.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
}

// Expects rows 0 to i - 1 to be final already, so it searches only behind i. Turning A B C into C
// A B takes one move from 2 to 0, after which rows 1 and 2 match as they are.
void OverviewCardModel::placeRow(int i, const SessionRef& ref) {
    const QString identity = ref.cardIdentity();
    if (i < m_refs.size() && m_refs[i].cardIdentity() == identity)
        return;
    for (int from = i + 1; from < m_refs.size(); ++from) {
        if (m_refs[from].cardIdentity() != identity)
            continue;
        beginMoveRows({}, from, from, {}, i);
        m_refs.move(from, i);
        endMoveRows();
        return;
    }
    beginInsertRows({}, i, i);
    m_refs.insert(i, ref);
    endInsertRows();
}

int OverviewCardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_refs.size());
}

QVariant OverviewCardModel::data(const QModelIndex& index, int role) const {
    // Rejects an index of another model or one past the end, so the row lookup below stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SessionRef& ref = m_refs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ref.sessionName;
    case identityRole:
        return ref.cardIdentity();
    case refRole:
        return QVariant::fromValue(ref);
    case stateRole:
        // A session without a state yields an invalid QVariant rather than a default state.
        return ref.state ? QVariant::fromValue(*ref.state) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> OverviewCardModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{identityRole, "identity"}, {refRole, "ref"}, {stateRole, "state"}});
    return names;
}

} // namespace pelicarte
