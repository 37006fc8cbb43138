/*
 * Checks how a row's awaiting state and a flag give its kind, when it counts as an other terminal,
 * and how kinds convert to and from text.
 */
#include "PelicarteCore/policy/SessionRowKind.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(SessionRowKind, ClassifyAndOtherTerminals) {
    using K = SessionRowKind;
    using namespace SessionRowKinds;
    EXPECT_EQ(classify(AwaitingState::agentBusy, false), K::active);
    EXPECT_EQ(classify(AwaitingState::agentReadyUserTyping, false), K::active);
    EXPECT_EQ(classify(AwaitingState::shellAfterAgent, false), K::exitedAgent);
    // Without an awaiting state the flag alone decides between exitedAgent and emptyPoolShell.
    EXPECT_EQ(classify(std::nullopt, true), K::exitedAgent);
    EXPECT_EQ(classify(std::nullopt, false), K::emptyPoolShell);

    EXPECT_TRUE(isOtherTerminal(std::nullopt, false, false));
    EXPECT_FALSE(isOtherTerminal(AwaitingState::agentReady, false, false));
    EXPECT_FALSE(isOtherTerminal(std::nullopt, true, false));
    EXPECT_FALSE(isOtherTerminal(std::nullopt, false, true));

    EXPECT_EQ(otherTerminalLabel(QString(" \tvim \n"), QString("bash"), "s"), "vim \n");
    EXPECT_EQ(otherTerminalLabel(QString("  "), QString(" htop "), "s"), "s");
    EXPECT_EQ(otherTerminalLabel(QString(" htop"), QString("htop\t"), "s"), "s");
    // A command of only white space is passed over, and the fallback is returned untrimmed.
    EXPECT_EQ(otherTerminalLabel(std::nullopt, QString("\t"), " s "), " s ");

    EXPECT_EQ(rawValue(K::emptyPoolShell), "emptyPoolShell");
    EXPECT_EQ(fromRawValue("exitedAgent"), K::exitedAgent);
    // Matching is case-sensitive, and unknown text gives nullopt, not a default kind.
    EXPECT_EQ(fromRawValue("Active"), std::nullopt);
}
