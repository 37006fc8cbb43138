#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/tmux/DuplicateSession.h"

#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

// Where a duplicate's remote work runs: the script's input on the server, its parsed result.
class DuplicateSessionRunning {
public:
    virtual QCoro::Task<DuplicateSession::Result>
    runDuplicate(DuplicateSession::Input input, QUuid serverId, CancellationToken cancellation) = 0;

protected:
    ~DuplicateSessionRunning() = default;
};

} // namespace pelicarte
