/*
 * Checks the two small stores that remember windows: which one was in front and which sessions
 * were open. Both keep a JSON array. Content they cannot decode costs the whole file: the load
 * comes back empty and the file is moved aside under a ".corrupt-" name, without an exception.
 */
#include "PelicarteCore/persistence/FrontmostWindowStore.h"
#include "PelicarteCore/persistence/InMemoryFrontmostWindowStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"
#include "StoreTestFolder.h"

using namespace pelicarte;
using namespace pelicarte::testing;

TEST(FrontmostWindowStore, StoresNoMarkerOrOne) {
    const StoreTestFolder folder;
    FrontmostWindowStore store(folder.path("frontmost-window.json"));
    EXPECT_FALSE(store.load());

    store.save(std::nullopt);
    // No marker is stored as an empty array, and a marker as an array of one element.
    EXPECT_EQ(json::parse(folder.read("frontmost-window.json")), QJsonValue(QJsonArray()));
    EXPECT_FALSE(store.load());

    store.save(FrontmostWindowMarker::main());
    EXPECT_EQ(json::parse(folder.read("frontmost-window.json")), json::parse(R"([{"main": {}}])"));
    EXPECT_EQ(store.load(), FrontmostWindowMarker::main());

    // With two markers in the file the first one counts.
    folder.write("frontmost-window.json", R"([{"session": {"_0": "A||w"}}, {"main": {}}])");
    EXPECT_EQ(store.load(), FrontmostWindowMarker::session("A||w"));
}

TEST(FrontmostWindowStore, ANonArrayFileLoadsAbsentAndIsMovedAside) {
    const StoreTestFolder folder;
    // The object would be a valid marker inside an array; on its own it has the wrong outer shape.
    folder.write("frontmost-window.json", R"({"main": {}})");
    FrontmostWindowStore store(folder.path("frontmost-window.json"));
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(folder.has("frontmost-window.json"));
    EXPECT_EQ(folder.namesContaining("frontmost-window.json.corrupt-").size(), 1);

    InMemoryFrontmostWindowStore twin(FrontmostWindowMarker::main());
    twin.save(std::nullopt);
    EXPECT_FALSE(twin.load());
}

TEST(OpenSessionWindowsStore, ARecordWithoutSessionNameEmptiesTheListAndMovesTheFile) {
    const StoreTestFolder folder;
    OpenSessionWindowsStore store(folder.path("open-session-windows.json"));
    store.saveAll({});
    EXPECT_EQ(json::parse(folder.read("open-session-windows.json")), QJsonValue(QJsonArray()));

    const OpenSessionWindow window{uuid(1), "work", "alt", "Title", std::nullopt, std::nullopt};
    store.saveAll({window});
    EXPECT_EQ(store.loadAll(), QList<OpenSessionWindow>{window});

    // The record has a valid server identifier but no session name. It is not skipped like a bad
    // entry in the server list: the entire list is given up.
    folder.write("open-session-windows.json",
                 R"([{"serverId": "00000000-0000-0000-0000-000000000001"}])");
    EXPECT_TRUE(store.loadAll().isEmpty());
    EXPECT_EQ(folder.namesContaining("open-session-windows.json.corrupt-").size(), 1);
}
