#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// Which coding agent runs in a session. Coded as the lower-case case name.
enum class AgentKind { claude, codex, gemini, qwen, grok, unknown };

const QList<AgentKind>& allAgentKinds();

QString agentKindText(AgentKind kind);
// Nothing for any text but the six names: decoding refuses other texts.
std::optional<AgentKind> agentKindFromText(const QString& text);
// The screen classifier's kind text: every text outside the six names means unknown.
AgentKind agentKindFromCliKindText(const QString& text);

// Another agent than the default assistant (Claude Code) runs in the session.
bool isNonDefaultAssistant(AgentKind kind);

inline size_t qHash(AgentKind kind, size_t seed = 0) {
    return ::qHash(static_cast<int>(kind), seed);
}

} // namespace pelicarte
