#include "PelicarteCore/tmux/AgentListMemory.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include <gtest/gtest.h>

using namespace pelicarte;

// A login shell's PATH is learned from the line before the list and used from the next round on,
// until the tool fails there or the rounds without a login shell come to fifteen.
TEST(AgentListMemory, UsesTheLearnedPathUntilTheToolFailsOrALoginIsDue) {
    AgentListMemory memory;
    EXPECT_EQ(memory.command(), TmuxCommands::agentListLearningPath);
    EXPECT_EQ(memory.restore("[]"), "[]");
    EXPECT_EQ(memory.command(), TmuxCommands::agentListLearningPath);

    EXPECT_EQ(memory.restore("pl-login-path /opt/a b:/usr/bin\n[{\"id\":\"c1\"}]"),
              "[{\"id\":\"c1\"}]");
    EXPECT_EQ(memory.command(), TmuxCommands::agentListOnPath("/opt/a b:/usr/bin"));
    for (int round = 1; round < AgentListMemory::roundsPerLogin - 1; ++round) {
        EXPECT_EQ(memory.restore("[]"), "[]");
        EXPECT_EQ(memory.command(), TmuxCommands::agentListOnPath("/opt/a b:/usr/bin")) << round;
    }
    EXPECT_EQ(memory.restore("[]"), "[]");
    EXPECT_EQ(memory.command(), TmuxCommands::agentListLearningPath);

    memory.restore("pl-login-path /usr/bin\n[]");
    EXPECT_EQ(memory.restore("[]\npl-agent-list-failed\n"), "[]");
    EXPECT_EQ(memory.command(), TmuxCommands::agentListLearningPath);
    // A login shell without a PATH teaches nothing.
    EXPECT_EQ(memory.restore("pl-login-path \n[]"), "[]");
    EXPECT_EQ(memory.command(), TmuxCommands::agentListLearningPath);
}
