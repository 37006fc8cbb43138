#pragma once

#include "PelicarteCore/model/SessionStateKey.h"

#include <QSet>
#include <QUuid>

#include <memory>

namespace pelicarte {

class AgentListMemory;
class PaneBindingMemory;
class PaneSweepMemory;
class TakingTurns;

// What the status sweep asks of what its per-server extras remember between sweeps: each
// server's memory, made on first use, and the "Other terminals" sessions it publishes.
class SamplingExtrasAsking {
public:
    // The captures of the server's last status sweep, so the next one captures only the panes
    // that moved on.
    virtual std::shared_ptr<PaneSweepMemory> paneSweepMemory(const QUuid& serverId) = 0;
    // The agent bindings of the server's last binding run, so the next one walks only the panes
    // that run something else.
    virtual std::shared_ptr<PaneBindingMemory> paneBindingMemory(const QUuid& serverId) = 0;
    // The conversation files the server's agents held open at its last read, so the next one
    // walks only the panes that run something else.
    virtual std::shared_ptr<PaneBindingMemory> paneFileMemory(const QUuid& serverId) = 0;
    // The titles in the scrollback of the server's panes at the last read, so the next one
    // captures only the panes whose history or screen changed.
    virtual std::shared_ptr<PaneBindingMemory> paneTitleMemory(const QUuid& serverId) = 0;
    // The PATH the server's login shell gave the agent list, so the next rounds need no login
    // shell to find the agent tool.
    virtual std::shared_ptr<AgentListMemory> agentListMemory(const QUuid& serverId) = 0;
    // The turns the server's commands that capture panes take, so that no two of them run on
    // its tmux servers at once: beside each other, each took about twice as long.
    virtual std::shared_ptr<TakingTurns> captureTurns(const QUuid& serverId) = 0;
    // A sweep publishes only a changed set.
    virtual void confirmOtherTerminalKeys(QSet<SessionStateKey> keys) = 0;

protected:
    ~SamplingExtrasAsking() = default;
};

} // namespace pelicarte
