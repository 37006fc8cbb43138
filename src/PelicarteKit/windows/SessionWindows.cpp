// Session windows: pop-out counts, the saved open windows, the frontmost window and the restore.
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/curation/CuratedLists.h"
#include "PelicarteKit/desktop/SessionNotificationCoordinator.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/windows/BestKnownConversations.h"

#include "PelicarteCore/persistence/FrontmostWindowStoring.h"

#include <algorithm>

namespace pelicarte {

namespace session_windows {

// Leaves the last two fields, the conversation and the provider session, empty; they are looked up
// when the list is saved. Callers that need only the identity leave out the title.
OpenSessionWindow windowRecord(const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName,
                               const std::optional<QString>& title = std::nullopt) {
    return {serverId, sessionName, socketName, title, std::nullopt, std::nullopt};
}

} // namespace session_windows

using session_windows::windowRecord;

SessionWindows::SessionWindows(Sources sources) : m_sources(std::move(sources)) {}

// ---- Pop-out counting ----

void SessionWindows::registerPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName) {
    // Several windows may show the same session, so the count decides when it leaves the published
    // set. With two windows the count goes 1, 2; the first to close brings it back to 1 and the
    // session stays, the second removes it.
    const SessionIdentity identity{serverId, sessionName, socketName};
    // A missing entry starts at 0, so the first window makes it 1.
    ++m_poppedOutRefCounts[identity];
    m_poppedOutSessions.modify([&](QSet<SessionIdentity>& set) { set.insert(identity); });
}

void SessionWindows::unregisterPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) {
    const SessionIdentity identity{serverId, sessionName, socketName};
    const auto count = m_poppedOutRefCounts.find(identity);
    // A close without a matching registration is ignored, so a stored count never falls below 1.
    if (count == m_poppedOutRefCounts.end())
        return;
    if (*count >= 2) {
        --*count;
        return;
    }
    // The last window takes the entry away, not down to 0, so the counts and the set hold the same
    // sessions.
    m_poppedOutRefCounts.erase(count);
    m_poppedOutSessions.modify([&](QSet<SessionIdentity>& set) { set.remove(identity); });
}

bool SessionWindows::isPoppedOut(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) const {
    return m_poppedOutSessions.get().contains({serverId, sessionName, socketName});
}

// ---- The open windows ----

void SessionWindows::recordOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName,
                                             const std::optional<QString>& title) {
    // One record is kept per identity. A new identity is appended, a changed title replaces the
    // record in its place, and the same title changes and saves nothing.
    const OpenSessionWindow record = windowRecord(serverId, sessionName, socketName, title);
    QList<OpenSessionWindow> windows = m_openSessionWindows.get();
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
    // Set before saving, because persistOpenSessionWindows() reads the list from here and not from
    // the local copy.
    m_openSessionWindows.set(std::move(windows));
    persistOpenSessionWindows();
}

// The saved copy carries the best-known conversation of each session; the list itself keeps its
// own values.
void SessionWindows::persistOpenSessionWindows() {
    // Without a store the list still works, but in memory only.
    if (!m_sources.openWindowsStore)
        return;
    // A copy, so the looked-up values go to the store without changing the published list.
    QList<OpenSessionWindow> enriched = m_openSessionWindows.get();
    for (OpenSessionWindow& window : enriched) {
        // An absent or empty id leaves the window's own value alone, so a conversation loaded from
        // the store survives a save made before a better one is known.
        if (const auto id = m_sources.conversations.bestKnownConversationId(
                window.serverId, window.sessionName, window.socketName);
            id && !id->isEmpty())
            window.claudeConversationId = id;
        if (const auto ref = m_sources.conversations.bestKnownProviderSessionRef(
                window.serverId, window.sessionName, window.socketName))
            window.providerSessionRef = ref;
    }
    try {
        m_sources.openWindowsStore->saveAll(enriched);
    } catch (const std::exception&) {
        // Dropped: the next change saves the whole list again.
    }
}

// Sets the flag before saving, so windows that close from here on no longer leave the list. The
// frontmost marker is written again only if one was noted in this run.
void SessionWindows::beginTerminationAndPersistOpenWindows() {
    m_isTerminating = true;
    persistOpenSessionWindows();
    if (m_currentFrontmostMarker)
        saveFrontmostMarker(*m_currentFrontmostMarker);
}

void SessionWindows::forgetOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName) {
    // Windows closing during termination stay saved, so they reopen at the next launch.
    if (m_isTerminating)
        return;
    // The record is built only for its identity, so the title plays no part in the match.
    const QString identity = windowRecord(serverId, sessionName, socketName).identity();
    QList<OpenSessionWindow> windows = m_openSessionWindows.get();
    // Publishes and saves only if something was removed; forgetting an unknown window costs no
    // write.
    if (windows.removeIf([&](const OpenSessionWindow& w) { return w.identity() == identity; }) >
        0) {
        m_openSessionWindows.set(std::move(windows));
        persistOpenSessionWindows();
    }
    // Checked apart from the list, since an expand request can exist for a window that was never
    // recorded. Asking contains() first avoids modifying the signal for nothing.
    if (m_sessionWindowExpandSignal.get().epochs.contains(identity))
        m_sessionWindowExpandSignal.modify(
            [&](SessionWindowExpandSignal& signal) { signal.forget(identity); });
}

bool SessionWindows::hasOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) const {
    const QString identity = windowRecord(serverId, sessionName, socketName).identity();
    const auto& windows = m_openSessionWindows.get();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [&](const OpenSessionWindow& w) { return w.identity() == identity; });
}

// ---- The frontmost window ----

void SessionWindows::loadStored() {
    // If nothing comes back, the list keeps what it had.
    if (auto list = curatedlists::storedOrEmpty(m_sources.openWindowsStore))
        m_openSessionWindows.set(std::move(*list));
    // Set even when no list came back, and before the early return below, since the restore passes
    // this flag on as its sign that loading is over.
    m_openSessionWindowsLoaded = true;
    if (!m_sources.frontmostStore)
        return;
    try {
        m_loadedFrontmostMarker = m_sources.frontmostStore->load();
    } catch (const std::exception&) {
        // A marker that cannot be read counts as none, and the restore goes on without it.
        m_loadedFrontmostMarker.reset();
    }
}

void SessionWindows::noteFrontmostWindow(const FrontmostWindowMarker& marker) {
    // The current marker is empty at first, so the first window noted always passes. Later repeats
    // neither save nor touch the focused session.
    if (m_currentFrontmostMarker == marker)
        return;
    // Kept apart from the loaded marker, so windows coming to the front during this launch do not
    // change the one the restore plans with.
    m_currentFrontmostMarker = marker;
    saveFrontmostMarker(marker);
    // Any kind other than a session passes nullopt, which clears the focused session when another
    // sort of window comes to the front.
    SessionNotificationCoordinator::shared().updateFocusedSessionIdentity(
        marker.kind() == FrontmostWindowMarker::Kind::session ? std::optional(marker.identity())
                                                              : std::nullopt);
}

void SessionWindows::saveFrontmostMarker(const FrontmostWindowMarker& marker) {
    if (!m_sources.frontmostStore)
        return;
    // A failed save is dropped. The marker stays in memory, and
    // beginTerminationAndPersistOpenWindows() tries once more.
    try {
        m_sources.frontmostStore->save(marker);
    } catch (const std::exception&) {
    }
}

// ---- Requests between windows ----

void SessionWindows::requestOpenSessionWindow(const SessionWindowKey& key) {
    // Two separate signals: one asks for the window to be opened, the other for it to be expanded.
    // Each can also be sent alone through its own method.
    publishSessionWindowOpenRequest(key);
    requestExpandSessionWindow(key);
}

void SessionWindows::publishSessionWindowOpenRequest(const SessionWindowKey& key) {
    // Holds a single request, so a newer one replaces one not yet handled.
    m_sessionWindowOpenRequest.set(SessionWindowOpenRequest::forKey(key));
}

void SessionWindows::requestExpandSessionWindow(const SessionWindowKey& key) {
    // Stored under key.id() but dropped by forgetOpenSessionWindow() under the record's
    // identity(), so both must give the same text for the same window.
    m_sessionWindowExpandSignal.modify(
        [&](SessionWindowExpandSignal& signal) { signal.request(key.id()); });
}

void SessionWindows::clearSessionWindowOpenRequest() {
    m_sessionWindowOpenRequest.set(std::nullopt);
}

void SessionWindows::clearHandledSessionWindowOpenRequest(const SessionWindowOpenRequest& handled) {
    // Clears only the request that was handled. If B arrives while A is being handled, the values
    // differ and B stays for its own turn.
    if (m_sessionWindowOpenRequest.get() == handled)
        m_sessionWindowOpenRequest.set(std::nullopt);
}

void SessionWindows::handSessionToSidebar(const SessionNavigationTarget& target) {
    m_pendingSidebarSession.set(target);
}

// Reads and empties in one call, so a target is handed over once: a second call returns nullopt
// until handSessionToSidebar() sets another.
std::optional<SessionNavigationTarget> SessionWindows::takeSessionHandedToSidebar() {
    std::optional<SessionNavigationTarget> target = m_pendingSidebarSession.get();
    if (target)
        m_pendingSidebarSession.set(std::nullopt);
    return target;
}

// ---- The session on screen, reply boxes and the focus order ----

void SessionWindows::noteCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) {
    // Three values set one after the other, not in a single step, so they belong together only
    // after the last.
    m_currentlyViewingServerId.set(serverId);
    m_currentlyViewingSessionName.set(sessionName);
    m_currentlyViewingSocketName.set(socketName);
}

void SessionWindows::clearCurrentlyViewing() {
    m_currentlyViewingServerId.set(std::nullopt);
    m_currentlyViewingSessionName.set(std::nullopt);
    m_currentlyViewingSocketName.set(std::nullopt);
}

void SessionWindows::noteComposingReply(const QString& paneIdentity, bool composing) {
    setMembership(m_sessionsComposingReply, paneIdentity, composing);
}

void SessionWindows::noteFocusOrder(const QList<SessionRef>& order) {
    m_lastComputedFocusOrder.set(order);
}

// ---- Facts of the live sessions ----

QSet<ExistingSessionRef> SessionWindows::currentExistingSessionRefs() const {
    QSet<ExistingSessionRef> refs;
    const auto& lists = m_sources.directory.sessionsByServerId().get();
    // A server whose list is empty adds nothing here, though consumeSessionWindowsToRestore()
    // still counts it as reported.
    for (auto list = lists.cbegin(); list != lists.cend(); ++list)
        for (const TmuxSession& session : list.value())
            refs.insert({list.key(), session.name, session.socketName});
    return refs;
}

// Holds only sessions with a known, non-empty id, so a missing key means that no conversation is
// known, not that the session is gone.
QHash<ExistingSessionRef, QString> SessionWindows::currentLiveConversationIds() const {
    QHash<ExistingSessionRef, QString> ids;
    for (const ExistingSessionRef& ref : currentExistingSessionRefs())
        if (const auto id = m_sources.conversations.bestKnownConversationId(
                ref.serverId, ref.sessionName, ref.socketName);
            id && !id->isEmpty())
            ids.insert(ref, *id);
    return ids;
}

QHash<ExistingSessionRef, ProviderSessionRef>
SessionWindows::currentLiveProviderSessionRefs() const {
    QHash<ExistingSessionRef, ProviderSessionRef> refs;
    for (const ExistingSessionRef& ref : currentExistingSessionRefs())
        if (const auto provider = m_sources.conversations.bestKnownProviderSessionRef(
                ref.serverId, ref.sessionName, ref.socketName);
            provider && provider->isUsable())
            refs.insert(ref, *provider);
    return refs;
}

// ---- Restore at launch ----

OpenSessionWindowRestore::LiveSessions SessionWindows::liveSessionsForRestore() const {
    return {currentExistingSessionRefs(), currentLiveConversationIds(),
            currentLiveProviderSessionRefs()};
}

// Only computes the list: it neither marks the restore as done nor checks that the servers have
// reported, so it can be called repeatedly.
QList<OpenSessionWindow> SessionWindows::sessionWindowsToRestore() const {
    return OpenSessionWindowRestore::windowsToReopen(m_openSessionWindows.get(),
                                                     liveSessionsForRestore());
}

// Hands out the windows to reopen once per launch. Nullopt means not ready yet, so ask again
// later; an empty list means there is nothing to reopen or that it was handed out before.
std::optional<QList<OpenSessionWindow>>
SessionWindows::consumeSessionWindowsToRestore(const QSet<QUuid>& sweptServerIds) {
    if (m_didRestoreSessionWindows)
        return QList<OpenSessionWindow>();
    OpenSessionWindowRestore::ReadinessInputs inputs;
    inputs.loaded = m_openSessionWindowsLoaded;
    inputs.persisted = m_openSessionWindows.get();
    for (const Server& server : m_sources.savedServers.servers().get())
        inputs.configuredServerIds.insert(server.id);
    const auto& lists = m_sources.directory.sessionsByServerId().get();
    // The key alone counts, so a server that reported no sessions is still a server that answered.
    for (auto list = lists.cbegin(); list != lists.cend(); ++list)
        inputs.reportedServerIds.insert(list.key());
    inputs.live = liveSessionsForRestore();
    inputs.sweptServerIds = sweptServerIds;
    const OpenSessionWindowRestore::RestoreReadiness readiness =
        OpenSessionWindowRestore::restoreReadiness(inputs);
    if (!readiness)
        return std::nullopt;
    // Set only once ready, so earlier calls do not use up the one restore, and before the signal
    // goes out, so a slot that asks again gets an empty list.
    m_didRestoreSessionWindows = true;
    return handOutRestoredWindows(*readiness);
}

// Skips the readiness check and takes whatever matches the sessions known now. It shares the flag
// with the waiting variant, so whichever succeeds first is the only one to hand out windows.
QList<OpenSessionWindow> SessionWindows::forceConsumeSessionWindowsToRestore() {
    if (m_didRestoreSessionWindows)
        return {};
    m_didRestoreSessionWindows = true;
    return handOutRestoredWindows(sessionWindowsToRestore());
}

QList<OpenSessionWindow>
SessionWindows::handOutRestoredWindows(const QList<OpenSessionWindow>& windows) {
    // Identities are recorded before the signal, so its receivers already find them marked as
    // restoring.
    for (const OpenSessionWindow& window : windows)
        m_sessionIdentitiesRestoringThisLaunch.insert(window.identity());
    Q_EMIT restoringWindows(windows);
    return windows;
}

// Marks all saved windows as restoring without handing them out: no signal is sent and the restore
// can still be consumed.
void SessionWindows::noteSavedWindowsRestoring() {
    for (const OpenSessionWindow& window : m_openSessionWindows.get())
        m_sessionIdentitiesRestoringThisLaunch.insert(window.identity());
}

OpenSessionWindowRestore::RestorePlan
SessionWindows::planWindowRestore(const QList<OpenSessionWindow>& reopened) const {
    // Uses the marker read by loadStored(), not the current one, which may already name a window
    // opened in this launch.
    return OpenSessionWindowRestore::planRestore(reopened, m_loadedFrontmostMarker);
}

} // namespace pelicarte
