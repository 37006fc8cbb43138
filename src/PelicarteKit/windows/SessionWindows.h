#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/SessionIdentity.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/SessionWindowOpenRequest.h"
#include "PelicarteCore/persistence/FrontmostWindowMarker.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"
#include "PelicarteCore/presentation/OpenSessionWindowRestore.h"
#include "PelicarteCore/presentation/SessionWindowExpandSignal.h"
#include "PelicarteCore/status/ExistingSessionRef.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pelicarte {

class BestKnownConversations;
class FrontmostWindowStoring;
class SavedServersReading;
class SessionDiscoveryReading;

// Session windows and their coordination: the open and popped-out ones, requests between
// windows, the viewed session, reply boxes holding text and the focus game's last order. The
// open windows are saved on every change; the frontmost one is remembered and restored first.
class SessionWindows : public SessionWindowsReading, public SessionWindowsAsking {
    Q_OBJECT

public:
    // The published values are the model's children. Either store may be absent, and then nothing
    // is saved.
    struct Sources {
        QObject* model = nullptr;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        std::shared_ptr<OpenSessionWindowsStoring> openWindowsStore;
        std::shared_ptr<FrontmostWindowStoring> frontmostStore;
        // What the saved copy of each window carries.
        const BestKnownConversations& conversations;
    };

    explicit SessionWindows(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

    Published<QList<OpenSessionWindow>> m_openSessionWindows{m_sources.model, {}};
    Published<QSet<SessionIdentity>> m_poppedOutSessions{m_sources.model, {}};
    Published<std::optional<SessionNavigationTarget>> m_pendingSidebarSession{m_sources.model, {}};
    Published<std::optional<SessionWindowOpenRequest>> m_sessionWindowOpenRequest{m_sources.model,
                                                                                  {}};
    Published<SessionWindowExpandSignal> m_sessionWindowExpandSignal{m_sources.model, {}};
    Published<QList<SessionRef>> m_lastComputedFocusOrder{m_sources.model, {}};
    Published<std::optional<QUuid>> m_currentlyViewingServerId{m_sources.model, {}};
    Published<std::optional<QString>> m_currentlyViewingSessionName{m_sources.model, {}};
    Published<std::optional<QString>> m_currentlyViewingSocketName{m_sources.model, {}};
    Published<QSet<QString>> m_sessionsComposingReply{m_sources.model, {}};

public:
    const Published<QList<OpenSessionWindow>>& openSessionWindows() const override {
        return m_openSessionWindows;
    }
    const Published<QSet<SessionIdentity>>& poppedOutSessions() const override {
        return m_poppedOutSessions;
    }
    // The session a window handed over to the main window's sidebar, until the sidebar takes it.
    const Published<std::optional<SessionNavigationTarget>>& pendingSidebarSession() const {
        return m_pendingSidebarSession;
    }
    void handSessionToSidebar(const SessionNavigationTarget& target) override;
    std::optional<SessionNavigationTarget> takeSessionHandedToSidebar() override;
    const Published<std::optional<SessionWindowOpenRequest>>&
    sessionWindowOpenRequest() const override {
        return m_sessionWindowOpenRequest;
    }
    const Published<SessionWindowExpandSignal>& sessionWindowExpandSignal() const override {
        return m_sessionWindowExpandSignal;
    }
    const Published<QList<SessionRef>>& lastComputedFocusOrder() const override {
        return m_lastComputedFocusOrder;
    }
    void noteFocusOrder(const QList<SessionRef>& order) override;
    const Published<std::optional<QUuid>>& currentlyViewingServerId() const override {
        return m_currentlyViewingServerId;
    }
    const Published<std::optional<QString>>& currentlyViewingSessionName() const override {
        return m_currentlyViewingSessionName;
    }
    const Published<std::optional<QString>>& currentlyViewingSocketName() const override {
        return m_currentlyViewingSocketName;
    }
    void noteCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) override;
    void clearCurrentlyViewing() override;
    const Published<QSet<QString>>& sessionsComposingReply() const override {
        return m_sessionsComposingReply;
    }
    void noteComposingReply(const QString& paneIdentity, bool composing) override;

    // How many windows show each session; popped out while at least one does.
    void registerPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) override;
    void unregisterPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) override;
    bool isPoppedOut(const QUuid& serverId, const QString& sessionName,
                     const std::optional<QString>& socketName) const;

    void recordOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName,
                                 const std::optional<QString>& title) override;
    void persistOpenSessionWindows();
    bool isTerminating() const { return m_isTerminating; }
    void beginTerminationAndPersistOpenWindows();
    void forgetOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) override;
    bool hasOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) const override;
    void noteFrontmostWindow(const FrontmostWindowMarker& marker);

    // Publishes a new open request for the key and raises its window's expand signal.
    void requestOpenSessionWindow(const SessionWindowKey& key) override;
    // Publishes a new open request for the key alone.
    void publishSessionWindowOpenRequest(const SessionWindowKey& key) override;
    void requestExpandSessionWindow(const SessionWindowKey& key) override;
    void clearSessionWindowOpenRequest();
    // Clears the request that was handled, unless a newer one has taken its place.
    void clearHandledSessionWindowOpenRequest(const SessionWindowOpenRequest& handled) override;

    // Replaces the list with the saved windows (empty when the store cannot be read, untouched
    // without a store), then reads the saved frontmost marker.
    void loadStored();
    bool openSessionWindowsLoaded() const { return m_openSessionWindowsLoaded; }
    const std::optional<FrontmostWindowMarker>& loadedFrontmostMarker() const {
        return m_loadedFrontmostMarker;
    }

    QList<OpenSessionWindow> sessionWindowsToRestore() const;
    // Absent while not ready (sweptServerIds: the servers whose sidecars have been swept this
    // run); the windows once; empty afterwards.
    std::optional<QList<OpenSessionWindow>>
    consumeSessionWindowsToRestore(const QSet<QUuid>& sweptServerIds) override;
    QList<OpenSessionWindow> forceConsumeSessionWindowsToRestore() override;
    // The sessions of the windows saved at the last quit and of those handed out to reopen.
    const QSet<QString>& sessionIdentitiesRestoringThisLaunch() const {
        return m_sessionIdentitiesRestoringThisLaunch;
    }
    // After the saved windows are in the list: their sessions are being restored.
    void noteSavedWindowsRestoring();
    OpenSessionWindowRestore::RestorePlan
    planWindowRestore(const QList<OpenSessionWindow>& reopened) const override;
    QSet<ExistingSessionRef> currentExistingSessionRefs() const;
    QHash<ExistingSessionRef, QString> currentLiveConversationIds() const;
    QHash<ExistingSessionRef, ProviderSessionRef> currentLiveProviderSessionRefs() const;

private:
    OpenSessionWindowRestore::LiveSessions liveSessionsForRestore() const;
    QList<OpenSessionWindow> handOutRestoredWindows(const QList<OpenSessionWindow>& windows);
    void saveFrontmostMarker(const FrontmostWindowMarker& marker);

    QHash<SessionIdentity, int> m_poppedOutRefCounts;
    QSet<QString> m_sessionIdentitiesRestoringThisLaunch;
    bool m_isTerminating = false;
    bool m_openSessionWindowsLoaded = false;
    bool m_didRestoreSessionWindows = false;
    std::optional<FrontmostWindowMarker> m_loadedFrontmostMarker;
    std::optional<FrontmostWindowMarker> m_currentFrontmostMarker;
};

} // namespace pelicarte
