#include "PelicarteKit/viewing/SessionViewing.h"

#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/preferences/SessionViewModes.h"
#include "PelicarteKit/sampling/StatusSamplingAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/presentation/OpenSessionWindowRestore.h"
#include "PelicarteCore/presentation/SessionViewModePruning.h"

namespace pelicarte {

namespace {

// The socket as given: an absent socket and "default" are different intents.
QString cleanRepaintKey(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) {
    return json::uuidText(serverId) + QLatin1Char('|') + socketName.value_or(QString()) +
           QLatin1Char('|') + sessionName;
}

} // namespace

SessionViewing::SessionViewing(Sources sources) : m_sources(std::move(sources)) {
    m_samplesPruned = QObject::connect(
        &m_sources.statusSampling, &StatusSamplingReading::samplesPruned, &m_sources.statusSampling,
        [this](const QUuid& serverId, const QSet<QString>& liveIdentities) {
            pruneSessionViewModes(serverId, liveIdentities, restorableIdentities(serverId));
        });
    m_restoringWindows = QObject::connect(
        &m_sources.sessionWindows, &SessionWindowsReading::restoringWindows,
        &m_sources.sessionWindows, [this](const QList<OpenSessionWindow>& restored) {
            migrateRenamedSessionViewModes(restored);
        });
}

// The sampling and the windows outlive the viewing: their announcements stop reaching it here.
SessionViewing::~SessionViewing() {
    QObject::disconnect(m_samplesPruned);
    QObject::disconnect(m_restoringWindows);
}

// ---- The session on screen and clean repaints ----

void SessionViewing::markCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) {
    m_sources.sessionWindowsAsking.noteCurrentlyViewing(serverId, sessionName, socketName);
    const QList<Workspace> holding =
        m_sources.workspaceList.workspacesContainingSession(sessionName, serverId, socketName);
    if (!holding.isEmpty()) {
        m_sources.workspaceListAsking.setActiveWorkspace(holding.first().id);
        return;
    }
    m_sources.creation.fileNewSession(serverId, sessionName, socketName, std::nullopt);
}

void SessionViewing::clearCurrentlyViewing() {
    m_sources.sessionWindowsAsking.clearCurrentlyViewing();
}

void SessionViewing::requestCleanRepaint(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    m_pendingCleanRepaintKeys.insert(cleanRepaintKey(serverId, sessionName, socketName));
}

bool SessionViewing::consumeCleanRepaintIntent(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) {
    return m_pendingCleanRepaintKeys.remove(cleanRepaintKey(serverId, sessionName, socketName));
}

// ---- Active terminal ----

void SessionViewing::registerActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            std::function<void(const QByteArray&)> send) {
    m_activeTerminal = ActiveTerminal{{serverId, sessionName, socketName}, std::move(send)};
}

void SessionViewing::clearActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    if (activeTerminal() == SessionStateKey{serverId, sessionName, socketName})
        m_activeTerminal.reset();
}

std::optional<SessionStateKey> SessionViewing::activeTerminal() const {
    if (!m_activeTerminal)
        return std::nullopt;
    return m_activeTerminal->key;
}

bool SessionViewing::typeIntoActiveTerminal(const QByteArray& bytes) {
    if (!m_activeTerminal || !m_activeTerminal->send)
        return false;
    m_activeTerminal->send(bytes);
    return true;
}

// ---- Reading view ----

bool SessionViewing::isHidingToolActivity(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) const {
    return m_sources.statusSampling.sessionsHidingToolActivity().get().contains(
        SessionStateKey{serverId, sessionName, socketName});
}

void SessionViewing::toggleHideToolActivity(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    const QString identity = StarredSession::rowId(serverId, socketName, sessionName);
    if (isHidingToolActivity(serverId, sessionName, socketName)) {
        m_sources.statusSamplingAsking.setHidingToolActivity(key, false);
        recordSessionViewMode(identity, SessionViewMode::terminal);
        Q_EMIT readingViewLeft(key);
        return;
    }
    m_sources.statusSamplingAsking.setHidingToolActivity(key, true);
    recordSessionViewMode(identity, SessionViewMode::reading);
    Q_EMIT readingViewShown(key);
}

// ---- Typing and replies ----

void SessionViewing::noteUserTyped(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) {
    m_sources.favorites.noteRecentlyUsed(serverId, sessionName, socketName, m_sources.clock.now());
}

void SessionViewing::noteReplyComposing(const QString& paneIdentity, bool hasText) {
    m_sources.sessionWindowsAsking.noteComposingReply(paneIdentity, hasText);
}

bool SessionViewing::isComposingReply(const QString& paneIdentity) const {
    return m_sources.sessionWindows.sessionsComposingReply().get().contains(paneIdentity);
}

// ---- Remembered view modes ----

void SessionViewing::loadStoredViewModes() {
    if (!m_sources.storageNotices.storageIsEphemeral())
        m_persistedSessionViewModes = SessionViewModes::load(m_sources.standardDefaults);
}

void SessionViewing::recordSessionViewMode(const QString& identity, SessionViewMode mode) {
    const auto current = m_persistedSessionViewModes.constFind(identity);
    if (current != m_persistedSessionViewModes.cend() && *current == mode)
        return;
    m_persistedSessionViewModes.insert(identity, mode);
    persistSessionViewModes();
}

void SessionViewing::removeSessionViewMode(const QString& identity) {
    if (m_persistedSessionViewModes.remove(identity) > 0)
        persistSessionViewModes();
}

void SessionViewing::migrateRenamedSessionViewModes(const QList<OpenSessionWindow>& restored) {
    for (const auto& migration : OpenSessionWindowRestore::renamedViewModeMigrations(
             restored, m_sources.sessionWindows.openSessionWindows().get())) {
        if (m_persistedSessionViewModes.contains(migration.newIdentity))
            continue;
        const auto old = m_persistedSessionViewModes.constFind(migration.oldIdentity);
        if (old == m_persistedSessionViewModes.cend())
            continue;
        const SessionViewMode mode = *old;
        recordSessionViewMode(migration.newIdentity, mode);
        removeSessionViewMode(migration.oldIdentity);
    }
}

QSet<QString> SessionViewing::restorableIdentities(const QUuid& serverId) const {
    QSet<QString> identities;
    for (const OpenSessionWindow& window : m_sources.sessionWindows.openSessionWindows().get())
        if (window.serverId == serverId)
            identities.insert(window.identity());
    return identities;
}

void SessionViewing::pruneSessionViewModes(const QUuid& serverId,
                                           const QSet<QString>& liveIdentities,
                                           const QSet<QString>& restorableIdentities) {
    const auto persisted = m_persistedSessionViewModes.keys();
    const QSet<QString> pruned = SessionViewModePruning::identitiesToPrune(
        {QSet<QString>(persisted.cbegin(), persisted.cend()),
         json::uuidText(serverId) + QLatin1Char('|'), liveIdentities, restorableIdentities});
    if (pruned.isEmpty())
        return;
    for (const QString& identity : pruned)
        m_persistedSessionViewModes.remove(identity);
    persistSessionViewModes();
}

void SessionViewing::persistSessionViewModes() {
    if (m_sources.storageNotices.storageIsEphemeral())
        return;
    SessionViewModes::save(m_sources.standardDefaultsAsking, m_persistedSessionViewModes);
}

} // namespace pelicarte
