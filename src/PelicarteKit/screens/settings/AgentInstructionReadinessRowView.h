#pragma once

#include "PelicarteKit/screens/settings/CardRow.h"

#include "PelicarteCore/tmux/AgentInstructionReadinessReport.h"

#include <functional>

namespace pelicarte {

// One agent's global instruction file on the selected server: where it is, its size and change
// time when present, what the agent uses it for; the Claude Code row offers "Draft setup".
class AgentInstructionReadinessRowView : public CardRow {
    Q_OBJECT

public:
    AgentInstructionReadinessRowView(const AgentInstructionReadinessRow& row,
                                     std::function<void()> onDraftClaude,
                                     QWidget* parent = nullptr);

    // Path, then size and date or "not found", then purpose.
    static QString subtitle(const AgentInstructionReadinessRow& row);
};

} // namespace pelicarte
