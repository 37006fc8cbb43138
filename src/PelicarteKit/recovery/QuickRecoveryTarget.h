#pragma once

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"

namespace pelicarte {

// What an ended session would be recovered as: a Claude Code reference, a listed entry of
// another resumable agent, a kind that cannot be resumed in one click, or nothing known.
struct QuickRecoveryTarget {
    enum class Kind { claude, agent, unsupported, unknown };
    Kind kind = Kind::unknown;
    ProviderSessionRef claudeRef;
    KCRScriptParser::Entry entry;
    AgentKind unsupportedKind = AgentKind::unknown;

    bool operator==(const QuickRecoveryTarget&) const = default;
};

} // namespace pelicarte
