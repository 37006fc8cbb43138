/*
 * Checks the operations that edit the workspace list: adding, deleting, renaming, reordering and
 * choosing workspaces, and filing, moving and removing their items. Tests seed workspaces dated a
 * day before the fixture's clock, call the workspace list service, and read the result from the
 * live list, the workspace store or the written defaults. The older date makes it visible whether
 * an operation touched a workspace, since an edit stamps it with the current fixture time. Items
 * are matched by server, session and socket, and duplicates are merged into one.
 */
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

namespace app_model_workspace_upkeep_test {

// The items name a server that is not saved in the model; none of these operations needs it to be.
const QUuid serverA = QUuid::fromString(QStringLiteral("12345678-9ABC-DEF0-1234-56789ABCDEF0"));
const QString activeKey = QStringLiteral("pelicarte.activeWorkspaceId");

WorkspaceItem item(const QString& session, std::optional<QString> socket = std::nullopt,
                   std::optional<QString> title = std::nullopt) {
    return pelicarte::testing::item(serverA, session, std::move(socket), std::move(title));
}

class AppModelWorkspaceUpkeepTest : public ::testing::Test {
protected:
    // The model is a reference, so it has to be bound here. The fixture is declared before it and
    // therefore exists when make() is called.
    AppModelWorkspaceUpkeepTest() : model(fixture.make()) {}

    // Workspaces named by their letters, in order, with sortIndex 0, 1, ...
    QList<QUuid> seed(const QStringList& names, QList<QList<WorkspaceItem>> items = {}) {
        QList<Workspace> list;
        // Missing entries in items give an empty workspace, because value() returns a default
        // beyond the end of the list.
        for (qsizetype i = 0; i < names.size(); ++i)
            list.append(Workspace{QUuid::createUuid(), names[i], items.value(i), i, earlier,
                                  earlier, std::nullopt});
        model.workspaceListService().replaceWorkspaces(list);
        QList<QUuid> ids;
        for (const Workspace& w : list)
            ids.append(w.id);
        return ids;
    }

    const Workspace& at(qsizetype index) const {
        return model.workspaceList().workspaces().get().at(index);
    }
    QStringList names() const {
        QStringList result;
        for (const Workspace& w : model.workspaceList().workspaces().get())
            result.append(w.name);
        return result;
    }
    // Reads what was written to the defaults, not what the model holds in memory. A missing key
    // gives nullopt and so differs from a stored empty text.
    std::optional<QString> storedActive() const {
        const auto settings = fixture.writtenStandard();
        return settings->contains(activeKey) ? std::optional(settings->value(activeKey).toString())
                                             : std::nullopt;
    }

    AppModelFixture fixture;
    AppModel& model;
    // Depends on fixture being declared first. One day of distance is enough to tell an untouched
    // workspace from one stamped now.
    const QDateTime earlier = fixture.now.addDays(-1);
};

// ---- Workspaces ----

TEST_F(AppModelWorkspaceUpkeepTest, ANewWorkspaceTakesOneMoreThanTheLargestIndexAndBecomesActive) {
    seed({"a", "b"});
    QList<Workspace> reordered = model.workspaceList().workspaces().get();
    // The indexes become 0 and 5, so the new workspace must get 6; counting the workspaces would
    // give 2.
    reordered[1].sortIndex = 5;
    model.workspaceListService().replaceWorkspaces(reordered);
    const QUuid id = model.workspaceListService().addWorkspace(QStringLiteral("c"));
    EXPECT_EQ(at(2).sortIndex, 6);
    EXPECT_EQ(at(2).createdAt, fixture.now);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), id);
    EXPECT_EQ(storedActive(), json::uuidText(id));
    EXPECT_EQ(fixture.workspaces->loadAll(), model.workspaceList().workspaces().get());

    // With an empty list there is no largest index, and numbering starts at 0.
    model.workspaceListService().replaceWorkspaces({});
    model.workspaceListService().addWorkspace(QStringLiteral("first"));
    EXPECT_EQ(at(0).sortIndex, 0);
}

TEST_F(AppModelWorkspaceUpkeepTest, DeletingTheActiveWorkspaceActivatesTheFirstInListOrder) {
    const QList<QUuid> ids = seed({"a", "b", "c"});
    QList<Workspace> resorted = model.workspaceList().workspaces().get();
    // The first workspace gets the highest index but keeps its place, as replaceWorkspaces does
    // not sort the list.
    resorted[0].sortIndex = 9;
    model.workspaceListService().replaceWorkspaces(resorted);
    model.workspaceListService().setActiveWorkspace(ids[1]);
    // Deleting a workspace that is not active leaves the choice alone.
    model.workspaceListService().deleteWorkspace(ids[2]);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), ids[1]);
    model.workspaceListService().deleteWorkspace(ids[1]);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), ids[0]);
    // Deleting does not renumber the workspaces that remain.
    EXPECT_EQ(at(0).sortIndex, 9);

    // A stale active id resets to the first workspace.
    model.workspaceListService().setActiveWorkspace(ids[2]);
    // The id was deleted above, so nothing is removed here, but the active id is still repaired.
    model.workspaceListService().deleteWorkspace(ids[2]);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), ids[0]);

    // Deleting the last workspace leaves nothing to activate, so the stored key has to go as well.
    model.workspaceListService().deleteWorkspace(ids[0]);
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), std::nullopt);
    EXPECT_EQ(storedActive(), std::nullopt);
    EXPECT_TRUE(fixture.workspaces->loadAll().isEmpty());
}

TEST_F(AppModelWorkspaceUpkeepTest, RenameStoresTheNameAsGivenAndIgnoresUnknownIds) {
    const QList<QUuid> ids = seed({"a"});
    model.workspaceListService().renameWorkspace(QUuid::createUuid(), QStringLiteral("x"));
    EXPECT_EQ(names(), QStringList{"a"});
    // An empty name is accepted as it is; no default name takes its place.
    model.workspaceListService().renameWorkspace(ids[0], QString());
    EXPECT_EQ(names(), QStringList{""});
    EXPECT_EQ(at(0).updatedAt, fixture.now);
    EXPECT_EQ(fixture.workspaces->loadAll(), model.workspaceList().workspaces().get());
}

TEST_F(AppModelWorkspaceUpkeepTest, MovingRenumbersEveryWorkspace) {
    // Offsets and destination both count positions in the list before the move, and the
    // destination is the gap in front of that position. Moving 0 to 2 puts a before c and gives b,
    // a, c; destination 3 is the end of the list.
    struct Case {
        QSet<qsizetype> offsets;
        qsizetype destination;
        QStringList order;
    };
    for (const Case& c : {Case{{0}, 2, {"b", "a", "c"}}, Case{{2}, 0, {"c", "a", "b"}},
                          Case{{0, 2}, 3, {"b", "a", "c"}}, Case{{0}, 3, {"b", "c", "a"}}}) {
        seed({"a", "b", "c"});
        model.workspaceListService().moveWorkspaces(c.offsets, c.destination);
        EXPECT_EQ(names(), c.order);
        for (qsizetype i = 0; i < 3; ++i) {
            EXPECT_EQ(at(i).sortIndex, i);
            // Every workspace is stamped, even one that keeps its index, such as c in the first
            // row.
            EXPECT_EQ(at(i).updatedAt, fixture.now);
        }
    }
}

TEST_F(AppModelWorkspaceUpkeepTest, ChoosingAWorkspacePersistsOnlyChanges) {
    const QUuid unknown = QUuid::createUuid();
    // An id that belongs to no workspace is accepted and stored.
    model.workspaceListService().setActiveWorkspace(unknown);
    EXPECT_EQ(storedActive(), json::uuidText(unknown));
    // The key is removed behind the model's back. Choosing the same id again is no change, so
    // nothing is written and the key stays missing.
    fixture.dependencies.standardDefaults->remove(activeKey);
    model.workspaceListService().setActiveWorkspace(unknown);
    EXPECT_EQ(storedActive(), std::nullopt);
}

// ---- Items ----

TEST_F(AppModelWorkspaceUpkeepTest, DefaultSocketSpellingsNameOneSession) {
    // The last field is the expected number of items: 1 when both spellings name one session, 2
    // when they are different sockets.
    struct Case {
        std::optional<QString> stored, filed;
        qsizetype items;
    };
    // No socket, an empty one and default are the same. The comparison respects letter case, so
    // Default is a socket of its own.
    for (const Case& c :
         {Case{QStringLiteral("default"), std::nullopt, 1},
          Case{QString(), QStringLiteral("default"), 1}, Case{std::nullopt, QString(), 1},
          Case{std::nullopt, QStringLiteral("Default"), 2}}) {
        const QList<QUuid> ids = seed({"a"}, {{item("s", c.stored)}});
        model.workspaceListService().addItem(item("s", c.filed, QStringLiteral("Title")), ids[0]);
        EXPECT_EQ(at(0).items.size(), c.items);
    }
}

TEST_F(AppModelWorkspaceUpkeepTest, FilingAgainOnlyFillsEmptyFieldsAndSavesOnChange) {
    // The title is an empty string rather than nullopt, and it still counts as a field to fill.
    const WorkspaceItem existing = item("s", std::nullopt, QString());
    const QList<QUuid> ids = seed({"a"}, {{existing}});
    model.workspaceListService().addItem(item("s", std::nullopt, QStringLiteral("Title")), ids[0]);
    EXPECT_EQ(at(0).items[0].cachedTitle, QStringLiteral("Title"));
    // The stored item is updated in place and keeps its id; the offered item's id is dropped.
    EXPECT_EQ(at(0).items[0].id, existing.id);
    EXPECT_EQ(at(0).updatedAt, fixture.now);
    EXPECT_EQ(fixture.workspaces->loadAll(), model.workspaceList().workspaces().get());

    // The clock moves on so that an unwanted change would show as a new timestamp.
    fixture.now = fixture.now.addSecs(60);
    model.workspaceListService().addItem(item("s", std::nullopt, QStringLiteral("Other")), ids[0]);
    EXPECT_EQ(at(0).items[0].cachedTitle, QStringLiteral("Title"));
    // The title was already filled, so the offer changes nothing and the workspace keeps its
    // earlier stamp.
    EXPECT_NE(at(0).updatedAt, fixture.now);
}

TEST_F(AppModelWorkspaceUpkeepTest, AgentReferencesMergeByTheirRules) {
    const auto ref = [](AgentKind kind, const QString& id, std::optional<QString> owner) {
        return ProviderSessionRef{kind, id, std::move(owner), std::nullopt};
    };
    // Shows the reference stored first, the one offered by filing the session again, and the one
    // that must remain.
    struct Case {
        const char* name;
        std::optional<ProviderSessionRef> existing, offered, result;
    };
    const auto usable = ref(AgentKind::claude, QStringLiteral("abc"), std::nullopt);
    // Ids are compared without outer spaces and letter case, so " ABC " is the conversation abc
    // and only adds the owner, while the stored id keeps its form. Without a match the offered
    // owner is ignored, and the same id under another agent kind is no match.
    for (const Case& c : {
             Case{"unknown kind takes the usable one", ref(AgentKind::unknown, "x", {}), usable,
                  usable},
             Case{"same conversation fills the owner", usable,
                  ref(AgentKind::claude, QStringLiteral(" ABC "), QStringLiteral("amy")),
                  ref(AgentKind::claude, QStringLiteral("abc"), QStringLiteral("amy"))},
             Case{"another conversation changes nothing", usable,
                  ref(AgentKind::claude, QStringLiteral("zzz"), QStringLiteral("amy")), usable},
             Case{"another kind changes nothing", usable,
                  ref(AgentKind::codex, QStringLiteral("abc"), QStringLiteral("amy")), usable},
         }) {
        WorkspaceItem existing = item("s");
        existing.providerSessionRef = c.existing;
        WorkspaceItem offered = item("s");
        offered.providerSessionRef = c.offered;
        const QList<QUuid> ids = seed({"a"}, {{existing}});
        model.workspaceListService().addItem(offered, ids[0]);
        EXPECT_EQ(at(0).items[0].providerSessionRef, c.result) << c.name;
    }
}

// The title exists only in the third workspace, under the socket default, and still has to reach
// the target.
TEST_F(AppModelWorkspaceUpkeepTest, MovingCarriesFieldsFromEveryWorkspace) {
    WorkspaceItem source = item("s");
    source.layout = PaneLayout{1, 2, 3, 4, 0};
    WorkspaceItem third = item("s", QStringLiteral("default"), QStringLiteral("Known title"));
    WorkspaceItem targetCopy = item("s");
    targetCopy.layout = PaneLayout{5, 6, 7, 8, 1};
    const QList<QUuid> ids = seed({"from", "to", "third"}, {{source}, {targetCopy}, {third}});

    model.workspaceListService().moveItem(serverA, QStringLiteral("s"), std::nullopt, ids[0],
                                          ids[1]);
    EXPECT_TRUE(at(0).items.isEmpty());
    ASSERT_EQ(at(1).items.size(), 1);
    // The copy already in the target survives with its own id and layout; the source's layout does
    // not replace it.
    EXPECT_EQ(at(1).items[0].id, targetCopy.id);
    EXPECT_EQ(at(1).items[0].layout, targetCopy.layout);
    EXPECT_EQ(at(1).items[0].cachedTitle, QStringLiteral("Known title"));
    EXPECT_EQ(at(2).items.size(), 1) << "moveItem leaves other copies";

    // Across workspaces: only the target keeps it; a fresh item without a layout arrives.
    fixture.now = fixture.now.addSecs(60);
    model.workspaceListService().moveItemAcrossWorkspaces(serverA, QStringLiteral("s"),
                                                          std::nullopt, ids[0]);
    ASSERT_EQ(at(0).items.size(), 1);
    // No copy was left in this workspace, so a new item is made. The known title is carried over,
    // the layout is not.
    EXPECT_NE(at(0).items[0].id, targetCopy.id);
    EXPECT_EQ(at(0).items[0].layout, std::nullopt);
    EXPECT_EQ(at(0).items[0].cachedTitle, QStringLiteral("Known title"));
    EXPECT_TRUE(at(1).items.isEmpty());
    EXPECT_TRUE(at(2).items.isEmpty());
    // A workspace that lost its item is stamped too.
    EXPECT_EQ(at(1).updatedAt, fixture.now);
    EXPECT_EQ(fixture.workspaces->loadAll(), model.workspaceList().workspaces().get());
}

TEST_F(AppModelWorkspaceUpkeepTest, MovesToAMissingWorkspaceChangeNothing) {
    const QList<QUuid> ids = seed({"a", "b"}, {{item("s")}, {item("s")}});
    // The later comparison covers ids and timestamps, so even a save without a visible change
    // would be caught.
    const QList<Workspace> before = model.workspaceList().workspaces().get();
    model.workspaceListService().moveItem(serverA, QStringLiteral("s"), std::nullopt, ids[0],
                                          QUuid::createUuid());
    // This move clears the other workspaces, so without a check of the target first the session
    // would vanish from all of them.
    model.workspaceListService().moveItemAcrossWorkspaces(serverA, QStringLiteral("s"),
                                                          std::nullopt, QUuid::createUuid());
    EXPECT_EQ(model.workspaceList().workspaces().get(), before);
}

TEST_F(AppModelWorkspaceUpkeepTest, MovingEverythingCollapsesDuplicatesAndEmptiesTheSource) {
    WorkspaceItem first = item("s", std::nullopt, QStringLiteral("T"));
    first.layout = PaneLayout{1, 1, 1, 1, 0};
    const QList<QUuid> ids = seed({"a", "b"}, {{first, item("s"), item("t")}, {}});
    // Moving a workspace into itself does nothing; even the duplicate s stays.
    model.workspaceListService().moveAllItems(ids[0], ids[0]);
    EXPECT_EQ(at(0).items.size(), 3);
    model.workspaceListService().moveAllItems(ids[0], ids[1]);
    EXPECT_TRUE(at(0).items.isEmpty());
    // The three items become two, because both entries for s merge into one.
    ASSERT_EQ(at(1).items.size(), 2);
    EXPECT_EQ(at(1).items[0].cachedTitle, QStringLiteral("T"));
    // As with a move across workspaces, the item arriving here is new: it keeps the title but
    // neither the layout nor the id.
    EXPECT_EQ(at(1).items[0].layout, std::nullopt);
    EXPECT_NE(at(1).items[0].id, first.id);
}

TEST_F(AppModelWorkspaceUpkeepTest, RemovingAndLayingOutByItemId) {
    const WorkspaceItem kept = item("s");
    const QList<QUuid> ids = seed({"a"}, {{kept}});
    // An unknown item id leaves the workspace unstamped.
    model.workspaceListService().updatePaneLayout(PaneLayout{1, 2, 3, 4, 5}, QUuid::createUuid(),
                                                  ids[0]);
    EXPECT_EQ(at(0).updatedAt, earlier);
    model.workspaceListService().updatePaneLayout(PaneLayout{1, 2, 3, 4, 5}, kept.id, ids[0]);
    EXPECT_EQ(at(0).items[0].layout, (PaneLayout{1, 2, 3, 4, 5}));

    // Moves the clock past any stamp from the layout change, so the next check sees only what
    // removeItem does.
    fixture.now = fixture.now.addSecs(5);
    model.workspaceListService().removeItem(QUuid::createUuid(), ids[0]);
    EXPECT_EQ(at(0).items.size(), 1);
    // Unlike updatePaneLayout, removeItem stamps the workspace even when no item has the id.
    EXPECT_EQ(at(0).updatedAt, fixture.now);
    model.workspaceListService().removeItem(kept.id, ids[0]);
    EXPECT_TRUE(at(0).items.isEmpty());
}

} // namespace app_model_workspace_upkeep_test
