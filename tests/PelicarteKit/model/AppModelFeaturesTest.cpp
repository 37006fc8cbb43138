#include "ModelAnnouncements.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/AccountState.h"
#include "PelicarteKit/model/AgentCommands.h"
#include "PelicarteKit/model/AgentInstructionFiles.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SavedServers.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/StorageNotices.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::ModelAnnouncements;

namespace app_model_features_test {

struct FeatureValue {
    const char* name;
    PublishedNotifier& (*value)(AppModel&);
};

// One value of each feature, the last one it declares where that is easy to miss.
const FeatureValue featureValues[] = {
    {"servers", [](AppModel& m) -> PublishedNotifier& { return m.savedServers().servers; }},
    {"agentInstructionReadinessByServerId",
     [](AppModel& m) -> PublishedNotifier& {
         return m.agentInstructionFiles().agentInstructionReadinessByServerId;
     }},
    {"isCategorizingAllWorkspaces",
     [](AppModel& m) -> PublishedNotifier& {
         return m.workspaceList().isCategorizingAllWorkspaces;
     }},
    {"starredSessions",
     [](AppModel& m) -> PublishedNotifier& { return m.favorites().starredSessions; }},
    {"dispatchHistory",
     [](AppModel& m) -> PublishedNotifier& { return m.agentCommands().dispatchHistory; }},
    {"resumeOnAnotherAccountErrors",
     [](AppModel& m) -> PublishedNotifier& {
         return m.detachedSessions().resumeOnAnotherAccountErrors;
     }},
    {"connectionState",
     [](AppModel& m) -> PublishedNotifier& { return m.serverConnections().connectionState; }},
    {"serverPresentation",
     [](AppModel& m) -> PublishedNotifier& { return m.serverConnections().serverPresentation; }},
    {"sessionsHidingToolActivity",
     [](AppModel& m) -> PublishedNotifier& {
         return m.statusSampling().sessionsHidingToolActivity;
     }},
    {"lastHumanTurnBySessionId",
     [](AppModel& m) -> PublishedNotifier& { return m.sessionTitles().lastHumanTurnBySessionId; }},
    {"sessionsComposingReply",
     [](AppModel& m) -> PublishedNotifier& { return m.sessionWindows().sessionsComposingReply; }},
    {"lastCloudSyncAt",
     [](AppModel& m) -> PublishedNotifier& { return m.account().lastCloudSyncAt; }},
    {"secretStorePersistenceWarning",
     [](AppModel& m) -> PublishedNotifier& {
         return m.storageNotices().secretStorePersistenceWarning;
     }},
    {"steeringModelName",
     [](AppModel& m) -> PublishedNotifier& { return m.steering().steeringModelName; }},
    {"autoSubmitRequests",
     [](AppModel& m) -> PublishedNotifier& { return m.steering().autoSubmitRequests; }},
    {"dictationSilenceTimeoutMinutes",
     [](AppModel& m) -> PublishedNotifier& {
         return m.preferences().dictationSilenceTimeoutMinutes;
     }},
    {"focusStreakResetsOnClose",
     [](AppModel& m) -> PublishedNotifier& { return m.preferences().focusStreakResetsOnClose; }},
};

// Whichever feature holds a value, it is the model's child, so a probe of the model hears it once.
TEST(AppModelFeatures, EveryFeatureHoldsItsValuesAsTheModelsChildren) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    ModelAnnouncements announcements(model);
    for (const FeatureValue& entry : featureValues) {
        SCOPED_TRACE(entry.name);
        announcements.count = 0;
        Q_EMIT entry.value(model).aboutToChange();
        EXPECT_EQ(announcements.count, 1);
    }
}

// The values built from the model's constants start there.
TEST(AppModelFeatures, ValuesStartFromTheModelsConstants) {
    AppModelFixture fixture;
    fixture.dependencies.storageIsEphemeral = true;
    AppModel& model = fixture.make();
    EXPECT_EQ(model.steering().steeringModelName.get(), Steering::defaultSteeringModelName);
    EXPECT_EQ(model.preferences().dictationSilenceTimeoutMinutes.get(),
              Preferences::defaultDictationSilenceTimeoutMinutes);
}

} // namespace app_model_features_test
