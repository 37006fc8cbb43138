#include "../model/PublicationRecorder.h"

#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_status_sampler_integration_test {

class StatusSampler : public pelicarte::testing::ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install({QStringLiteral("claude"), QStringLiteral("qwen")});
    }
    // The model's own sweep, through the real connection factory, on a short interval.
    void SetUp() override {
        ModelOverSshd::SetUp();
        // The recorder goes into the dependencies before makeModel uses them, and follows the
        // readings before the sampler starts, so the first sweep's publications are not missed.
        fixture.dependencies.waitingSummaryAsker = recorder;
        model = &makeModel();
        recorder->follow(model->statusSampling());
        model->backgroundWork().startStatusSampler(100ms);
    }
    // Background work ends and the model goes before the base class takes down what they run on.
    void TearDown() override {
        endBackgroundWork();
        fixture.model.reset();
        ModelOverSshd::TearDown();
    }

    // A session sized like the captures, its agent started from the shell as a user would.
    void startAgent(const QString& session, const QString& agent, int columns, int rows) {
        agents.start(session, agent, QStringLiteral("default"), columns, rows);
    }
    void show(const QString& session, const QString& screen) { agents.control(session, screen); }
    // Lets the sampler run until the condition holds (at most 60 s, for a loaded machine).
    bool eventually(const std::function<bool()>& condition) {
        // 1200 waits of 50 ms make the 60 s. waitFor keeps the event loop running, which lets the
        // sampler proceed between checks.
        for (int i = 0; i < 1200 && !condition(); ++i)
            QCoro::waitFor(QCoro::sleepFor(50ms));
        return condition();
    }
    std::optional<AwaitingState> state(const QString& session) const {
        const auto& states = model->statusSampling().sessionStates().get();
        // A session without an entry gives nullopt, which stays distinct from every real state.
        const auto found = states.constFind({box.id, session, std::nullopt});
        return found == states.cend() ? std::nullopt : std::optional(*found);
    }

    StandInAgent agents{*server};
    const std::shared_ptr<PublicationRecorder> recorder = std::make_shared<PublicationRecorder>();
    AppModel* model = nullptr;
};

TEST_F(StatusSampler, DrivingTheAgentsMovesTheirStates) {
    startAgent("work", "claude", 100, 41);
    startAgent("limits", "qwen", 104, 25);
    // Each screen must be recognised before the next is shown, so no step is skipped between two
    // sweeps. In a failure message, -1 means that no state was published.
    for (const auto& [screen, expected] : claudeScreenSteps) {
        show("work", screen);
        EXPECT_TRUE(eventually([&] { return state("work") == expected; }))
            << screen << ": " << (state("work") ? int(*state("work")) : -1);
    }
    EXPECT_EQ(
        model->statusSampling().sessionAgentKinds().get().value({box.id, "work", std::nullopt}),
        AgentKind::claude);

    show("limits", "qwen-rate-limit");
    const SessionStateKey limits{box.id, "limits", std::nullopt};
    EXPECT_TRUE(eventually(
        [&] { return model->statusSampling().rateLimitedSessionKeys().get().contains(limits); }));
    // Waits until at least three more epochs have been issued, so the single announcement expected
    // below has had repeated sampling in which to be duplicated.
    const quint64 epochAtLimit = model->statusSampling().lastIssuedPaneTailAuthorityEpoch();
    EXPECT_TRUE(eventually([&] {
        return model->statusSampling().lastIssuedPaneTailAuthorityEpoch() > epochAtLimit + 2;
    }));
    EXPECT_EQ(recorder->callsTo("rateLimited:"), QStringList{"rateLimited:limits"});

    // A killed session's facts go at the second sweep without it.
    tmux("tmux kill-session -t '=limits'");
    EXPECT_TRUE(eventually(
        [&] { return !model->statusSampling().sessionStates().get().contains(limits); }));
    EXPECT_FALSE(model->statusSampling().rateLimitedSessionKeys().get().contains(limits));
    // Forgetting the killed session must leave the other one's state in place.
    EXPECT_TRUE(state("work").has_value());
}

} // namespace app_model_status_sampler_integration_test
