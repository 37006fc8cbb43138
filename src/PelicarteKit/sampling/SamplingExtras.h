#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/concurrency/TakingTurns.h"
#include "PelicarteCore/tmux/AgentListMemory.h"
#include "PelicarteCore/tmux/PaneBindingMemory.h"
#include "PelicarteCore/tmux/PaneSweepMemory.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <memory>
#include <utility>

namespace pelicarte {

// What the per-server extras of the status sweep remember between sweeps. Memory only.
struct SamplingExtras {
    // The "Other terminals" sessions last published.
    const Published<QSet<SessionStateKey>>& lastConfirmedOtherTerminalKeys() const {
        return m_lastConfirmedOtherTerminalKeys;
    }
    // A sweep publishes only a changed set.
    void confirmOtherTerminalKeys(QSet<SessionStateKey> keys) {
        if (keys != m_lastConfirmedOtherTerminalKeys.get())
            m_lastConfirmedOtherTerminalKeys.set(std::move(keys));
    }
    // Per server, the captures of its last status sweep, so the next one captures only the panes
    // that moved on.
    QHash<QUuid, std::shared_ptr<PaneSweepMemory>> paneSweepMemories;
    // Per server, the agent bindings of its last binding run, so the next one walks only the
    // panes that run something else.
    QHash<QUuid, std::shared_ptr<PaneBindingMemory>> paneBindingMemories;
    // Per server, the conversation files its panes' agents held open at its last read, so the
    // next one walks only the panes that run something else.
    QHash<QUuid, std::shared_ptr<PaneBindingMemory>> paneFileMemories;
    // Per server, the titles in the scrollback of its panes at the last read, so the next one
    // captures only the panes whose history or screen changed.
    QHash<QUuid, std::shared_ptr<PaneBindingMemory>> paneTitleMemories;
    // Per server, the PATH its login shell gave the agent list, so the next rounds need no login
    // shell to find the agent tool.
    QHash<QUuid, std::shared_ptr<AgentListMemory>> agentListMemories;
    // Per server, the turns its commands that capture panes take, so that no two of them run on
    // its tmux servers at once: beside each other, each took about twice as long.
    QHash<QUuid, std::shared_ptr<TakingTurns>> captureTurns;

private:
    Published<QSet<SessionStateKey>> m_lastConfirmedOtherTerminalKeys;
};

} // namespace pelicarte
