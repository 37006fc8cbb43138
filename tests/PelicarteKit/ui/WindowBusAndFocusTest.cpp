/*
 * Covers two per-window objects: a bus of plain signals and a set of three observable focus
 * values. Both tests read their results straight after the call, so delivery has to happen within
 * it.
 */
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(WindowEventBusTest, DeliversBeforeThePostReturnsAndOnlyInItsWindow) {
    WindowEventBus first;
    WindowEventBus second;
    QList<QString> heardInFirst;
    int heardInSecond = 0;
    // Connected without a receiver object, the lambda is called directly by the emit and needs no
    // event loop.
    QObject::connect(&first, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& t) { heardInFirst << t.sessionName; });
    QObject::connect(&second, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget&) { ++heardInSecond; });

    Q_EMIT first.openSession({QUuid::createUuid(), QStringLiteral("work"), {}, {}});
    EXPECT_EQ(heardInFirst, QList<QString>{"work"});
    EXPECT_EQ(heardInSecond, 0);
    // Nobody listens for this one in either window: dropped without notice.
    Q_EMIT second.openSidebar({{QStringLiteral("selection"), QStringLiteral("overview")}});
    EXPECT_EQ(heardInSecond, 0);
}

// Publishing is unconditional: each call to set() or clear() is heard as server, session, socket,
// in that order, whether or not a value differs.
TEST(WindowFocusTest, SetAndClearPublishThreeChangesEvenWhenUnchanged) {
    WindowFocus focus;
    QObject context;
    QStringList changes;
    focus.serverId().subscribe(&context, [&](const auto&) { changes << "server"; });
    focus.sessionName().subscribe(&context, [&](const auto&) { changes << "session"; });
    focus.socketName().subscribe(&context, [&](const auto&) { changes << "socket"; });
    changes.clear(); // a subscriber hears the current value first

    const QUuid server = QUuid::createUuid();
    const QStringList oneRound{"server", "session", "socket"};
    // The second round sets the very same values again; a setter that skipped equal values would
    // leave the list empty here.
    for (int round = 0; round < 2; ++round) {
        focus.set(server, QStringLiteral("work"), std::nullopt);
        EXPECT_EQ(changes, oneRound);
        changes.clear();
    }
    EXPECT_EQ(focus.serverId().get(), server);
    EXPECT_EQ(focus.sessionName().get(), "work");

    // By the second round the focus is already empty, and the three changes are still expected.
    for (int round = 0; round < 2; ++round) {
        focus.clear();
        EXPECT_EQ(changes, oneRound);
        changes.clear();
    }
    // Empty is nullopt, not a null id or an empty string.
    EXPECT_EQ(focus.serverId().get(), std::nullopt);
    EXPECT_EQ(focus.sessionName().get(), std::nullopt);
    EXPECT_EQ(focus.socketName().get(), std::nullopt);
}

} // namespace
} // namespace pelicarte
