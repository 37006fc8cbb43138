#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "ScriptedServer.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_teardown_test {

// Server operations suspended on a command outlive the model that started them: once it is gone
// they end quietly, start no further step and close what they opened.
TEST(AppModelTeardown, OperationsSuspendedWhenTheModelGoesStopQuietly) {
    AppModelFixture fixture;
    ScriptedServer scripted;
    scripted.install(fixture);
    const Server box = namedServer(QStringLiteral("Box"));
    AppModel& model = fixture.make();
    saveServers(model.savedServersService(), {box});
    scripted.hold = [](const QString&) { return true; };

    auto sweep = model.sessionDiscoveryService().sampleSessionStatuses(box.id);
    auto refresh = model.sessionDiscoveryService().refreshSessions(box.id);
    auto check = model.sessionDiscoveryService().pruneIfSessionGone(box.id, QStringLiteral("api"),
                                                                    std::nullopt);
    auto aliveness = model.sessionDiscoveryService().sessionAliveness(box.id, QStringLiteral("api"),
                                                                      std::nullopt);
    ASSERT_EQ(scripted.connects, 1) << "the four share the server's connection";
    const qsizetype sentBefore = scripted.commands.size();

    fixture.model.reset();
    scripted.release();
    runTask(std::move(sweep));
    runTask(std::move(refresh));
    EXPECT_FALSE(runTask(std::move(check)));
    runTask(std::move(aliveness));
    ManualSleeper::drain();

    // Only the steps under way finish; the model's next steps (the sweep, the listing) never start.
    const QStringList after = scripted.commands.mid(sentBefore);
    EXPECT_FALSE(std::any_of(after.cbegin(), after.cend(), [](const QString& command) {
        return isSweep(command) || isListing(command) || isDiscoveryRound(command);
    })) << after.join('\n').toStdString();
    EXPECT_EQ(scripted.closes, scripted.connects);
}

} // namespace app_model_teardown_test
