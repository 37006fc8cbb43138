#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

// Whom a pane's session model asks and tells beyond the application's services: the owner, about
// a saved login; the records of the user's typing and of a forced clean repaint; voice mode's
// speaker. This base asks and tells nobody: no confirmation is needed, nothing is recorded or
// spoken.
class TerminalSessionNeighbours {
public:
    struct SessionIdentity {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
    };
    // The record a forced clean repaint makes of the server-side pane before it attaches.
    struct DuplicateBarDiagnostic {
        std::shared_ptr<TmuxService> tmux;
        SessionIdentity session;
        bool isAltScreen = false;
        std::optional<TmuxService::PaneLayoutInfo> layout;
        // The start's: a cancelled start records nothing.
        CancellationToken cancellation;
    };

    virtual ~TerminalSessionNeighbours() = default;

    static TerminalSessionNeighbours& nobody();

    // Asks the owner to confirm the use of a saved login; throws SSHError when declined.
    virtual QCoro::Task<void> authorizeStoredCredentialAccess(Server server);
    virtual void noteUserTyped(const SessionIdentity& session);
    virtual QCoro::Task<void> recordDuplicateBarDiagnostic(DuplicateBarDiagnostic diagnostic);
    // One spoken line, and stopping all speech.
    virtual void speak(const QString& line);
    virtual void stopSpeaking();
};

} // namespace pelicarte
