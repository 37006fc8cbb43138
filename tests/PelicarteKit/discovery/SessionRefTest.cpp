/*
 * Pins the strings a SessionRef yields and what its equality covers. One table drives both forms
 * of cardIdentity, the member and the static one, with the same inputs, so the two have to agree
 * on separators, absent sockets and the spelling of a creation time. A second test separates
 * equality from the id: the state counts for the first and not for the second.
 */
#include "PelicarteKit/discovery/SessionRef.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace session_ref_test {

const QUuid server = QUuid::fromString(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
// The id must spell the UUID in capitals and without braces, although the server is parsed from
// lower case.
const QString prefix = QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0");

TEST(SessionRef, IdAndCardIdentity) {
    struct Case {
        const char* name;
        std::optional<QString> socket;
        std::optional<QDateTime> createdAt;
        QString id, card;
    };
    // Without a socket the middle field stays empty but keeps both its bars, and the card adds a
    // third bar even when no time follows it.
    const QString base = prefix + QStringLiteral("||main");
    for (const Case& c : {
             Case{"no socket, no creation time", std::nullopt, std::nullopt, base, base + "|"},
             Case{"empty socket spells like none", QString(), std::nullopt, base, base + "|"},
             Case{"whole seconds keep a fraction", std::nullopt,
                  QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), base,
                  base + "|1700000000.0"},
             Case{"milliseconds in shortest form", QStringLiteral("kc"),
                  QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC), prefix + "|kc|main",
                  prefix + "|kc|main|1700000000.25"},
         }) {
        const SessionRef ref{server, QStringLiteral("main"), c.socket, std::nullopt, c.createdAt};
        EXPECT_EQ(ref.id(), c.id) << c.name;
        EXPECT_EQ(ref.cardIdentity(), c.card) << c.name;
        EXPECT_EQ(SessionRef::cardIdentity(server, c.socket, QStringLiteral("main"), c.createdAt),
                  c.card)
            << c.name;
    }
}

TEST(SessionRef, SameSessionWithAnotherStateIsUnequalButSharesItsId) {
    const SessionRef busy{server, QStringLiteral("s"), std::nullopt, AwaitingState::agentBusy, {}};
    SessionRef ready = busy;
    ready.state = AwaitingState::agentReady;
    EXPECT_NE(busy, ready);
    EXPECT_EQ(busy.id(), ready.id());
}

} // namespace session_ref_test
