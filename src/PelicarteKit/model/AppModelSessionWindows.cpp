// Session windows: pop-out counts, the saved open windows, the frontmost window and the restore.
#include "PelicarteKit/events/SessionNotificationCoordinator.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionWindows.h"

#include <algorithm>

namespace pelicarte {

namespace {

OpenSessionWindow windowRecord(const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName,
                               const std::optional<QString>& title = std::nullopt) {
    return {serverId, sessionName, socketName, title, std::nullopt, std::nullopt};
}

} // namespace

// ---- Pop-out counting ----

void AppModel::registerPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) {
    const SessionIdentity identity{serverId, sessionName, socketName};
    ++m_poppedOutRefCounts[identity];
    sessionWindows().poppedOutSessions.modify(
        [&](QSet<SessionIdentity>& set) { set.insert(identity); });
}

void AppModel::unregisterPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    const SessionIdentity identity{serverId, sessionName, socketName};
    const auto count = m_poppedOutRefCounts.find(identity);
    if (count == m_poppedOutRefCounts.end())
        return;
    if (*count >= 2) {
        --*count;
        return;
    }
    m_poppedOutRefCounts.erase(count);
    sessionWindows().poppedOutSessions.modify(
        [&](QSet<SessionIdentity>& set) { set.remove(identity); });
}

bool AppModel::isPoppedOut(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) const {
    return sessionWindows().poppedOutSessions.get().contains({serverId, sessionName, socketName});
}

// ---- The open windows ----

void AppModel::recordOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName,
                                       const std::optional<QString>& title) {
    const OpenSessionWindow record = windowRecord(serverId, sessionName, socketName, title);
    QList<OpenSessionWindow> windows = sessionWindows().openSessionWindows.get();
    const auto found =
        std::find_if(windows.begin(), windows.end(), [&](const OpenSessionWindow& window) {
            return window.identity() == record.identity();
        });
    if (found == windows.end())
        windows.append(record);
    else if (found->title == title)
        return;
    else
        *found = record;
    sessionWindows().openSessionWindows.set(std::move(windows));
    persistOpenSessionWindows();
}

// The saved copy carries the best-known conversation of each session; the list itself keeps its
// own values.
void AppModel::persistOpenSessionWindows() {
    if (!m_dependencies.openSessionWindowsStore)
        return;
    QList<OpenSessionWindow> enriched = sessionWindows().openSessionWindows.get();
    for (OpenSessionWindow& window : enriched) {
        if (const auto id =
                bestKnownConversationId(window.serverId, window.sessionName, window.socketName);
            id && !id->isEmpty())
            window.claudeConversationId = id;
        if (const auto ref =
                bestKnownProviderSessionRef(window.serverId, window.sessionName, window.socketName))
            window.providerSessionRef = ref;
    }
    try {
        m_dependencies.openSessionWindowsStore->saveAll(enriched);
    } catch (const std::exception&) {
        // Dropped: the next change saves the whole list again.
    }
}

void AppModel::beginTerminationAndPersistOpenWindows() {
    m_isTerminating = true;
    persistOpenSessionWindows();
    if (m_currentFrontmostMarker)
        saveFrontmostMarker(*m_currentFrontmostMarker);
}

void AppModel::forgetOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                       const std::optional<QString>& socketName) {
    // Windows closing during termination stay saved, so they reopen at the next launch.
    if (m_isTerminating)
        return;
    const QString identity = windowRecord(serverId, sessionName, socketName).identity();
    QList<OpenSessionWindow> windows = sessionWindows().openSessionWindows.get();
    if (windows.removeIf([&](const OpenSessionWindow& w) { return w.identity() == identity; }) >
        0) {
        sessionWindows().openSessionWindows.set(std::move(windows));
        persistOpenSessionWindows();
    }
    if (sessionWindows().sessionWindowExpandSignal.get().epochs.contains(identity))
        sessionWindows().sessionWindowExpandSignal.modify(
            [&](SessionWindowExpandSignal& signal) { signal.forget(identity); });
}

bool AppModel::hasOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const {
    const QString identity = windowRecord(serverId, sessionName, socketName).identity();
    const auto& windows = sessionWindows().openSessionWindows.get();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [&](const OpenSessionWindow& w) { return w.identity() == identity; });
}

// ---- The frontmost window ----

void AppModel::noteFrontmostWindow(const FrontmostWindowMarker& marker) {
    if (m_currentFrontmostMarker == marker)
        return;
    m_currentFrontmostMarker = marker;
    saveFrontmostMarker(marker);
    SessionNotificationCoordinator::shared().updateFocusedSessionIdentity(
        marker.kind() == FrontmostWindowMarker::Kind::session ? std::optional(marker.identity())
                                                              : std::nullopt);
}

void AppModel::saveFrontmostMarker(const FrontmostWindowMarker& marker) {
    if (!m_dependencies.frontmostWindowStore)
        return;
    try {
        m_dependencies.frontmostWindowStore->save(marker);
    } catch (const std::exception&) {
    }
}

// ---- Facts of the live sessions ----

QSet<ExistingSessionRef> AppModel::currentExistingSessionRefs() const {
    QSet<ExistingSessionRef> refs;
    const auto& lists = sessionDirectory().sessionsByServerId.get();
    for (auto list = lists.cbegin(); list != lists.cend(); ++list)
        for (const TmuxSession& session : list.value())
            refs.insert({list.key(), session.name, session.socketName});
    return refs;
}

QHash<ExistingSessionRef, QString> AppModel::currentLiveConversationIds() const {
    QHash<ExistingSessionRef, QString> ids;
    for (const ExistingSessionRef& ref : currentExistingSessionRefs())
        if (const auto id = bestKnownConversationId(ref.serverId, ref.sessionName, ref.socketName);
            id && !id->isEmpty())
            ids.insert(ref, *id);
    return ids;
}

QHash<ExistingSessionRef, ProviderSessionRef> AppModel::currentLiveProviderSessionRefs() const {
    QHash<ExistingSessionRef, ProviderSessionRef> refs;
    for (const ExistingSessionRef& ref : currentExistingSessionRefs())
        if (const auto provider =
                bestKnownProviderSessionRef(ref.serverId, ref.sessionName, ref.socketName);
            provider && provider->isUsable())
            refs.insert(ref, *provider);
    return refs;
}

// ---- Restore at launch ----

OpenSessionWindowRestore::LiveSessions AppModel::liveSessionsForRestore() const {
    return {currentExistingSessionRefs(), currentLiveConversationIds(),
            currentLiveProviderSessionRefs()};
}

QList<OpenSessionWindow> AppModel::sessionWindowsToRestore() const {
    return OpenSessionWindowRestore::windowsToReopen(sessionWindows().openSessionWindows.get(),
                                                     liveSessionsForRestore());
}

std::optional<QList<OpenSessionWindow>> AppModel::consumeSessionWindowsToRestore() {
    if (m_didRestoreSessionWindows)
        return QList<OpenSessionWindow>();
    OpenSessionWindowRestore::ReadinessInputs inputs;
    inputs.loaded = m_openSessionWindowsLoaded;
    inputs.persisted = sessionWindows().openSessionWindows.get();
    for (const Server& server : sessionDirectory().servers.get())
        inputs.configuredServerIds.insert(server.id);
    const auto& lists = sessionDirectory().sessionsByServerId.get();
    for (auto list = lists.cbegin(); list != lists.cend(); ++list)
        inputs.reportedServerIds.insert(list.key());
    inputs.live = liveSessionsForRestore();
    inputs.sweptServerIds = m_sweptServerIds;
    const OpenSessionWindowRestore::RestoreReadiness readiness =
        OpenSessionWindowRestore::restoreReadiness(inputs);
    if (!readiness)
        return std::nullopt;
    m_didRestoreSessionWindows = true;
    return handOutRestoredWindows(*readiness);
}

QList<OpenSessionWindow> AppModel::forceConsumeSessionWindowsToRestore() {
    if (m_didRestoreSessionWindows)
        return {};
    m_didRestoreSessionWindows = true;
    return handOutRestoredWindows(sessionWindowsToRestore());
}

QList<OpenSessionWindow> AppModel::handOutRestoredWindows(const QList<OpenSessionWindow>& windows) {
    migrateRenamedSessionViewModes(windows);
    for (const OpenSessionWindow& window : windows)
        m_sessionIdentitiesRestoringThisLaunch.insert(window.identity());
    return windows;
}

OpenSessionWindowRestore::RestorePlan
AppModel::planWindowRestore(const QList<OpenSessionWindow>& reopened) const {
    return OpenSessionWindowRestore::planRestore(reopened, m_loadedFrontmostMarker);
}

void AppModel::migrateRenamedSessionViewModes(const QList<OpenSessionWindow>& restored) {
    for (const auto& migration : OpenSessionWindowRestore::renamedViewModeMigrations(
             restored, sessionWindows().openSessionWindows.get())) {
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

} // namespace pelicarte
