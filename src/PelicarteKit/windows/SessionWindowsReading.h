#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/SessionIdentity.h"
#include "PelicarteCore/model/SessionWindowOpenRequest.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"
#include "PelicarteCore/presentation/OpenSessionWindowRestore.h"
#include "PelicarteCore/presentation/SessionWindowExpandSignal.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The session windows as other features see them: the open and popped-out ones, the session on
// screen, the panes whose reply box holds text, the focus game's last order, the requests between
// windows, and the windows handed out to reopen.
class SessionWindowsReading : public QObject {
    Q_OBJECT

public:
    virtual const Published<QList<OpenSessionWindow>>& openSessionWindows() const = 0;
    virtual bool hasOpenSessionWindow(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) const = 0;
    virtual const Published<QSet<SessionIdentity>>& poppedOutSessions() const = 0;
    // The session on screen, all three absent when none is.
    virtual const Published<std::optional<QUuid>>& currentlyViewingServerId() const = 0;
    virtual const Published<std::optional<QString>>& currentlyViewingSessionName() const = 0;
    virtual const Published<std::optional<QString>>& currentlyViewingSocketName() const = 0;
    // The panes whose reply box holds text.
    virtual const Published<QSet<QString>>& sessionsComposingReply() const = 0;
    // The focus game's order as last worked out.
    virtual const Published<QList<SessionRef>>& lastComputedFocusOrder() const = 0;
    // The latest request to open a session window, and the signal that asks one to expand.
    virtual const Published<std::optional<SessionWindowOpenRequest>>&
    sessionWindowOpenRequest() const = 0;
    virtual const Published<SessionWindowExpandSignal>& sessionWindowExpandSignal() const = 0;
    // How the windows reopened at launch are placed, given those handed out.
    virtual OpenSessionWindowRestore::RestorePlan
    planWindowRestore(const QList<OpenSessionWindow>& reopened) const = 0;

Q_SIGNALS:
    // Each time windows are handed out to reopen.
    void restoringWindows(const QList<OpenSessionWindow>& windows);

protected:
    SessionWindowsReading() = default;
};

} // namespace pelicarte
