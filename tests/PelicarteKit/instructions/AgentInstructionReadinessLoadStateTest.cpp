/*
 * Pins the equality of the load state, on which comparisons of what is shown before and after a
 * refresh rest. Both the case and its payload count, down to the order of the rows.
 */
#include "PelicarteKit/instructions/AgentInstructionReadinessLoadState.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using State = AgentInstructionReadinessLoadState;

TEST(AgentInstructionReadinessLoadState, EqualMeansTheSameCaseWithEqualPayloadInOrder) {
    const AgentInstructionReadinessRow claude{AgentInstructionProvider::claude,
                                              AgentInstructionReadinessRow::State::missing()};
    const AgentInstructionReadinessRow codex{AgentInstructionProvider::codex,
                                             AgentInstructionReadinessRow::State::present(12, {})};
    EXPECT_EQ(State::loaded({claude, codex}), State::loaded({claude, codex}));
    EXPECT_NE(State::loaded({claude, codex}), State::loaded({codex, claude}));
    EXPECT_EQ(State::failed(QStringLiteral("x")), State::failed(QStringLiteral("x")));
    EXPECT_NE(State::failed(QStringLiteral("x")), State::failed(QStringLiteral("y")));
    // Loaded with no rows is a result of its own and must not pass for never having loaded.
    EXPECT_NE(State::loaded({}), State::idle());
    EXPECT_NE(State::idle(), State::loading());
    // A state nobody has set yet reads as idle.
    EXPECT_EQ(State(), State::idle());
}
