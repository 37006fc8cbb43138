/*
 * Checks that in-memory stores behave like simple holders of a list behind the shared interface,
 * and that file stores built without a path use the product's own file.
 */
#include "PelicarteCore/persistence/CannedPromptsStore.h"
#include "PelicarteCore/persistence/DispatchDestinationsStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"
#include "ServerFixtures.h"

using namespace pelicarte;
using namespace pelicarte::testing;

TEST(StoreTwins, ListTwinsHoldTheirLastListAndServeTheSameInterface) {
    const DispatchDestination marked{uuid(1), "api", std::nullopt, utc(2025, 1, 1)};
    InMemoryDispatchDestinationsStore twin({marked});
    DispatchDestinationsStoring& storing = twin;
    EXPECT_EQ(storing.loadAll(), QList<DispatchDestination>{marked});
    // Clearing the returned list must not reach the one inside the twin.
    QList<DispatchDestination> copy = storing.loadAll();
    copy.clear();
    EXPECT_EQ(storing.loadAll().size(), 1) << "a load hands out a copy";
    storing.saveAll({});
    EXPECT_TRUE(storing.loadAll().isEmpty());

    InMemoryServerStore servers({server(1)});
    EXPECT_EQ(servers.loadWithRecovery(), (ServerLoadResult{{server(1)}, false, 0}));
}

TEST(StoreTwins, FileStoresDefaultToTheirFileInTheProductFolder) {
    const StoreTestFolder folder;
    // Set before the stores are built, so their default paths are worked out from the test's
    // folder rather than the user's.
    const ScopedEnvironment data("XDG_DATA_HOME", QFile::encodeName(folder.path()));
    EXPECT_EQ(CannedPromptsStore().fileURL(), AppPaths::cannedPromptsFileURL());
    EXPECT_EQ(DispatchDestinationsStore().fileURL(), AppPaths::dispatchDestinationsFileURL());
}
