#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/sampling/SamplingExtrasAsking.h"
#include "PelicarteKit/sampling/SamplingExtrasReading.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <memory>

namespace pelicarte {

// What the per-server extras of the status sweep remember between sweeps. Memory only.
class SamplingExtras final : public SamplingExtrasReading, public SamplingExtrasAsking {
public:
    const Published<QSet<SessionStateKey>>& lastConfirmedOtherTerminalKeys() const override {
        return m_lastConfirmedOtherTerminalKeys;
    }
    void confirmOtherTerminalKeys(QSet<SessionStateKey> keys) override;

    std::shared_ptr<PaneSweepMemory> paneSweepMemory(const QUuid& serverId) override;
    std::shared_ptr<PaneBindingMemory> paneBindingMemory(const QUuid& serverId) override;
    std::shared_ptr<PaneBindingMemory> paneFileMemory(const QUuid& serverId) override;
    std::shared_ptr<PaneBindingMemory> paneTitleMemory(const QUuid& serverId) override;
    std::shared_ptr<AgentListMemory> agentListMemory(const QUuid& serverId) override;
    std::shared_ptr<TakingTurns> captureTurns(const QUuid& serverId) override;

private:
    Published<QSet<SessionStateKey>> m_lastConfirmedOtherTerminalKeys;
    QHash<QUuid, std::shared_ptr<PaneSweepMemory>> m_paneSweepMemories;
    QHash<QUuid, std::shared_ptr<PaneBindingMemory>> m_paneBindingMemories;
    QHash<QUuid, std::shared_ptr<PaneBindingMemory>> m_paneFileMemories;
    QHash<QUuid, std::shared_ptr<PaneBindingMemory>> m_paneTitleMemories;
    QHash<QUuid, std::shared_ptr<AgentListMemory>> m_agentListMemories;
    QHash<QUuid, std::shared_ptr<TakingTurns>> m_captureTurns;
};

} // namespace pelicarte
