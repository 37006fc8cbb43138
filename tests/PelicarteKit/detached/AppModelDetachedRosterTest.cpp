#include "../model/ManualSleeper.h"
#include "../model/ModelAnnouncements.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/detached/DetachedConversations.h"

#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::listDetachedClaude;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::ModelAnnouncements;
using pelicarte::testing::namedServer;
using pelicarte::testing::saveServers;

namespace app_model_detached_roster_test {

// count conversations on each server, their ages in minutes given by age(i).
QList<KCRScriptParser::Entry> conversations(int count, const std::function<int(int)>& age) {
    QList<KCRScriptParser::Entry> entries;
    for (int i = 0; i < count; ++i) {
        KCRScriptParser::Entry entry;
        entry.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        entry.title = QStringLiteral("conversation %1").arg(i);
        entry.subtitle = QStringLiteral("%1 minutes ago · 4 msgs").arg(age(i));
        entries.append(entry);
    }
    return entries;
}

TEST(AppModelDetachedRoster, AtMostTwoHundredAreShownYoungestFirstWithTheTotal) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    const Server first = namedServer(QStringLiteral("First"));
    const Server second = namedServer(QStringLiteral("Second"));
    saveServers(model.savedServersService(), {first, second});
    DetachedConversations& detached = model.detachedConversationsService();

    // 150 in all: shown as the pool has them, the servers' rows taken in turn.
    const auto oldFirst = conversations(100, [](int i) { return 1000 - i; });
    const auto oldSecond = conversations(50, [](int i) { return 2000 - i; });
    listDetachedClaude(detached, {{first.id, oldFirst}, {second.id, oldSecond}});
    model.detachedConversationsService().rebuildDetachedClaudeSessions();
    ASSERT_EQ(detached.detachedClaudeSessions().get().size(), 150);
    EXPECT_EQ(detached.detachedClaudeSessions().get().at(0),
              (DetachedConversationRef{first.id, oldFirst.at(0)}));
    EXPECT_EQ(detached.detachedClaudeSessions().get().at(1),
              (DetachedConversationRef{second.id, oldSecond.at(0)}));
    EXPECT_EQ(detached.detachedClaudeSessions().get().at(100),
              (DetachedConversationRef{first.id, oldFirst.at(50)}));
    EXPECT_EQ(detached.detachedClaudeSessionsTotal().get(), 150);

    // 250 in all: the 200 youngest, youngest first; the 50 oldest go.
    const auto entries = conversations(250, [](int i) { return (i * 37) % 250; });
    listDetachedClaude(detached, {{first.id, entries.mid(0, 125)}, {second.id, entries.mid(125)}});
    model.detachedConversationsService().rebuildDetachedClaudeSessions();
    const QList<DetachedConversationRef>& shown = detached.detachedClaudeSessions().get();
    ASSERT_EQ(shown.size(), 200);
    EXPECT_EQ(detached.detachedClaudeSessionsTotal().get(), 250);
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown.at(i).entry.subtitle, QStringLiteral("%1 minutes ago · 4 msgs").arg(i));
    EXPECT_EQ(shown.at(0).serverId, first.id) << "age 0 is the first entry of the first server";

    // The same pool again announces nothing.
    const ModelAnnouncements announcements(model);
    model.detachedConversationsService().rebuildDetachedClaudeSessions();
    EXPECT_EQ(announcements.count, 0);
}

TEST(AppModelDetachedRoster, CappedOrderKeepsTiesInPoolOrderAndFollowsNewAges) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    const Server server = namedServer(QStringLiteral("Only"));
    saveServers(model.savedServersService(), {server});
    DetachedConversations& detached = model.detachedConversationsService();
    const auto titles = [&detached] {
        QStringList shown;
        for (const DetachedConversationRef& ref : detached.detachedClaudeSessions().get())
            shown.append(ref.entry.title);
        return shown;
    };

    // 210 rows: the first ten without a readable age, the rest of three ages in turn, so that
    // the ten go and each age keeps its rows in pool order.
    auto entries = conversations(210, [](int i) { return i % 3; });
    for (int i = 0; i < 10; ++i)
        entries[i].subtitle = i % 2 ? std::optional<QString>() : QStringLiteral("long ago");
    listDetachedClaude(detached, {{server.id, entries}});
    detached.rebuildDetachedClaudeSessions();
    const auto expected = [](int firstAge) {
        QStringList inOrder;
        for (int age = 0; age < 3; ++age)
            for (int i = 10; i < 210; ++i)
                if ((i + firstAge) % 3 == age)
                    inOrder.append(QStringLiteral("conversation %1").arg(i));
        return inOrder;
    };
    EXPECT_EQ(titles(), expected(0));

    // The next refresh lists them with other ages, in texts that may take the old ones' place.
    entries.clear();
    listDetachedClaude(detached, {});
    entries = conversations(210, [](int i) { return (i + 1) % 3; });
    for (int i = 0; i < 10; ++i)
        entries[i].subtitle.reset();
    listDetachedClaude(detached, {{server.id, entries}});
    detached.rebuildDetachedClaudeSessions();
    EXPECT_EQ(titles(), expected(1));
}

// The model keeps the list in step with its own listing of sessions, a quarter of a second after
// the last change: a conversation that now runs in a live session leaves the list.
TEST(AppModelDetachedRoster, TheListFollowsTheSessionListingAQuarterOfASecondLater) {
    AppModelFixture fixture;
    ManualSleeper sleeper(fixture.now);
    fixture.dependencies.loopSleep = sleeper.sleeping();
    AppModel& model = fixture.make();
    const Server server = namedServer(QStringLiteral("Only"));
    saveServers(model.savedServersService(), {server});
    DetachedConversations& detached = model.detachedConversationsService();
    const auto entries = conversations(2, [](int i) { return i; });
    listDetachedClaude(detached, {{server.id, entries}});
    sleeper.advance(250ms);
    ASSERT_EQ(detached.detachedClaudeSessions().get().size(), 2)
        << "the rebuild that follows the model's construction";

    TmuxSession recovered;
    recovered.name = QStringLiteral("recover-") + entries.at(0).sessionId.left(8);
    pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, {recovered}}});
    sleeper.advance(200ms);
    EXPECT_EQ(detached.detachedClaudeSessions().get().size(), 2);
    sleeper.advance(50ms);
    ASSERT_EQ(detached.detachedClaudeSessions().get().size(), 1);
    EXPECT_EQ(detached.detachedClaudeSessions().get().at(0).entry.title, entries.at(1).title);
}

} // namespace app_model_detached_roster_test
