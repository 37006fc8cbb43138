#pragma once

#include "PelicarteKit/discovery/SessionRef.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/SessionWindowOpenRequest.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What other features tell the session windows: the session on screen, a reply box that holds
// text or no longer does, the focus game's order; and what the windows and screens ask of each
// other: to open or expand a session's window, to hand a session to the sidebar, and which
// windows are open, popped out or to reopen.
class SessionWindowsAsking {
public:
    virtual void noteCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) = 0;
    virtual void clearCurrentlyViewing() = 0;
    virtual void noteComposingReply(const QString& paneIdentity, bool composing) = 0;
    virtual void noteFocusOrder(const QList<SessionRef>& order) = 0;

    // Publishes a new open request for the key, and raises its window's expand signal.
    virtual void requestOpenSessionWindow(const SessionWindowKey& key) = 0;
    // Publishes a new open request for the key alone; the expand signal alone.
    virtual void publishSessionWindowOpenRequest(const SessionWindowKey& key) = 0;
    virtual void requestExpandSessionWindow(const SessionWindowKey& key) = 0;
    // Clears the request that was handled, unless a newer one has taken its place.
    virtual void clearHandledSessionWindowOpenRequest(const SessionWindowOpenRequest& handled) = 0;

    // The session a window hands over to the main window's sidebar, until the sidebar takes it.
    virtual void handSessionToSidebar(const SessionNavigationTarget& target) = 0;
    virtual std::optional<SessionNavigationTarget> takeSessionHandedToSidebar() = 0;

    // A window shows a session, or no longer does; the open ones are saved.
    virtual void recordOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName,
                                         const std::optional<QString>& title) = 0;
    virtual void forgetOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) = 0;
    // How many windows show each session; popped out while at least one does.
    virtual void registerPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) = 0;
    virtual void unregisterPoppedOutWindow(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) = 0;

    // The windows to reopen: absent while not ready (sweptServerIds: the servers whose sidecars
    // have been swept this run), the windows once, empty afterwards; or at once, ready or not.
    virtual std::optional<QList<OpenSessionWindow>>
    consumeSessionWindowsToRestore(const QSet<QUuid>& sweptServerIds) = 0;
    virtual QList<OpenSessionWindow> forceConsumeSessionWindowsToRestore() = 0;

protected:
    ~SessionWindowsAsking() = default;
};

} // namespace pelicarte
