#include "PelicarteCore/model/AgentKind.h"

namespace pelicarte {

const QList<AgentKind>& allAgentKinds() {
    static const QList<AgentKind> kinds{AgentKind::claude, AgentKind::codex, AgentKind::gemini,
                                        AgentKind::qwen,   AgentKind::grok,  AgentKind::unknown};
    return kinds;
}

QString agentKindText(AgentKind kind) {
    switch (kind) {
    case AgentKind::claude:
        return QStringLiteral("claude");
    case AgentKind::codex:
        return QStringLiteral("codex");
    case AgentKind::gemini:
        return QStringLiteral("gemini");
    case AgentKind::qwen:
        return QStringLiteral("qwen");
    case AgentKind::grok:
        return QStringLiteral("grok");
    case AgentKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<AgentKind> agentKindFromText(const QString& text) {
    for (const AgentKind kind : allAgentKinds()) {
        if (agentKindText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

AgentKind agentKindFromCliKindText(const QString& text) {
    return agentKindFromText(text).value_or(AgentKind::unknown);
}

bool isNonDefaultAssistant(AgentKind kind) {
    return kind != AgentKind::claude && kind != AgentKind::unknown;
}

} // namespace pelicarte
