#include "PelicarteKit/sampling/SamplingExtras.h"

#include "PelicarteCore/concurrency/TakingTurns.h"
#include "PelicarteCore/tmux/AgentListMemory.h"
#include "PelicarteCore/tmux/PaneBindingMemory.h"
#include "PelicarteCore/tmux/PaneSweepMemory.h"

#include <optional>
#include <utility>

namespace pelicarte {

namespace {

// The server's memory among memories, made on first use.
template <typename Memory, typename... Arguments>
std::shared_ptr<Memory> memoryOf(QHash<QUuid, std::shared_ptr<Memory>>& memories,
                                 const QUuid& serverId, Arguments... arguments) {
    std::shared_ptr<Memory>& memory = memories[serverId];
    if (!memory)
        memory = std::make_shared<Memory>(arguments...);
    return memory;
}

} // namespace

void SamplingExtras::confirmOtherTerminalKeys(QSet<SessionStateKey> keys) {
    if (keys != m_lastConfirmedOtherTerminalKeys.get())
        m_lastConfirmedOtherTerminalKeys.set(std::move(keys));
}

std::shared_ptr<PaneSweepMemory> SamplingExtras::paneSweepMemory(const QUuid& serverId) {
    return memoryOf(m_paneSweepMemories, serverId);
}

std::shared_ptr<PaneBindingMemory> SamplingExtras::paneBindingMemory(const QUuid& serverId) {
    return memoryOf(m_paneBindingMemories, serverId);
}

std::shared_ptr<PaneBindingMemory> SamplingExtras::paneFileMemory(const QUuid& serverId) {
    return memoryOf(m_paneFileMemories, serverId);
}

// An unchanged pane's scrollback gives the same title however often it is read.
std::shared_ptr<PaneBindingMemory> SamplingExtras::paneTitleMemory(const QUuid& serverId) {
    return memoryOf(m_paneTitleMemories, serverId, std::nullopt);
}

std::shared_ptr<AgentListMemory> SamplingExtras::agentListMemory(const QUuid& serverId) {
    return memoryOf(m_agentListMemories, serverId);
}

std::shared_ptr<TakingTurns> SamplingExtras::captureTurns(const QUuid& serverId) {
    return memoryOf(m_captureTurns, serverId);
}

} // namespace pelicarte
