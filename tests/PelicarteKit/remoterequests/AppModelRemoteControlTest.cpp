/*
 * Drives the session services of a fixture model directly, without panes or request files. Two
 * saved servers with partly equal session names are listed, and the tests then select sessions,
 * register terminals, switch the reading view and note typing. A selection shows up as a new
 * intent whose token can be claimed, while typing and reading act on the one active terminal.
 * Server, session name and socket together identify a session throughout.
 */
#include "../model/CuratedListStore.h"
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_remote_control_test {

// Holds a model over two saved servers, "First box" with dup, sock and plain, and "Second" with
// dup and other. The names are chosen so that server, socket and order each decide some case.
class AppModelRemoteControl : public ::testing::Test {
protected:
    AppModelRemoteControl() {
        // The store has to be in the dependencies before make() builds the model, or the model
        // would not write to the one the tests inspect.
        fixture.dependencies.recentlyUsedStore = recents;
        fixture.make();
        // Both servers list a "dup"; the second server is listed first in the hash on purpose.
        saveServers(model().savedServersService(), {first, second});
        pelicarte::testing::listSessions(
            model().sessionDirectoryService(),
            {{second.id, {listed("dup"), listed("other", QString("kc"))}},
             {first.id, {listed("dup"), listed("sock", QString("kc")), listed("plain")}}});
    }

    AppModel& model() { return *fixture.model; }
    // Returns the live value by reference, so a test that wants to compare with an earlier intent
    // must copy it before the next selection.
    const std::optional<RemoteControlSelectIntent>& intent() {
        return model().remoteControl().remoteControlSelectIntent().get();
    }
    std::optional<SessionStateKey> active() { return model().sessionViewingService().activeTerminal(); }

    AppModelFixture fixture;
    // Shared with the model, which lets a test count the writes and read the stored entries from
    // outside.
    std::shared_ptr<CuratedListStore<RecentlyUsedSession>> recents =
        std::make_shared<CuratedListStore<RecentlyUsedSession>>();
    const Server first = namedServer(QStringLiteral("First box"));
    const Server second = namedServer(QStringLiteral("Second"));
};

TEST_F(AppModelRemoteControl, TheLastPaneStartedIsActiveAndOnlyItClearsItself) {
    QByteArrayList typed;
    // Each handler marks the bytes with its own letter, so the typed list shows which terminal
    // received them.
    model().sessionViewingService().registerActiveTerminal(
        first.id, "a", std::nullopt, [&](const QByteArray& bytes) { typed.append("a:" + bytes); });
    model().sessionViewingService().registerActiveTerminal(
        first.id, "b", QString("kc"), [&](const QByteArray& bytes) { typed.append("b:" + bytes); });
    // None of these three calls may clear anything: "a" is no longer the active one, and "b" was
    // registered on socket kc, which neither an empty nor an absent socket matches.
    model().sessionViewingService().clearActiveTerminal(first.id, "a", std::nullopt);
    model().sessionViewingService().clearActiveTerminal(first.id, "b", QString());
    model().sessionViewingService().clearActiveTerminal(first.id, "b", std::nullopt);
    EXPECT_EQ(active(), (SessionStateKey{first.id, "b", QString("kc")}));
    EXPECT_TRUE(model().sessionViewingService().typeIntoActiveTerminal("ls\r"));
    EXPECT_EQ(typed, QByteArrayList({"b:ls\r"}));

    // Only the full key of server, name and socket clears the terminal. Typing then reports false
    // and the earlier handler gets no more bytes.
    model().sessionViewingService().clearActiveTerminal(first.id, "b", QString("kc"));
    EXPECT_EQ(active(), std::nullopt);
    EXPECT_FALSE(model().sessionViewingService().typeIntoActiveTerminal("pwd\r"));
    EXPECT_EQ(typed, QByteArrayList({"b:ls\r"}));
    // Without an active terminal the reading state, a reading change and the title all answer with
    // nothing, not with false or an empty text.
    EXPECT_EQ(model().remoteControl().remoteControlReadingState(), std::nullopt);
    EXPECT_EQ(
        model().remoteControl().remoteControlSetReading(RemoteControlProtocol::ReadingIntent::on),
        std::nullopt);
    EXPECT_EQ(model().remoteControl().remoteControlSelectedSessionTitle(), std::nullopt);
}

TEST_F(AppModelRemoteControl, NumbersCountServersInTheirSavedOrder) {
    const QList<SessionRef> refs = model().remoteControl().remoteControlOrderedSessionRefs();
    QStringList ids;
    for (const SessionRef& ref : refs)
        ids.append(ref.id());
    // The three sessions of the first saved server come before the two of the second, each group
    // in its listed order. The index used for selecting is the position in this list.
    EXPECT_EQ(ids, QStringList({StarredSession::rowId(first.id, {}, "dup"),
                                StarredSession::rowId(first.id, QString("kc"), "sock"),
                                StarredSession::rowId(first.id, {}, "plain"),
                                StarredSession::rowId(second.id, {}, "dup"),
                                StarredSession::rowId(second.id, QString("kc"), "other")}));

    // Indexes start at zero: 0 is dup, 1 is sock and 2 is plain.
    EXPECT_EQ(model().remoteControl().remoteControlSelectSession(2), "plain");
    ASSERT_TRUE(intent());
    // A copy, because the reference from intent() would follow the later selections.
    const RemoteControlSelectIntent chosen = *intent();
    // The token is compared with itself, so only the other members count here.
    EXPECT_EQ(chosen, (RemoteControlSelectIntent{first.id, "plain", std::nullopt, std::nullopt,
                                                 chosen.token}))
        << "no title when the display name is the tmux name";
    // With five refs the valid indexes are 0 to 4, so -1 and 5 are the nearest misses. A miss
    // selects nothing and leaves the published intent, token included, as it was.
    for (const qsizetype out : {qsizetype(-1), refs.size()}) {
        EXPECT_EQ(model().remoteControl().remoteControlSelectSession(out), std::nullopt);
        EXPECT_EQ(intent(), chosen);
    }

    // Choosing the same session again still publishes a request of its own with the next token, so
    // the second choice can be acted on too.
    model().remoteControl().remoteControlSelectSession(2);
    const qint64 n = intent()->token;
    EXPECT_EQ(n, chosen.token + 1);
    EXPECT_TRUE(model().remoteControl().claimRemoteControlOpen(n));
    EXPECT_FALSE(model().remoteControl().claimRemoteControlOpen(n));
    // This is the token of the first selection. It was never claimed itself, but claiming the
    // later one has overtaken it.
    EXPECT_FALSE(model().remoteControl().claimRemoteControlOpen(n - 1));
    model().remoteControl().remoteControlSelectSession(2);
    EXPECT_TRUE(model().remoteControl().claimRemoteControlOpen(intent()->token));
    EXPECT_EQ(intent()->token, n + 1);
}

// Session and socket names must match exactly, including case and spaces. A server is given by
// name, trimmed but case-sensitive, or by id in either case; an empty server or socket text
// restricts nothing. If several sessions fit, the first in saved server order wins, so a bare
// "dup" is the one on the first server.
TEST_F(AppModelRemoteControl, NamesMatchByTheirRules) {
    const QString firstId = first.id.toString(QUuid::WithoutBraces);
    const struct {
        QString name;
        std::optional<QString> server;
        std::optional<QString> socket;
        std::optional<QUuid> serverId; // none: nothing selected
    } cases[] = {
        {"dup", std::nullopt, std::nullopt, first.id},
        {"dup ", std::nullopt, std::nullopt, std::nullopt},
        {"Dup", std::nullopt, std::nullopt, std::nullopt},
        {"dup", QString("  Second \n"), std::nullopt, second.id},
        {"dup", QString("second"), std::nullopt, std::nullopt},
        {"dup", firstId.toUpper(), std::nullopt, first.id},
        {"dup", " " + second.id.toString(QUuid::WithoutBraces).toLower(), std::nullopt, second.id},
        {"dup", QString(""), QString(""), first.id},
        {"dup", std::nullopt, QString("kc"), std::nullopt},
        {"sock", std::nullopt, QString("kc"), first.id},
        {"sock", std::nullopt, QString("KC"), std::nullopt},
        {"other", QString("First box"), std::nullopt, std::nullopt},
    };
    // The cases run on one model and the intent of an earlier case stays published, so a miss is
    // recognised by an unchanged intent, not by an empty one.
    for (const auto& c : cases) {
        // A selection publishes a new intent, with the next token.
        const std::optional<RemoteControlSelectIntent> before = intent();
        const std::optional<QString> shown =
            model().remoteControl().remoteControlSelectSession(c.name, c.server, c.socket);
        const std::string label = (c.name + "/" + c.server.value_or("-")).toStdString();
        EXPECT_EQ(intent() != before, c.serverId.has_value()) << label;
        EXPECT_EQ(shown.has_value(), c.serverId.has_value()) << label;
        // Testing intent() as well keeps a failed selection from dereferencing an empty optional,
        // so the remaining cases still run.
        if (c.serverId && intent()) {
            EXPECT_EQ(intent()->serverId, *c.serverId) << label;
            EXPECT_EQ(intent()->sessionName, c.name) << label;
        }
    }
}

TEST_F(AppModelRemoteControl, ReadingFollowsTheIntentForTheActiveTerminal) {
    // No typing handler is needed, as switching the reading view sends nothing to the terminal.
    model().sessionViewingService().registerActiveTerminal(first.id, "plain", std::nullopt, nullptr);
    using RemoteControlProtocol::ReadingIntent;
    // The steps build on each other: on and off may be repeated without effect, and the last two
    // toggles start from off, giving true and then false.
    const struct {
        ReadingIntent intent;
        bool result;
    } steps[] = {{ReadingIntent::on, true},     {ReadingIntent::on, true},
                 {ReadingIntent::off, false},   {ReadingIntent::off, false},
                 {ReadingIntent::toggle, true}, {ReadingIntent::toggle, false}};
    for (const auto& step : steps) {
        EXPECT_EQ(model().remoteControl().remoteControlSetReading(step.intent), step.result);
        EXPECT_EQ(model().remoteControl().remoteControlReadingState(), step.result);
        // The hidden tool activity and the opened date must change together with the reading
        // state. An opened date is present only while the view is on.
        EXPECT_EQ(model().sessionViewingService().isHidingToolActivity(first.id, "plain", std::nullopt),
                  step.result);
        EXPECT_EQ(model()
                      .readingViewRecordsService()
                      .readableOpenedDate(first.id, "plain", std::nullopt)
                      .has_value(),
                  step.result);
    }
    EXPECT_EQ(model().remoteControl().remoteControlSelectedSessionTitle(), "plain");
}

TEST_F(AppModelRemoteControl, TypingKeepsRecentsCurrentAndWritesARunOfKeysOnce) {
    // Two keys 999 ms apart lead to a single write by the time of the flush, and the stored entry
    // carries the time of the second key.
    model().sessionViewingService().noteUserTyped(first.id, "s", std::nullopt);
    fixture.now = fixture.now.addMSecs(999);
    model().sessionViewingService().noteUserTyped(first.id, "s", std::nullopt);
    model().favoritesService().flushRecentlyUsed();
    EXPECT_EQ(recents->writes, 1);
    EXPECT_EQ(recents->entries, QList({RecentlyUsedSession{first.id, "s", {}, fixture.now}}));
    // Another socket is another session.
    model().sessionViewingService().noteUserTyped(first.id, "s", QString());
    // An empty socket text is kept apart from an absent one here, so the same name now stands in
    // the list twice.
    EXPECT_EQ(model().favorites().recentlyUsedSessions().get().size(), 2);

    // With the two "s" entries this makes 27 sessions, two more than the list keeps. The newest
    // goes to the front, so n24 is first and n0 last.
    for (int i = 0; i < 25; ++i)
        model().sessionViewingService().noteUserTyped(first.id, QStringLiteral("n%1").arg(i),
                                               std::nullopt);
    const QList<RecentlyUsedSession>& list = model().favorites().recentlyUsedSessions().get();
    // The size is asserted because first() and last() need a list that is not empty.
    ASSERT_EQ(list.size(), 25);
    EXPECT_EQ(list.first().tmuxSessionName, "n24");
    EXPECT_EQ(list.last().tmuxSessionName, "n0") << "the two oldest dropped off";
}

} // namespace app_model_remote_control_test
