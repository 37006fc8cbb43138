#include "PelicarteCore/tmux/AgentChildCounts.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(AgentChildCounts, CountsRunningEntriesByEffectiveParent) {
    const QString list = R"([
        {"status": "running", "parent_id": "p1"},
        {"status": "running", "parent_id": "", "metadata": {"notify_parent_id": "p1"}},
        {"status": "done", "parent_id": "p1"},
        {"status": "Running", "parent_id": "p1"},
        {"status": "running", "parent_id": "p2", "metadata": {"notify_parent_id": "p3"}},
        {"status": "running", "parent_id": 7},
        {"status": "running"}
    ])";
    const auto counts = AgentChildCounts::runningChildCountsByParent(list);
    EXPECT_EQ(counts, (QHash<QString, int>{{"p1", 2}, {"p2", 1}}));
}

TEST(AgentChildCounts, BadListsGiveNoCounts) {
    for (const QString text :
         {"", "[]", "not json", "{}", R"([{"status":"running","parent_id":"p"}, 3])"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(AgentChildCounts::runningChildCountsByParent(text).isEmpty());
    }
}

TEST(AgentChildCounts, ParsesBindingsAndJoins) {
    // Written with "~" for the unit separator, which splits the fields.
    const QString text = QStringLiteral("default~main~a1\n"
                                        "~other~ a2 \n"
                                        "work~main~a3~x\n"
                                        "default~main~ignored\n"
                                        "work~~a4\n"
                                        "work~blank~   \n"
                                        "two~fields\n"
                                        "work~a|b~a5\n")
                             .replace('~', QChar(0x1f));
    const auto bindings = AgentChildCounts::parsePaneBindings(text);
    ASSERT_EQ(bindings.size(), 4);
    EXPECT_EQ(bindings[0], (PaneAgentBinding{std::nullopt, "main", "a1"}));
    EXPECT_EQ(bindings[1], (PaneAgentBinding{std::nullopt, "other", "a2"}));
    EXPECT_EQ(bindings[2], (PaneAgentBinding{"work", "main", "a3\x1fx"}));
    EXPECT_EQ(bindings[3], (PaneAgentBinding{"work", "a|b", "a5"}));

    const auto counts = AgentChildCounts::join(bindings, {{"a1", 2}, {"a2", 0}});
    EXPECT_EQ(counts, (QList<SessionChildCount>{{std::nullopt, "main", 2}}));
}
