/*
 * Covers the stores that keep a list in one JSON file, which come in two forms. The recovering
 * form, shown by TagStore, moves an unreadable file aside during the load and returns an empty
 * list. The strict form, shown by the others, throws from the load and leaves the file alone; a
 * later save is what moves it aside. Saves in both forms go through a temporary sibling and a
 * final rename, and the forms differ again in whether that sibling survives a failed rename.
 */
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/ProvisionalTitlesStore.h"
#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/SessionTitleStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteCore/persistence/SteeringConfigStore.h"
#include "PelicarteCore/persistence/SteeringPromptStore.h"
#include "PelicarteCore/persistence/TagStore.h"
#include "StoreTestFolder.h"

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

ProvisionalTitle title(const QString& id) {
    return {id, "Title " + id, utc(2025, 3, 4, 5, 6, 7)};
}

// The number also serves as the day in January, so it has to stay between 1 and 31.
Tag tag(int n) {
    return {uuid(n), QStringLiteral("tag %1").arg(n), TagColor::green, utc(2025, 1, n)};
}

// Gives an empty string both for no match and for several, so a caller that checks the result also
// checks that exactly one such file exists.
QString onlyName(const StoreTestFolder& folder, const QString& part) {
    const QStringList names = folder.namesContaining(part);
    return names.size() == 1 ? names.first() : QString();
}

} // namespace

TEST(ListStores, MissingFileLoadsEmptyAndSavesRoundTripInListOrder) {
    const StoreTestFolder folder;
    ProvisionalTitlesStore strict(folder.path("provisional-titles.json"));
    TagStore recovering(folder.path("tags.json"));

    EXPECT_TRUE(strict.loadAll().isEmpty());
    EXPECT_TRUE(recovering.loadAll().isEmpty());
    EXPECT_TRUE(folder.names().isEmpty()) << "a load creates nothing";

    // The items are deliberately out of alphabetical order: a store that sorted on save or load
    // would fail the comparisons below.
    const QList<ProvisionalTitle> titles{title("b"), title("a")};
    strict.saveAll(titles);
    recovering.saveAll({tag(2), tag(1)});
    EXPECT_EQ(strict.loadAll(), titles);
    EXPECT_EQ(recovering.loadAll(), (QList<Tag>{tag(2), tag(1)}));
    // Besides the files only the hidden locks their saves take: no temporary sibling stays.
    EXPECT_EQ(folder.names(), (QStringList{".provisional-titles.json.lock", ".tags.json.lock",
                                           "provisional-titles.json", "tags.json"}));

    const QByteArray text = folder.read("provisional-titles.json");
    const qsizetype generated = text.indexOf("\"generatedAt\": \"2025-03-04T05:06:07Z\"");
    // indexOf gives -1 for missing text, which would pass the "less than" check below, so presence
    // is tested first. The three checks together require the order generatedAt, sessionId, title.
    EXPECT_GE(generated, 0);
    EXPECT_LT(generated, text.indexOf("\"sessionId\""));
    EXPECT_LT(text.indexOf("\"sessionId\""), text.indexOf("\"title\""));

    // Saving an empty list writes an empty array; it neither deletes the file nor leaves the old
    // items in it.
    strict.saveAll({});
    EXPECT_EQ(json::parse(folder.read("provisional-titles.json")), QJsonValue(QJsonArray()));
    EXPECT_TRUE(strict.loadAll().isEmpty());
}

TEST(ListStores, RecoveringFormMovesAnUndecodableFileAside) {
    const StoreTestFolder folder;
    folder.write("tags.json", "this is not JSON");
    TagStore store(folder.path("tags.json"));

    EXPECT_TRUE(store.loadAll().isEmpty());
    // The load itself renames the file, so a recovering load can change the disk even though it
    // only returns an empty list.
    EXPECT_FALSE(folder.has("tags.json"));
    const QString aside = onlyName(folder, "tags.json.corrupt-");
    // The name ends in a 36-character suffix after the prefix. An empty result from onlyName fails
    // here too, before the read.
    ASSERT_EQ(aside.size(), QString("tags.json.corrupt-").size() + 36);
    EXPECT_EQ(folder.read(aside), QByteArray("this is not JSON"));

    // With the bad file out of the way, the same store object goes on working normally.
    store.saveAll({tag(1)});
    EXPECT_EQ(store.loadAll(), QList<Tag>{tag(1)});
}

TEST(ListStores, StrictFormFailsAndLeavesTheFileByteForByte) {
    const StoreTestFolder folder;
    // Valid JSON, but an object where the stores expect a list. The samples that follow are lists
    // whose single item has a value that is refused or a key that is missing.
    const QByteArray object = R"({"serverId": "x"})";
    // A date with fractional seconds is refused, even though it is otherwise written like the
    // accepted 2025-03-04T05:06:07Z.
    const QByteArray fractional =
        R"([{"sessionId": "s", "title": "t", "generatedAt": "2025-03-04T05:06:07.500Z"}])";
    const QByteArray missingDate = R"([{"sessionId": "s", "title": "t"}])";
    const QByteArray autoMode =
        R"([{"serverId": "00000000-0000-0000-0000-000000000001", "sessionName": "s",
             "mode": "auto", "extraInstructions": "", "context": ""}])";
    const QByteArray noAutoSubmit =
        R"([{"id": "00000000-0000-0000-0000-000000000001", "label": "l", "body": "b",
             "isBuiltIn": false}])";
    const QByteArray noStarredAt =
        R"([{"serverId": "00000000-0000-0000-0000-000000000001", "tmuxSessionName": "s"}])";

    // Every load builds its own store, so no case depends on what an earlier one read. Cases
    // sharing a file name simply overwrite the previous bytes.
    const struct {
        const char* file;
        QByteArray bytes;
        std::function<void(const QString&)> load;
    } cases[] = {
        {"recently-used.json", object, [](const QString& p) { RecentlyUsedStore(p).loadAll(); }},
        {"provisional-titles.json", fractional,
         [](const QString& p) { ProvisionalTitlesStore(p).loadAll(); }},
        {"provisional-titles.json", missingDate,
         [](const QString& p) { ProvisionalTitlesStore(p).loadAll(); }},
        {"steering-configs.json", autoMode,
         [](const QString& p) { SteeringConfigStore(p).loadAll(); }},
        {"steering-prompts.json", noAutoSubmit,
         [](const QString& p) { SteeringPromptStore(p).loadAll(); }},
        {"starred-sessions.json", noStarredAt,
         [](const QString& p) { StarredSessionsStore(p).loadAll(); }},
        {"session-titles.json", object, [](const QString& p) { SessionTitleStore(p).loadAll(); }},
    };
    for (const auto& c : cases) {
        folder.write(c.file, c.bytes);
        EXPECT_THROW(c.load(folder.path(c.file)), json::DecodeError) << c.file;
        // The load must not rewrite, reformat or move the file: its content may still be of use to
        // a program that can read it.
        EXPECT_EQ(folder.read(c.file), c.bytes) << c.file;
    }
}

TEST(ListStores, SavingOverAFileThatFailedToLoadKeepsItAside) {
    const StoreTestFolder folder;
    // A newer version's file: an agent kind this version does not know.
    const QByteArray newer = R"([{"serverId": "00000000-0000-0000-0000-000000000001",
        "tmuxSessionName": "s", "starredAt": "2025-01-01T00:00:00Z",
        "providerSessionRef": {"agentKind": "futureagent", "sessionId": "x"}}])";
    folder.write("starred-sessions.json", newer);
    StarredSessionsStore store(folder.path("starred-sessions.json"));
    EXPECT_THROW(store.loadAll(), json::DecodeError);

    // The save puts the unread bytes aside before its own list takes the name. Without that step,
    // saving an empty list after a failed load would destroy data the user never saw.
    store.saveAll({});
    const QString aside = onlyName(folder, "starred-sessions.json.corrupt-");
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(folder.read(aside), newer);
    EXPECT_TRUE(store.loadAll().isEmpty());

    // This time the file in place is one the store could read, so it is replaced without another
    // copy.
    store.saveAll({});
    EXPECT_EQ(folder.namesContaining("corrupt-").size(), 1) << "only the unread file is kept";
}

TEST(ListStores, FailedReplaceKeepsTheOldFileAndTheStrictTemporary) {
    const StoreTestFolder folder;
    // A non-empty folder in the file's place makes the final rename fail.
    for (const char* name : {"tags.json", "session-titles.json"}) {
        // mkpath creates the named folder and the one inside it, which keeps the outer one from
        // being empty.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QString(name) + "/inside"));
    }
    EXPECT_THROW(TagStore(folder.path("tags.json")).saveAll({tag(1)}), FileError);
    EXPECT_TRUE(folder.namesContaining("tmp-").isEmpty()) << "recovering form cleans up";

    // The failed save still throws, but the new content remains on disk under the temporary name.
    EXPECT_THROW(SessionTitleStore(folder.path("session-titles.json")).saveAll({}), FileError);
    EXPECT_EQ(folder.namesContaining("session-titles.json.tmp-").size(), 1)
        << "strict form leaves its temporary file";
}

TEST(ListStores, StrictTemporaryNameReplacesTheExtension) {
    // In "list.data" this form swaps the extension, giving "list.json.tmp-", while the appended
    // form keeps the whole name and gives "list.data.tmp-".
    EXPECT_TRUE(AtomicJSONFile::temporarySibling("/d/list.data",
                                                 AtomicJSONFile::TemporaryName::jsonReplacement)
                    .startsWith("/d/list.json.tmp-"));
    EXPECT_TRUE(
        AtomicJSONFile::temporarySibling("/d/list.data", AtomicJSONFile::TemporaryName::appended)
            .startsWith("/d/list.data.tmp-"));
}

TEST(ListStores, SessionTitlesAndSteeringConfigsLeaveOutAbsentKeys) {
    const StoreTestFolder folder;
    SessionTitleStore titles(folder.path("session-titles.json"));
    titles.saveAll({{uuid(1), "work", std::nullopt, "Title", utc(2025, 5, 6)}});
    const QJsonObject saved =
        json::parse(folder.read("session-titles.json")).toArray()[0].toObject();
    // QJsonObject returns its keys sorted, so the list is alphabetical whatever the order in the
    // file. The absent value has no key at all, not even a null.
    EXPECT_EQ(saved.keys(), (QStringList{"serverId", "title", "tmuxSessionName", "updatedAt"}));

    SteeringConfigStore configs(folder.path("steering-configs.json"));
    const PerSessionSteeringConfig config{uuid(1),      std::nullopt, "s", SteeringMode::suggest,
                                          std::nullopt, "",           ""};
    configs.saveAll({config});
    const QJsonObject object =
        json::parse(folder.read("steering-configs.json")).toArray()[0].toObject();
    EXPECT_FALSE(object.contains("promptId"));
    EXPECT_FALSE(object.contains("socketName"));
    // The missing keys must come back as absent values, not as empty strings, or the loaded item
    // would differ from the saved one.
    EXPECT_EQ(configs.loadAll(), QList<PerSessionSteeringConfig>{config});
}
