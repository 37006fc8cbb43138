/*
 * Checks that agent kinds survive the trip to text and back, and which of them count as
 * non-default assistants.
 */
#include "PelicarteCore/model/AgentKind.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(AgentKind, TextCoding) {
    for (const AgentKind kind : allAgentKinds())
        EXPECT_EQ(agentKindFromText(agentKindText(kind)), kind);
    EXPECT_EQ(agentKindText(AgentKind::grok), "grok");
    // Matching is exact: "Claude" fails on its capital and "unknown " on its trailing space. The
    // strict reader returns nothing, the CLI reader falls back to unknown.
    for (const char* other : {"", "Claude", "antigravity", "unknown "}) {
        EXPECT_FALSE(agentKindFromText(QString::fromLatin1(other))) << other;
        EXPECT_EQ(agentKindFromCliKindText(QString::fromLatin1(other)), AgentKind::unknown);
    }
    EXPECT_EQ(agentKindFromCliKindText("grok"), AgentKind::grok);
}

TEST(AgentKind, NonDefaultAssistants) {
    QList<AgentKind> others;
    for (const AgentKind kind : allAgentKinds()) {
        if (isNonDefaultAssistant(kind))
            others.append(kind);
    }
    // Comparing lists also pins the order in which allAgentKinds yields these four.
    EXPECT_EQ(others, (QList<AgentKind>{AgentKind::codex, AgentKind::gemini, AgentKind::qwen,
                                        AgentKind::grok}));
}
