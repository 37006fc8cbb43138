#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace pelicarte {

// What a pane's session model needs of the application model and of its neighbours beyond what
// the application model offers itself. Each absent entry does nothing (no confirmation needed,
// nothing recorded or spoken).
struct TerminalSessionSeams {
    struct SessionIdentity {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
    };

    // Asks the owner to confirm the use of a saved login; throws SSHError when declined.
    std::function<QCoro::Task<void>(Server)> authorizeStoredCredentialAccess;
    std::function<void(SessionIdentity)> noteUserTyped;
    // The record a forced clean repaint makes of the server-side pane before it attaches.
    struct DuplicateBarDiagnostic {
        std::shared_ptr<TmuxService> tmux;
        SessionIdentity session;
        bool isAltScreen = false;
        std::optional<TmuxService::PaneLayoutInfo> layout;
        // The start's: a cancelled start records nothing.
        CancellationToken cancellation;
    };
    std::function<QCoro::Task<void>(DuplicateBarDiagnostic)> recordDuplicateBarDiagnostic;
    // Voice mode's speaker: one spoken line, and stopping all speech.
    std::function<void(QString)> speak;
    std::function<void()> stopSpeaking;
};

} // namespace pelicarte
