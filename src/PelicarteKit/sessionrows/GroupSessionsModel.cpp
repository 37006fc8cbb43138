/*
 * Keeps the rows of one workspace or one computed group in step with the published session groups.
 * A change arrives in follow(), which decides whether it concerns this listing and gathers the
 * sampled keys in m_sampled; sync() then works the list out again, matches the rows by card
 * identity and replaces each with the roles that differ. The views read m_refs, the list as of the
 * last sync.
 */
#include "PelicarteKit/sessionrows/GroupSessionsModel.h"

#include "PelicarteKit/events/RowPlaceHold.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"

namespace pelicarte {

// The leading 0 or 1 mixes the kind of source into the hash, so a workspace id and a group number
// are hashed differently.
size_t qHash(const GroupSessionsModel::Source& source, size_t seed) {
    if (const auto* id = std::get_if<QUuid>(&source.value))
        return qHashMulti(seed, 0, *id);
    return qHashMulti(seed, 1, int(std::get<PseudoWorkspaceKind>(source.value)));
}

// listed() reads m_source and m_groups, so both must be declared ahead of m_refs.
GroupSessionsModel::GroupSessionsModel(Source source, Sources sources, QObject* parent)
    : KeyedListModel(parent), m_source(std::move(source)), m_groups(sources.groups),
      m_refs(listed()), m_listing(std::holds_alternative<QUuid>(m_source.value)
                                      ? SessionGroupChanges::Listing::workspaceSessions
                                      : SessionGroupChanges::Listing::groups) {
    sources.changes.subscribe(this, [this, facets = sources.sampledFacets](const auto& change) {
        follow(change, facets);
    });
}

// The change comes once per turn: the rows come in step with it at once.
void GroupSessionsModel::follow(const SessionGroupChanges::Change& change,
                                StatusSamplingReading::SampleChanges::Facets sampledFacets) {
    if (!sampledFacets) {
        if (change.touches(m_listing))
            sync();
        return;
    }
    // For a workspace, a sampled session it does not file is left out; if no key remains, only an
    // unsampled change leads to a sync.
    StatusSamplingReading::SampleChanges::collectKeys(
        change.sampled, sampledFacets, m_sampled,
        [this](const SessionStateKey& key) { return mayList(key); });
    if (!m_sampled.isEmpty() || change.touchesUnsampled(m_listing))
        sync();
}

// A workspace lists only what it files; a group may take in any session.
bool GroupSessionsModel::mayList(const SessionStateKey& key) const {
    const auto* const workspace = std::get_if<QUuid>(&m_source.value);
    return !workspace || m_groups.workspaceFiles(*workspace, key);
}

// The groups' references leave out deputies, hidden servers and sessions the viewer may not
// see; the waiting group is the dashboard's whole list, and the starred one priority-sorted.
QList<SessionRef> GroupSessionsModel::listed() const {
    return eachSessionOnce(
        std::holds_alternative<QUuid>(m_source.value)
            ? m_groups.sessionRefsInWorkspace(std::get<QUuid>(m_source.value))
            : m_groups.sessionRefs(std::get<PseudoWorkspaceKind>(m_source.value)));
}

// The hold is kept by address and asked in each sync(), so it must outlive that use.
void GroupSessionsModel::followPlaceHold(const RowPlaceHold& hold) {
    m_placeHold = &hold;
    connect(&hold, &RowPlaceHold::released, this, &GroupSessionsModel::sync);
}

void GroupSessionsModel::sync() {
    const auto identity = [](const SessionRef& ref) { return ref.cardIdentity(); };
    const QList<SessionRef> next =
        m_placeHold && m_placeHold->held() ? keptInPlace(m_refs, listed(), identity) : listed();
    // This has to come first: the loop below compares m_refs and next at the same index.
    matchRows(m_refs, next, identity);
    for (int i = 0; i < next.size(); ++i) {
        const SessionRef& shown = m_refs[i];
        QList<int> roles;
        if (shown != next[i])
            roles.append(refRole);
        if (shown.state != next[i].state)
            roles.append(stateRole);
        // A new sample is announced even when the reference itself is unchanged.
        if (m_sampled.contains({shown.serverId, shown.sessionName, shown.socketName}))
            roles.append(sampleRole);
        replaceRow(m_refs, i, next[i], roles);
    }
    // Cleared only after the loop has read it, else the next sync would announce the same samples
    // again.
    m_sampled.clear();
    Q_EMIT synced();
}

int GroupSessionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_refs.size());
}

QVariant GroupSessionsModel::data(const QModelIndex& index, int role) const {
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
        return ref.state ? QVariant::fromValue(*ref.state) : QVariant();
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupSessionsModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // sampleRole only signals a change: data() has no case for it and returns an empty value.
    names.insert({{identityRole, "identity"},
                  {refRole, "ref"},
                  {stateRole, "state"},
                  {sampleRole, "sample"}});
    return names;
}

} // namespace pelicarte
