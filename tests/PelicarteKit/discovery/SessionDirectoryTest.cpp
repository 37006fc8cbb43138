/*
 * Checks the per-server record of sessions, deputy cards and host names on its own, without a
 * connection. Listings and created sessions feed one roster per server, in which name and socket
 * together identify a session. Observers are told only of real changes, which the tests count
 * through subscriptions.
 */
#include "PelicarteKit/discovery/SessionDirectory.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace session_directory_test {

// The window count tells a listed session from a created one of the same address, as created ones
// here keep the default of 1.
TmuxSession session(const QString& name, const std::optional<QString>& socket = std::nullopt,
                    qint64 windows = 1) {
    TmuxSession listed;
    listed.name = name;
    listed.socketName = socket;
    listed.windowCount = windows;
    return listed;
}

// Shows each session as name@socket; without a socket the part after the @ is empty, as in
// "work@".
QStringList names(const QList<TmuxSession>& sessions) {
    QStringList shown;
    for (const TmuxSession& listed : sessions)
        shown.append(listed.name + QLatin1Char('@') + listed.socketName.value_or(QString()));
    return shown;
}

// The model is declared first because the directory is constructed with its address.
struct Directory {
    QObject model;
    SessionDirectory directory{&model};
    const QUuid server = QUuid::createUuid();

    // A server without a roster and one with an empty roster both give an empty list here, so
    // tests of absence ask contains() instead.
    QStringList roster() const { return names(directory.sessionsByServerId().get().value(server)); }
};

// A created session shows at once, once per address: a listed session of that name and socket
// stays as listed; the same name on another socket is another session.
TEST(SessionDirectory, ACreatedSessionShowsOncePerAddressUntilWithdrawn) {
    Directory d;
    d.directory.noteListing(d.server, {session("work", QStringLiteral("kc"), 3)});
    d.directory.noteCreatedSession(d.server, session("work", QStringLiteral("kc")));
    // Three windows show that the listed session survived; the created one would have brought 1.
    EXPECT_EQ(d.directory.sessionsByServerId().get().value(d.server).value(0).windowCount, 3);
    d.directory.noteCreatedSession(d.server, session("work"));
    d.directory.noteCreatedSession(d.server, session("work"));
    EXPECT_EQ(d.roster(), QStringList({"work@kc", "work@"}));

    // Withdrawal goes by the full address, so the session of the same name on socket kc stays.
    d.directory.withdrawCreatedSession(d.server, session("work"));
    EXPECT_EQ(d.roster(), QStringList{"work@kc"});

    // A server with no roster gets none from a withdrawal.
    const QUuid unlisted = QUuid::createUuid();
    d.directory.withdrawCreatedSession(unlisted, session("work"));
    EXPECT_FALSE(d.directory.sessionsByServerId().get().contains(unlisted));
    EXPECT_EQ(d.directory.totalLiveSessionCount(), 1);
}

// The same deputy cards or host name again announce nothing; a removed server loses its sessions
// and cards, and the other servers keep theirs.
TEST(SessionDirectory, RepeatsChangeNothingAndAForgottenServerLeavesNoTrace) {
    Directory d;
    int cardNotices = 0;
    int hostnameNotices = 0;
    // Subscribing delivers the current value at once, so each counter already stands at 1 before
    // the first write.
    d.directory.deputyDirectoryCardsByServerId().subscribe(&d.model,
                                                           [&](const auto&) { ++cardNotices; });
    d.directory.remoteHostnamesByServerId().subscribe(&d.model,
                                                      [&](const auto&) { ++hostnameNotices; });
    const QList<DeputyDirectoryCard> cards{{"Reviewer", "code-review", "Reads diffs", "live"}};
    d.directory.noteDeputyCards(d.server, cards);
    d.directory.noteDeputyCards(d.server, cards);
    d.directory.noteRemoteHostname(d.server, QStringLiteral("box"));
    d.directory.noteRemoteHostname(d.server, QStringLiteral("box"));
    EXPECT_EQ(cardNotices, 2) << "the first delivery and one write";
    EXPECT_EQ(hostnameNotices, 2);
    d.directory.noteDeputyCards(d.server, {});
    EXPECT_EQ(cardNotices, 3) << "no cards are cards too";

    const QUuid other = QUuid::createUuid();
    d.directory.noteListing(d.server, {session("a")});
    d.directory.noteListing(other, {session("b")});
    d.directory.noteDeputyCards(other, cards);
    // The other server has a session and cards of its own by now, so a removal that cleared too
    // much would show.
    d.directory.forgetServer(d.server);
    EXPECT_FALSE(d.directory.sessionsByServerId().get().contains(d.server));
    EXPECT_FALSE(d.directory.deputyDirectoryCardsByServerId().get().contains(d.server));
    EXPECT_EQ(names(d.directory.sessionsByServerId().get().value(other)), QStringList{"b@"});
    EXPECT_EQ(d.directory.deputyDirectoryCardsByServerId().get().value(other), cards);

    d.directory.dropDeputyCards(other);
    // Compared with a count taken here and not a fixed number, since the writes for the other
    // server and the removal may have announced changes too.
    const int afterDrop = cardNotices;
    d.directory.dropDeputyCards(other);
    EXPECT_EQ(cardNotices, afterDrop) << "nothing left to drop";
}

} // namespace session_directory_test
