#include "PelicarteKit/screens/pane/PaneSessionNeighbours.h"
#include "PelicarteKit/account/CredentialGateAsking.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/pane/SpeechPlayer.h"

#include "support/RunTask.h"
#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace pane_session_neighbours_test {

// Counts the stored-login checks it is asked for.
class CountingGate final : public CredentialGateAsking {
public:
    QCoro::Task<void> authorizeStoredCredentialAccessBeforeConnection(Server) override {
        ++asked;
        co_return;
    }
    QCoro::Task<bool> confirmOwner(QString, QString) override { co_return true; }

    int asked = 0;
};

class SilentSpeaker final : public SpeechSynthesizing {
public:
    void enqueue(const QString&) override {}
    void stop() override {}
};

// The pane may outlive the model's services: once they have gone, a pane starting again asks
// nothing of the credential gate.
TEST(PaneSessionNeighbours, TheGateIsAskedOnlyWhileTheServicesStand) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    CountingGate gate;
    SilentSpeaker speaker;
    SpeechPlayer speech(speaker);
    PaneSessionNeighbours neighbours(gate, model.sessionViewingAsking(), model.statusSampling(),
                                     fixture.log, speech);

    runTask(neighbours.authorizeStoredCredentialAccess(Server{}));
    EXPECT_EQ(gate.asked, 1);

    fixture.model.reset();
    runTask(neighbours.authorizeStoredCredentialAccess(Server{}));
    EXPECT_EQ(gate.asked, 1);
}

} // namespace pane_session_neighbours_test
