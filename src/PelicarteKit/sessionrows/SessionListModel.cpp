/*
 * Keeps one row per live session of a server in step with what the sources publish, and leaves
 * alone the rows that nothing touched. A notice does no work itself: it raises the due level or
 * adds a changed key and schedules a single sync for the next turn of the event loop. The sync
 * takes both marks, tries to refresh just the sampled rows, and otherwise matches the rows to the
 * listing by session id. Entries are built whole by entryFor, and comparing the old entry with the
 * new one decides which roles a view hears about.
 */
#include "PelicarteKit/sessionrows/SessionListModel.h"

#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QTimer>

namespace pelicarte {

namespace {

constexpr qsizetype sessionListHeadlineLength = 140;

// An empty optional becomes an invalid QVariant, which a view can tell from a real value.
template <typename T> QVariant optionalValue(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Two entries with equal fields give an empty list. The identity role is left out because rows are
// matched by session id, so a refreshed row keeps it. A field added to Entry needs a line here, or
// its change goes unreported.
QList<int> changedRoles(const SessionListModel::Entry& was, const SessionListModel::Entry& is) {
    using Model = SessionListModel;
    QList<int> roles;
    const auto note = [&roles](bool changed, int role) {
        if (changed)
            roles.append(role);
    };
    note(was.displayLabel != is.displayLabel, Qt::DisplayRole);
    note(was.session != is.session, Model::sessionRole);
    note(was.status != is.status, Model::statusRole);
    note(was.staleSince != is.staleSince, Model::staleSinceRole);
    note(was.peekRawText != is.peekRawText, Model::peekTextRole);
    note(was.agentKind != is.agentKind, Model::agentKindRole);
    note(was.lastOutputLine != is.lastOutputLine, Model::lastOutputLineRole);
    return roles;
}

} // namespace

// Sources holds references, so the features must outlive the model.
SessionListModel::SessionListModel(const QUuid& serverId, Sources sources, QObject* parent)
    : KeyedListModel(parent), m_serverId(serverId), m_sources(sources) {
    followSources();
    // Filled without row signals, since no view can be attached during construction.
    for (const TmuxSession& session : liveSessions())
        m_entries.append(entryFor(session, nullptr));
    // The first values the subscriptions delivered are in the rows already.
    m_due = Due::nothing;
}

// A publication announces before it stores: the sync reads the features on the next turn.
void SessionListModel::followSources() {
    // The lambda is generic because the publications carry different types; the value itself is
    // ignored and read again in the sync.
    const auto everything = [this](const auto&) { scheduleSync(Due::everything); };
    m_sources.savedServers.servers().subscribe(this, everything);
    // A new listing need not touch a row whose session compares equal, hence the lower level.
    m_sources.directory.sessionsByServerId().subscribe(
        this, [this](const auto&) { scheduleSync(Due::listing); });
    m_sources.directory.sessionLabelsByServerId().subscribe(this, everything);
    m_sources.staleSnapshots.staleSnapshotSince().subscribe(this, everything);
    m_sources.workspaces.workspaces().subscribe(this, everything);
    m_sources.workspaces.activeWorkspaceId().subscribe(this, everything);
    m_sources.titles.liveSessionTitles().subscribe(this, everything);
    m_sources.titles.restoredSessionTitles().subscribe(this, everything);
    followSampling();
}

void SessionListModel::followSampling() {
    m_sources.statusSampling.sampleChanges().subscribe(
        this, [this](const StatusSamplingReading::SampleChanges::Changes& changes) {
            for (auto change = changes.cbegin(); change != changes.cend(); ++change)
                noteSessionChanged(change.key());
        });
}

void SessionListModel::noteSessionChanged(const SessionStateKey& key) {
    // Samples arrive for every server's sessions, and those of other servers cannot change a row
    // here.
    if (key.serverId != m_serverId)
        return;
    m_changedKeys.insert(key);
    // The key itself carries the work, so the due level stays as it is and only a sync is asked
    // for.
    scheduleSync(Due::nothing);
}

void SessionListModel::scheduleSync(Due due) {
    // Relies on the order in which Due declares its values: listing followed by everything gives
    // everything, and a later listing in the same turn does not lower it again.
    m_due = std::max(m_due, due);
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync runs, so a notice raised during it schedules another one.
        m_syncScheduled = false;
        sync();
    });
}

void SessionListModel::sync() {
    // Both marks are taken at the start; whatever is noted while the rows are being updated
    // belongs to the next sync.
    const Due due = std::exchange(m_due, Due::nothing);
    const QSet<SessionStateKey> changedKeys = std::exchange(m_changedKeys, {});
    // With nothing due and no keys this returns at once without touching a row, as after the
    // constructor has reset the due level.
    if (due == Due::nothing && refreshSampledRows(changedKeys))
        return;
    // By name: a label reads the session's samples under every spelling of its socket.
    QSet<QString> changedNames;
    for (const SessionStateKey& key : changedKeys)
        changedNames.insert(key.sessionName);
    const QList<TmuxSession> live = liveSessions();
    QStringList ids;
    for (const TmuxSession& session : live)
        ids.append(session.id());
    // From here on row i shows live[i], which the loop below depends on. The flags tell which rows
    // were built just now and so need no refresh.
    const QList<bool> inserted = matchRows(
        m_entries, ids, [](const Entry& entry) { return entry.session.id(); },
        [this, &live](int i) { return entryFor(live[i], nullptr); });
    // With listing due and a sample for the name "api", each kept row called "api" is worked out
    // in full, while the others are rebuilt only if their listed session differs.
    for (int i = 0; i < live.size(); ++i)
        if (!inserted[i])
            refreshRow(i, live[i], changedNames.contains(live[i].name) ? Due::everything : due);
}

bool SessionListModel::refreshSampledRows(const QSet<SessionStateKey>& keys) {
    QSet<QString> names;
    for (const SessionStateKey& key : keys) {
        // An ended session has to leave the list, which a refresh in place cannot do.
        if (isEnded(key))
            return false;
        names.insert(key.sessionName);
    }
    // Starts with all the keys and drops those that a row shows. One left over may belong to a
    // session that has come back from the ended ones, so the full sync has to decide.
    QSet<SessionStateKey> rowless = keys;
    for (const Entry& entry : std::as_const(m_entries))
        rowless.remove({m_serverId, entry.session.name, entry.session.socketName});
    if (!rowless.isEmpty())
        return false;
    for (int i = 0; i < m_entries.size(); ++i)
        if (names.contains(m_entries[i].session.name))
            refreshRow(i, m_entries[i].session, Due::everything);
    return true;
}

bool SessionListModel::showsRow(const SessionStateKey& key) const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&key](const Entry& entry) {
        return entry.session.name == key.sessionName && entry.session.socketName == key.socketName;
    });
}

void SessionListModel::refreshRow(int i, const TmuxSession& session, Due due) {
    const Entry& shown = m_entries[i];
    // At the listing level an equal session is enough to skip the row, which saves reading its
    // labels and samples again.
    if (due == Due::nothing || (due == Due::listing && shown.session == session))
        return;
    Entry next = entryFor(session, &shown);
    // Worked out before the replacement, because shown refers to the row that is about to change
    // and next is moved from there.
    const QList<int> roles = changedRoles(shown, next);
    replaceRow(m_entries, i, std::move(next), roles);
}

QList<TmuxSession> SessionListModel::workspaceSessions() const {
    const QList<TmuxSession> visible = m_sources.labels.visibleSessions(m_serverId);
    const std::optional<QUuid> active = m_sources.workspaces.activeWorkspaceId().get();
    if (!active)
        return visible;
    for (const Workspace& workspace : m_sources.workspaces.workspaces().get()) {
        if (workspace.id != *active)
            continue;
        // Sessions are compared by name and socket together, so an item without a socket matches
        // only a session without one.
        QList<std::pair<QString, std::optional<QString>>> held;
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == m_serverId)
                held.append({item.tmuxSessionName, item.socketName});
        // Walking the visible sessions keeps the listing's order and drops items that have no
        // visible session.
        QList<TmuxSession> shown;
        for (const TmuxSession& session : visible)
            if (held.contains(std::pair(session.name, session.socketName)))
                shown.append(session);
        return shown;
    }
    // Reached when the active id names no workspace in the list; everything visible is shown, as
    // with no active workspace.
    return visible;
}

bool SessionListModel::isEnded(const TmuxSession& session) const {
    return isEnded({m_serverId, session.name, session.socketName});
}

bool SessionListModel::isEnded(const SessionStateKey& key) const {
    // A session without a sample counts as busy and therefore as live.
    return m_sources.statusSampling.sessionStates().get().value(key, AwaitingState::agentBusy) ==
           AwaitingState::shellAfterAgent;
}

QList<TmuxSession> SessionListModel::liveSessions() const {
    // A server that is no longer saved has no live sessions, so the next full sync removes its
    // rows.
    if (!m_sources.savedServers.savedServer(m_serverId))
        return {};
    QList<TmuxSession> live = workspaceSessions();
    live.removeIf([this](const TmuxSession& session) { return isEnded(session); });
    return live;
}

SessionListModel::Entry SessionListModel::entryFor(const TmuxSession& session,
                                                   const Entry* shown) const {
    Entry entry;
    entry.session = session;
    entry.displayLabel = m_sources.labels.displayLabel(session, m_serverId);
    const SessionStateKey key{m_serverId, session.name, session.socketName};
    const auto& states = m_sources.statusSampling.sessionStates().get();
    // Without a sample the status stays empty, although isEnded treats the same session as busy.
    if (const auto state = states.constFind(key); state != states.cend())
        entry.status = *state;
    const auto& stale = m_sources.staleSnapshots.staleSnapshotSince().get();
    if (const auto since = stale.constFind(m_serverId); since != stale.cend())
        entry.staleSince = *since;
    entry.peekRawText = m_sources.statusSampling.scrollbackText(key);
    // The agent and the headline follow from the command and the tail alone: a row whose two
    // are unchanged keeps them rather than reading its tail again.
    if (shown && shown->session.currentCommand == session.currentCommand &&
        shown->peekRawText == entry.peekRawText) {
        entry.agentKind = shown->agentKind;
        entry.lastOutputLine = shown->lastOutputLine;
        return entry;
    }
    // The agent is identified from text without escape sequences. With no capture the tail is
    // empty and the command has to suffice.
    const QString plainTail =
        entry.peekRawText ? SessionStatus::stripANSI(*entry.peekRawText) : QString();
    entry.agentKind = AgentProfile::identify(session.currentCommand, std::nullopt, plainTail).kind;
    if (entry.peekRawText)
        entry.lastOutputLine =
            SessionStatus::activityHeadline(*entry.peekRawText, sessionListHeadlineLength);
    return entry;
}

int SessionListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant SessionListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return entry.displayLabel;
    case identityRole:
        return entry.session.id();
    case sessionRole:
        return QVariant::fromValue(entry.session);
    case statusRole:
        return optionalValue(entry.status);
    case staleSinceRole:
        return optionalValue(entry.staleSince);
    case peekTextRole:
        return optionalValue(entry.peekRawText);
    case agentKindRole:
        return QVariant::fromValue(entry.agentKind);
    case lastOutputLineRole:
        return optionalValue(entry.lastOutputLine);
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(QHash<int, QByteArray>{{identityRole, "identity"},
                                        {sessionRole, "session"},
                                        {statusRole, "status"},
                                        {staleSinceRole, "staleSince"},
                                        {peekTextRole, "peekText"},
                                        {agentKindRole, "agentKind"},
                                        {lastOutputLineRole, "lastOutputLine"}});
    return names;
}

} // namespace pelicarte
