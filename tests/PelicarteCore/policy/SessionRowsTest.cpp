/*
 * Checks the policies behind a list of session rows. Bar-separated text is parsed into one working
 * directory per session, awaiting states are turned into row kinds and labels, and a clicked id is
 * expanded to the ids a move acts on. The tests share no state, so they can run in any order.
 */
#include "PelicarteCore/policy/PaneWorkingDirs.h"
#include "PelicarteCore/policy/SessionMoveSelection.h"
#include "PelicarteCore/policy/SessionRowKind.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelicarte;

TEST(PaneWorkingDirs, ParsesFirstPanePerSession) {
    // Only the first two bars split a line, so a path may hold more: "work|pipe|/a|b" gives
    // "/a|b". The first line for a session wins, so main keeps /home/a. Lines with a blank path,
    // two parts or no name are dropped.
    const QString output = "default|main|/home/a\n"
                           "default|main|/home/b\n"
                           "|main|/ignored\n"
                           "work|main| /srv/x \n"
                           "\n"
                           "work|pipe|/a|b\n"
                           "work|blank|   \n"
                           "work|two-parts\n"
                           "work||/no-session\n";
    using E = PaneWorkingDirs::Entry;
    // "default" in the first field becomes nullopt, so main under default and main under work stay
    // separate entries, in input order.
    EXPECT_EQ(PaneWorkingDirs::parse(output), (QList<E>{{std::nullopt, "main", "/home/a"},
                                                        {QString("work"), "main", "/srv/x"},
                                                        {QString("work"), "pipe", "/a|b"}}));
    EXPECT_TRUE(PaneWorkingDirs::parse("").isEmpty());
}

TEST(SessionRowKind, ClassifyAndOtherTerminals) {
    using K = SessionRowKind;
    using namespace SessionRowKinds;
    EXPECT_EQ(classify(AwaitingState::agentBusy, false), K::active);
    EXPECT_EQ(classify(AwaitingState::agentReadyUserTyping, false), K::active);
    EXPECT_EQ(classify(AwaitingState::shellAfterAgent, false), K::exitedAgent);
    // The flag matters here because there is no awaiting state to go by.
    EXPECT_EQ(classify(std::nullopt, true), K::exitedAgent);
    EXPECT_EQ(classify(std::nullopt, false), K::emptyPoolShell);

    EXPECT_TRUE(isOtherTerminal(std::nullopt, false, false));
    EXPECT_FALSE(isOtherTerminal(AwaitingState::agentReady, false, false));
    EXPECT_FALSE(isOtherTerminal(std::nullopt, true, false));
    EXPECT_FALSE(isOtherTerminal(std::nullopt, false, true));

    EXPECT_EQ(otherTerminalLabel(QString(" \tvim \n"), QString("bash"), "s"), "vim \n");
    EXPECT_EQ(otherTerminalLabel(QString("  "), QString(" htop "), "s"), "htop");
    EXPECT_EQ(otherTerminalLabel(std::nullopt, QString("\t"), " s "), " s ");

    EXPECT_EQ(rawValue(K::emptyPoolShell), "emptyPoolShell");
    EXPECT_EQ(fromRawValue("exitedAgent"), K::exitedAgent);
    EXPECT_EQ(fromRawValue("Active"), std::nullopt);
}

TEST(SessionMoveSelection, RightClickInsideOrOutsideTheSelection) {
    const QSet<int> selected{1, 2, 3};
    auto inside = SessionMoveSelection::targets(2, selected);
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (QList<int>{1, 2, 3}));
    EXPECT_EQ(SessionMoveSelection::targets(7, selected), QList<int>{7});
}
