#include "PelicarteKit/detached/DetachedConversationListModel.h"

#include "PelicarteKit/detached/DetachedConversations.h"

#include "support/ListModelWatch.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

struct RosterChange {
    const char* name;
    // From the conversations "a", "b" and "c" of one server, listed in that order.
    std::function<void(QList<DetachedConversationRef>&)> change;
    std::string signalLines;
};

// Each change of the roster reaches the views as the fewest row signals, and the rows end as the
// roster lists them.
TEST(DetachedConversationListModelTest, RowsFollowEachRebuildOfTheRoster) {
    const QUuid server = QUuid::createUuid();
    const auto conversation = [&server](const QString& id) {
        KCRScriptParser::Entry entry;
        entry.sessionId = id;
        entry.title = "Work on " + id;
        return DetachedConversationRef{server, entry};
    };
    const QList<RosterChange> changes{
        {"appears", [&](auto& refs) { refs.insert(1, conversation("x")); }, "insert 1"},
        {"goes", [](auto& refs) { refs.removeAt(1); }, "remove 1"},
        {"retitled", [](auto& refs) { refs[1].entry.title = "Fix the build"; },
         "change 1 ref,display"},
        {"new facts", [](auto& refs) { refs[0].entry.subtitle = "5 min ago · 3 msgs"; },
         "change 0 ref,subtitle"},
        {"another agent", [](auto& refs) { refs[2].entry.agentKind = AgentKind::codex; },
         "change 2 ref,agentKind"},
        {"moves up", [](auto& refs) { refs.move(2, 0); }, "move 2 to 0"},
        {"the listing empties", [](auto& refs) { refs.clear(); }, "remove 0-2"},
        {"one goes and another appears",
         [&](auto& refs) {
             refs.removeAt(0);
             refs.append(conversation("x"));
         },
         "remove 0; insert 2"},
        {"the same again", [](auto&) {}, ""},
    };
    for (const RosterChange& rosterChange : changes) {
        SCOPED_TRACE(rosterChange.name);
        testing::AppModelFixture fixture;
        fixture.make();
        DetachedConversations& detached = fixture.detachedConversationsService();
        QList<DetachedConversationRef> refs{conversation("a"), conversation("b"),
                                            conversation("c")};
        testing::listDetachedRoster(detached, refs);
        DetachedConversationListModel rows(detached);
        ASSERT_EQ(rows.refs(), refs);

        testing::ListModelWatch watch(rows);
        rosterChange.change(refs);
        testing::listDetachedRoster(detached, refs);
        EXPECT_EQ(watch.take(), rosterChange.signalLines);
        EXPECT_EQ(rows.refs(), detached.detachedClaudeSessions().get());
        EXPECT_TRUE(watch.complaints().isEmpty()) << watch.complaints().join("\n").toStdString();
    }
}

// A row shows its conversation's listing through the roles.
TEST(DetachedConversationListModelTest, RolesCarryWhatARowShows) {
    testing::AppModelFixture fixture;
    fixture.make();
    DetachedConversationRef ref;
    ref.serverId = QUuid::createUuid();
    ref.entry.sessionId = "conv-1";
    ref.entry.title = "Fix the build";
    ref.entry.agentKind = AgentKind::gemini;
    testing::listDetachedRoster(fixture.detachedConversationsService(), {ref});
    const DetachedConversationListModel& rows =
        fixture.detachedConversationsService().detachedClaudeSessionsModel();
    const QModelIndex row = rows.index(0);
    EXPECT_EQ(rows.data(row, Qt::DisplayRole).toString(), "Fix the build");
    EXPECT_EQ(rows.data(row, DetachedConversationListModel::identityRole).toString(), ref.id());
    EXPECT_EQ(
        rows.data(row, DetachedConversationListModel::refRole).value<DetachedConversationRef>(),
        ref);
    EXPECT_EQ(rows.data(row, DetachedConversationListModel::agentKindRole).value<AgentKind>(),
              AgentKind::gemini);
    EXPECT_FALSE(rows.data(row, DetachedConversationListModel::subtitleRole).isValid());
}

} // namespace
} // namespace pelicarte
