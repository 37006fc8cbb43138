/*
 * Checks two small value types: when two routes for opening a session are equal, and how a
 * shortcut description becomes a Qt key sequence. Both are plain functions of their input, so no
 * window or application object is set up.
 */
#include "PelicarteKit/shell/AppShortcutSequence.h"
#include "PelicarteKit/shell/SessionOpenRoute.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(SessionOpenRoute, EqualOnlyWithTheSameCaseAndPayload) {
    const QUuid server = QUuid::createUuid();
    const SessionNavigationTarget target{server, QStringLiteral("work"), std::nullopt,
                                         QStringLiteral("Build")};
    // Differs from target in the title alone, which must be enough to make two routes unequal.
    SessionNavigationTarget retitled = target;
    retitled.title = QStringLiteral("Deploy");
    // Carries the same values as target, so comparing the two shows that the kind of route counts,
    // not just what it holds.
    const SessionWindowKey key{server, QStringLiteral("work"), std::nullopt,
                               QStringLiteral("Build")};
    struct Case {
        SessionOpenRoute a;
        SessionOpenRoute b;
        bool equal;
    };
    const Case cases[] = {
        {SessionOpenRoute::currentWindow(target), SessionOpenRoute::currentWindow(target), true},
        {SessionOpenRoute::currentWindow(target), SessionOpenRoute::currentWindow(retitled), false},
        {SessionOpenRoute::currentWindow(target), SessionOpenRoute::newWindow(key), false},
        {SessionOpenRoute::newWindow(key), SessionOpenRoute::newWindow(key), true},
        {SessionOpenRoute::newWindow(key),
         SessionOpenRoute::newWindow(
             {server, QStringLiteral("work"), QStringLiteral("kc"), QStringLiteral("Build")}),
         false},
    };
    // The index is printed because a failed comparison would otherwise show just two booleans.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
}

TEST(AppShortcutSequence, MapsCommandToCtrlOptionToAltControlToMeta) {
    EXPECT_EQ(appShortcutSequence(AppShortcuts::briefMode()),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    EXPECT_EQ(appShortcutSequence(AppShortcuts::compressWindow()),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    EXPECT_EQ(AppShortcuts::compressWindow().label(), "Ctrl+Shift+M");
    // The last two flags give Alt and Meta, with neither Ctrl nor Shift added.
    EXPECT_EQ(appShortcutSequence({QStringLiteral("k"), false, false, true, true}),
              QKeySequence(Qt::ALT | Qt::META | Qt::Key_K));
    // A key of two characters names no single key, so the result is an empty sequence rather than
    // one built from its first letter.
    EXPECT_TRUE(appShortcutSequence({QStringLiteral("ab"), true, false, false, false}).isEmpty());
}

} // namespace
} // namespace pelicarte
