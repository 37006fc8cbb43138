/*
 * Changes the curated lists through the model's services and checks three things: the values the
 * model then shows, how often each list was written, and which save message stands. The fixture
 * class keeps a pointer to each store it hands to the model, so a test can read a store's entries
 * and write count directly, or set its failure text to make saves fail. Changes go in through
 * curationAsking(), favoritesService() and sessionViewingService(), and results come back through
 * curation() and storageNotices(). The last test puts no stores in at all.
 */
#include "../model/CuratedListStore.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_curation_test {

// Model and test share each store, so tagStore->entries is what the model last handed over for
// saving, while curation() is what it shows. Several tests compare the two.
class AppModelCurationTest : public ::testing::Test {
protected:
    // The stores are declared after the fixture but exist by now, since all members are
    // initialised before the body runs. The model is made last, from the finished dependencies.
    AppModelCurationTest() {
        fixture.dependencies.tagStore = tagStore;
        fixture.dependencies.sessionTagsStore = membershipStore;
        fixture.dependencies.cannedPromptsStore = promptStore;
        fixture.dependencies.dispatchDestinationsStore = destinationStore;
        fixture.dependencies.starredSessionsStore = starStore;
        fixture.dependencies.recentlyUsedStore = recentStore;
        fixture.make();
    }

    AppModel& model() { return *fixture.model; }
    // Keeps list order and duplicates, so one comparison covers order, count and spelling.
    QStringList tagNames() const {
        QStringList names;
        for (const Tag& tag : fixture.model->curation().tags().get())
            names.append(tag.name);
        return names;
    }
    QStringList promptLabels() const {
        QStringList labels;
        for (const CannedPrompt& prompt : fixture.model->curation().cannedPrompts().get())
            labels.append(prompt.label);
        return labels;
    }
    // No value means that no save error is standing.
    std::optional<QString> saveError() const {
        return fixture.model->storageNotices().lastSaveError().get();
    }

    // Declared first, so destroyed last. Its dependencies share ownership of the stores, which
    // therefore outlive the test's own pointers.
    AppModelFixture fixture;
    std::shared_ptr<CuratedListStore<Tag>> tagStore = std::make_shared<CuratedListStore<Tag>>();
    std::shared_ptr<CuratedListStore<SessionTag>> membershipStore =
        std::make_shared<CuratedListStore<SessionTag>>();
    std::shared_ptr<CuratedListStore<CannedPrompt>> promptStore =
        std::make_shared<CuratedListStore<CannedPrompt>>();
    std::shared_ptr<CuratedListStore<DispatchDestination>> destinationStore =
        std::make_shared<CuratedListStore<DispatchDestination>>();
    std::shared_ptr<CuratedListStore<StarredSession>> starStore =
        std::make_shared<CuratedListStore<StarredSession>>();
    std::shared_ptr<CuratedListStore<RecentlyUsedSession>> recentStore =
        std::make_shared<CuratedListStore<RecentlyUsedSession>>();
    const QUuid server = QUuid::createUuid();
};

TEST_F(AppModelCurationTest, TagNamesAreTrimmedBlanksRefusedAndDuplicatesAllowed) {
    const std::optional<Tag> work =
        model().curationAsking().createTag(QStringLiteral("  Work \n"), TagColor::red);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->name, "Work");
    // The time comes from the fixture's clock, so it can be compared exactly.
    EXPECT_EQ(work->createdAt, fixture.now);
    EXPECT_FALSE(model().curationAsking().createTag(QStringLiteral(" \t\n"), TagColor::red));
    // The blank name was turned away before the store: one write for two calls.
    EXPECT_EQ(tagStore->writes, 1);
    ASSERT_TRUE(model().curationAsking().createTag(QStringLiteral("Work"), TagColor::blue));
    EXPECT_EQ(tagNames(), QStringList({"Work", "Work"}));
    EXPECT_EQ(tagStore->entries, model().curation().tags().get());

    // A name that is blank after trimming leaves the tag and the file alone, so the count stays at
    // the two creations.
    model().curationAsking().renameTag(work->id, QStringLiteral("   "));
    EXPECT_EQ(tagStore->writes, 2);
    model().curationAsking().renameTag(work->id, QStringLiteral("Work"));
    EXPECT_EQ(tagStore->writes, 3) << "a rename to the same name still writes";
    model().curationAsking().renameTag(work->id, QStringLiteral(" Home "));
    model().curationAsking().recolorTag(work->id, TagColor::green);
    // Unknown ids change and write nothing. The count goes from 3 to 4 with the rename to Home and
    // to 5 with the recolour, and has to stay there.
    model().curationAsking().renameTag(QUuid::createUuid(), QStringLiteral("Lost"));
    model().curationAsking().recolorTag(QUuid::createUuid(), TagColor::gray);
    EXPECT_EQ(tagNames(), QStringList({"Home", "Work"}));
    // Renaming and recolouring leave the tag where it was, so the older one is still first.
    EXPECT_EQ(model().curation().tags().get().first().color, TagColor::green);
    EXPECT_EQ(tagStore->writes, 5);
}

TEST_F(AppModelCurationTest, MembershipsFollowSessionsExactlyAndTagOrder) {
    const Tag first = *model().curationAsking().createTag(QStringLiteral("First"), TagColor::red);
    const Tag second =
        *model().curationAsking().createTag(QStringLiteral("Second"), TagColor::blue);
    // Put on in the reverse order of the tag list.
    model().curationAsking().toggleTag(second.id, server, "work", std::nullopt);
    model().curationAsking().toggleTag(first.id, server, "work", std::nullopt);
    // QString() fills the optional with an empty socket name, which is a different key from
    // std::nullopt.
    model().curationAsking().toggleTag(first.id, server, "work", QString());
    model().curationAsking().toggleTag(QUuid::createUuid(), server, "work", std::nullopt);
    EXPECT_EQ(membershipStore->entries.size(), 4) << "absent and \"\" sockets are two sessions";
    EXPECT_EQ(model().curation().tagsForSession(server, "work", std::nullopt),
              QList<Tag>({first, second}))
        << "in tag order; the unknown tag's membership is kept but hidden";
    EXPECT_EQ(model().curation().tagsForSession(server, "work", QString()), QList<Tag>({first}));
    // Session names are compared with case: "Work" is not "work".
    EXPECT_TRUE(model().curation().tagsForSession(server, "Work", std::nullopt).isEmpty());

    // The second toggle of the same tag and session takes the membership off, leaving three of the
    // four.
    model().curationAsking().toggleTag(second.id, server, "work", std::nullopt);
    EXPECT_EQ(model().curation().tagsForSession(server, "work", std::nullopt), QList<Tag>({first}));

    // Deleting a tag takes its memberships along under every socket. First had two of the three
    // left, so only the unknown tag's remains.
    model().curationAsking().deleteTag(first.id);
    EXPECT_TRUE(model().curation().tagsForSession(server, "work", std::nullopt).isEmpty());
    EXPECT_TRUE(model().curation().tagsForSession(server, "work", QString()).isEmpty());
    EXPECT_EQ(tagNames(), QStringList({"Second"}));
    ASSERT_EQ(membershipStore->entries.size(), 1);
    const int tagWrites = tagStore->writes;
    const int membershipWrites = membershipStore->writes;
    // Unlike a rename, deleting an unknown id still writes, once to each of the two lists.
    model().curationAsking().deleteTag(QUuid::createUuid());
    EXPECT_EQ(tagStore->writes, tagWrites + 1);
    EXPECT_EQ(membershipStore->writes, membershipWrites + 1);
}

TEST_F(AppModelCurationTest, DestinationsToggleAtTheFrontAndWriteBothWays) {
    model().curationAsking().toggleDispatchDestination(server, "a", std::nullopt);
    // Moving the clock on gives the two marks different times, so the check of markedAt below
    // can't be met by the older one.
    fixture.now = fixture.now.addSecs(5);
    model().curationAsking().toggleDispatchDestination(server, "b", std::nullopt);
    ASSERT_EQ(destinationStore->entries.size(), 2);
    // The newest mark goes in front: b, then a.
    EXPECT_EQ(destinationStore->entries.first().tmuxSessionName, "b");
    EXPECT_EQ(destinationStore->entries.first().markedAt, fixture.now);
    EXPECT_TRUE(model().curation().isDispatchDestination(server, "a", std::nullopt));
    EXPECT_FALSE(model().curation().isDispatchDestination(server, "a", QString()));
    model().curationAsking().toggleDispatchDestination(server, "a", std::nullopt);
    EXPECT_FALSE(model().curation().isDispatchDestination(server, "a", std::nullopt));
    // Two marks put on and one taken off: a removal is saved just as an addition is.
    EXPECT_EQ(destinationStore->writes, 3);
}

TEST_F(AppModelCurationTest, PromptsKeepTheirPlaceAndBodyAsTyped) {
    // Starts from an empty list, so the labels below are those of this test alone.
    model().curationAsking().replaceCannedPrompts({});
    const CannedPrompt prompt =
        *model().curationAsking().createCannedPrompt(QStringLiteral("  Go on \n"), {});
    EXPECT_EQ(prompt.label, "Go on");
    EXPECT_TRUE(prompt.body.isEmpty());
    EXPECT_FALSE(
        model().curationAsking().createCannedPrompt(QStringLiteral("  "), QStringLiteral("body")));
    model().curationAsking().createCannedPrompt(QStringLiteral("Second"), QStringLiteral(" two "));
    // A blank label drops the whole update, the new body included. The label is required on a
    // later edit just as on creation.
    model().curationAsking().updateCannedPrompt(prompt.id, QStringLiteral(" "),
                                                QStringLiteral("ignored"));
    model().curationAsking().updateCannedPrompt(prompt.id, QStringLiteral(" First "),
                                                QStringLiteral(" one \n"));
    const QList<CannedPrompt>& prompts = model().curation().cannedPrompts().get();
    EXPECT_EQ(promptLabels(), QStringList({"First", "Second"}));
    // An update keeps both the id and the position.
    EXPECT_EQ(prompts.first().id, prompt.id);
    // Only labels are trimmed. Bodies keep their outer spaces and line breaks, since that is text
    // to be sent.
    EXPECT_EQ(prompts.first().body, " one \n");
    EXPECT_EQ(prompts.last().body, " two ");
    model().curationAsking().deleteCannedPrompt(QUuid::createUuid());
    // Seven calls have been made by now, and four writes are expected. A refused call that starts
    // to save, or a change that stops saving, moves this count.
    EXPECT_EQ(promptStore->writes, 4);
    model().curationAsking().deleteCannedPrompt(prompt.id);
    EXPECT_EQ(promptLabels(), QStringList({"Second"}));
    EXPECT_EQ(promptStore->entries, model().curation().cannedPrompts().get());
}

TEST_F(AppModelCurationTest, PromptMovesFollowTheListMoveRule) {
    const struct {
        // Positions in the list A, B, C, D. Their order doesn't matter: {0, 1} and {1, 0} to 4
        // both give C, D, A, B. Positions outside the list are skipped, so {7} moves nothing and
        // {1, 9, -1} moves B alone.
        QList<qsizetype> from;
        // The gap to insert at, counted before anything is taken out. Moving {0} to 2 puts A in
        // front of C and gives B, A, C, D, not B, C, A, D. Values beyond either end are brought to
        // that end: 99 acts as 4 and -5 as 0.
        qsizetype to;
        QStringList order;
    } cases[] = {
        {{0}, 2, {"B", "A", "C", "D"}},    {{3}, 0, {"D", "A", "B", "C"}},
        {{0, 1}, 4, {"C", "D", "A", "B"}}, {{1, 0}, 4, {"C", "D", "A", "B"}},
        {{2}, 2, {"A", "B", "C", "D"}},    {{1, 9, -1}, 99, {"A", "C", "D", "B"}},
        {{3}, -5, {"D", "A", "B", "C"}},   {{7}, 1, {"A", "B", "C", "D"}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh A, B, C, D, so no order carries over from the case before.
        model().curationAsking().replaceCannedPrompts({});
        for (const char* label : {"A", "B", "C", "D"})
            model().curationAsking().createCannedPrompt(QString::fromLatin1(label), {});
        // Counted after the list is built, so the difference is the move's own write.
        const int writes = promptStore->writes;
        model().curationAsking().moveCannedPrompt(c.from, c.to);
        EXPECT_EQ(promptLabels(), c.order) << c.from.size() << " to " << c.to;
        EXPECT_EQ(promptStore->writes, writes + 1) << "every move writes, even in place";
    }
}

TEST_F(AppModelCurationTest, EachListsSaveErrorIsClearedOnlyByItsOwnNextGoodSave) {
    const struct {
        const char* source;
        const char* prefix;
        // Points into the test's store. While the text is not empty that store's saves fail with
        // it, and clearing it lets them succeed again.
        std::string* failure;
        std::function<void(AppModel&)> change;
    } lists[] = {
        {"tags", "Couldn't save your tags: ", &tagStore->failure,
         [](AppModel& m) { m.curationAsking().createTag(QStringLiteral("T"), TagColor::red); }},
        {"sessionTags", "Couldn't save the tag membership list: ", &membershipStore->failure,
         [this](AppModel& m) {
             m.curationAsking().toggleTag(QUuid::createUuid(), server, "s", std::nullopt);
         }},
        {"cannedPrompts", "Couldn't save your prompts: ", &promptStore->failure,
         [](AppModel& m) { m.curationAsking().createCannedPrompt(QStringLiteral("P"), {}); }},
        {"dispatchDestinations",
         "Couldn't save your Dispatch destinations: ", &destinationStore->failure,
         [this](AppModel& m) {
             m.curationAsking().toggleDispatchDestination(server, "s", std::nullopt);
         }},
        {"starred", "Couldn't save your starred sessions: ", &starStore->failure,
         [this](AppModel& m) { m.favoritesService().toggleStar(server, "s", std::nullopt); }},
        {"recentlyUsed", "Couldn't save your recently-used sessions: ", &recentStore->failure,
         [this](AppModel& m) {
             // A random session name gives the flush something new to save each time.
             m.sessionViewingService().noteUserTyped(server, QUuid::createUuid().toString(), {});
             m.favoritesService().flushRecentlyUsed();
         }},
    };
    // Each row fails its own save, lets another list save well, and then saves well itself. The
    // message must outlast the second step and go with the third.
    for (const auto& list : lists) {
        *list.failure = "disk full";
        list.change(model());
        EXPECT_EQ(saveError(), QString::fromLatin1(list.prefix) + "disk full.") << list.source;
        EXPECT_EQ(model().storageNotices().saveErrorSource(), QString::fromLatin1(list.source));
        // The rows are told apart by address. This check belongs to the first one alone, because
        // later rows create more tags by way of the other change.
        if (&list == &lists[0]) {
            EXPECT_EQ(model().curation().tags().get().size(), 1)
                << "a failed save keeps the change";
        }
        list.failure->clear();
        // Another list's good save leaves the message.
        const auto& other = &list == &lists[0] ? lists[1] : lists[0];
        other.change(model());
        EXPECT_TRUE(saveError()) << list.source;
        list.change(model());
        EXPECT_FALSE(saveError()) << list.source;
    }

    // Deleting a tag saves two lists, and here both saves fail. There is room for one message, and
    // it has to end up being the membership list's.
    tagStore->failure = "tags gone";
    membershipStore->failure = "memberships gone";
    model().curationAsking().deleteTag(model().curation().tags().get().first().id);
    EXPECT_EQ(saveError(), "Couldn't save the tag membership list: memberships gone.");
    EXPECT_EQ(model().storageNotices().saveErrorSource(), "sessionTags");
}

TEST(AppModelCurationWithoutStores, ChangesStayInMemoryWithoutAMessage) {
    // No store is set on this fixture. Changes must still show in the model, and having nowhere to
    // save must not count as a failed save.
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    ASSERT_TRUE(model.curationAsking().createTag(QStringLiteral("Kept"), TagColor::purple));
    model.favoritesService().toggleStar(QUuid::createUuid(), "s", std::nullopt);
    EXPECT_EQ(model.curation().tags().get().size(), 1);
    EXPECT_EQ(model.favorites().starredSessions().get().size(), 1);
    EXPECT_FALSE(model.storageNotices().lastSaveError().get());
}

} // namespace app_model_curation_test
