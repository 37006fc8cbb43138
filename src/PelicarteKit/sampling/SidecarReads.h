#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/tmux/PaneBindingMemory.h"
#include "PelicarteCore/tmux/TmuxListParser.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

// What the sidecar pass reads from a server: the titles the agents publish beside their sessions
// and the conversation ids of the other agents, each none when its read failed.
struct SidecarReads {
    std::optional<QList<TmuxListParser::SidecarTitle>> sidecars;
    std::optional<QList<TmuxListParser::AgentSessionId>> agentIds;
    bool agentIdsCancelled = false;

    // Both reads at once, the ids through the server's memory of its panes' files. The task
    // holds its own service, so it may outlive its caller's.
    static QCoro::Task<SidecarReads> read(TmuxService service,
                                          std::shared_ptr<PaneBindingMemory> filesMemory,
                                          CancellationToken cancellation);
};

} // namespace pelicarte
