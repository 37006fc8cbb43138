/*
 * Checks that the model is the direct parent of its features' published values, and that two of
 * those values start from their constants. The first test walks a table of accessors, one row per
 * value, and compares each value's parent with the model. Nothing else ties the table to the
 * features: a new feature is covered only once a row for it is added.
 */
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/backup/CloudBackup.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/events/PublishedNotifier.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/instructions/AgentInstructionFiles.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

namespace app_model_features_test {

// The function returns the common base by reference, so values of different types fit one table.
// It is a plain function pointer, which only lambdas without captures convert to. The rows spell
// out the return type because a deduced one would drop the reference and the base class and no
// longer match. The name serves only failure messages.
struct FeatureValue {
    const char* name;
    const PublishedNotifier& (*value)(AppModel&);
};

// One value of each feature, the last one it declares where that is easy to miss.
const FeatureValue featureValues[] = {
    {"servers", [](AppModel& m) -> const PublishedNotifier& { return m.savedServers().servers(); }},
    {"agentInstructionReadinessByServerId",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.agentInstructionFiles().agentInstructionReadinessByServerId();
     }},
    {"isCategorizingAllWorkspaces",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.workspaceList().isCategorizingAllWorkspaces();
     }},
    {"starredSessions",
     [](AppModel& m) -> const PublishedNotifier& { return m.favorites().starredSessions(); }},
    {"dispatchHistory",
     [](AppModel& m) -> const PublishedNotifier& { return m.agentCommands().dispatchHistory(); }},
    {"resumeOnAnotherAccountErrors",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.accountResume().resumeOnAnotherAccountErrors();
     }},
    {"connectionState",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.serverConnections().connectionState();
     }},
    {"serverPresentation",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.serverConnections().serverPresentation();
     }},
    {"sessionsHidingToolActivity",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.statusSampling().sessionsHidingToolActivity();
     }},
    {"lastHumanTurnBySessionId",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.sessionTitles().lastHumanTurnBySessionId();
     }},
    {"sessionsComposingReply",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.sessionWindows().sessionsComposingReply();
     }},
    {"lastCloudSyncAt",
     [](AppModel& m) -> const PublishedNotifier& { return m.cloudBackup().lastCloudSyncAt(); }},
    {"secretStorePersistenceWarning",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.storageNotices().secretStorePersistenceWarning();
     }},
    {"steeringModelName",
     [](AppModel& m) -> const PublishedNotifier& { return m.steering().steeringModelName(); }},
    {"autoSubmitRequests",
     [](AppModel& m) -> const PublishedNotifier& { return m.steering().autoSubmitRequests(); }},
    {"dictationSilenceTimeoutMinutes",
     [](AppModel& m) -> const PublishedNotifier& {
         return m.preferences().dictationSilenceTimeoutMinutes();
     }},
    {"focusStreakResetsOnClose",
     [](AppModel& m) -> const PublishedNotifier& {
         // Reached through preferencesService(), while the row above goes through preferences();
         // both must lead to children of the same model.
         return m.preferencesService().focusStreakResetsOnClose();
     }},
};

// Whichever feature holds a value, it is the model's direct child, so a probe of the model's
// children hears it.
TEST(AppModelFeatures, EveryFeatureHoldsItsValuesAsTheModelsChildren) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    for (const FeatureValue& entry : featureValues) {
        // A failed comparison prints little more than two addresses, so the row's name is added to
        // tell which value it was.
        SCOPED_TRACE(entry.name);
        // Only the direct parent counts: a value whose parent is an object inside the model fails,
        // even with the model further up. The check is not fatal, so the other rows still run.
        EXPECT_EQ(entry.value(model).parent(), &model);
    }
}

// The values built from the model's constants start there.
TEST(AppModelFeatures, ValuesStartFromTheModelsConstants) {
    AppModelFixture fixture;
    // Set before make(), which builds the model from the dependencies as they are then.
    fixture.dependencies.storageIsEphemeral = true;
    AppModel& model = fixture.make();
    // The test writes nothing to these values after make(), so get() returns what they started
    // with.
    EXPECT_EQ(model.steering().steeringModelName().get(), Steering::defaultSteeringModelName);
    EXPECT_EQ(model.preferences().dictationSilenceTimeoutMinutes().get(),
              Preferences::defaultDictationSilenceTimeoutMinutes);
}

} // namespace app_model_features_test
