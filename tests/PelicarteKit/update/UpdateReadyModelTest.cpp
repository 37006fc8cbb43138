#include "PelicarteKit/update/UpdateReadyModel.h"
#include "PelicarteKit/update/UpdateReadyCallbackAdapter.h"
#include "PelicarteKit/update/UpdateReadyScene.h"
#include "PelicarteKit/update/UpdateRetryAllowing.h"
#include "PelicarteKit/update/UpdateTerminationPolicy.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte {
namespace {

using State = UpdateReadyModel::State;

// The updater's answer, set by the test.
struct RetryAnswer final : UpdateRetryAllowing {
    explicit RetryAnswer(bool answer) : allowed(answer) {}
    bool retryAllowed() const override { return allowed; }
    bool allowed;
};

std::shared_ptr<RetryAnswer> answering(bool allowed) {
    return std::make_shared<RetryAnswer>(allowed);
}

class UpdateReadyModelTest : public ::testing::Test {
protected:
    UpdateReadyModel::Action countInstalls() {
        return [this] { ++installs; };
    }
    // ready(u, true) for build 345 of 2.1.
    void offer() { ASSERT_TRUE(model.updateReady("345", QString("2.1"), countInstalls())); }
    // relaunching(u, retainedAutomaticInstall): the user pressed the button.
    void press() {
        offer();
        model.relaunchToInstall();
        ASSERT_EQ(model.state(), State::relaunching());
    }

    UpdateReadyModel model;
    int installs = 0;
};

TEST_F(UpdateReadyModelTest, MetadataIsTrimmedAndRefusedWhole) {
    struct Case {
        QString value;
        int maximum;
        std::optional<QString> normalized;
    };
    const QString scalars64 = QString(63, 'a') + QString::fromUcs4(U"\U0001F600");
    const QList<Case> cases{
        {"  345  ", 64, "345"},
        {"345\n", 64, std::nullopt}, // a line feed is a control, even at the end
        {"3\t45", 64, std::nullopt},
        {"34\u200D5", 64, std::nullopt}, // zero-width joiner: a format character
        {"\u200F345", 64, std::nullopt}, // direction mark
        {"   ", 64, std::nullopt},
        {scalars64, 64, scalars64},          // 64 scalars (65 UTF-16 units) are taken
        {scalars64 + "b", 64, std::nullopt}, // 65 are refused, not shortened
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateReadyModel::normalizedMetadata(c.value, c.maximum), c.normalized)
            << c.value.toStdString();
}

TEST_F(UpdateReadyModelTest, UpdateReadyTakesUsableBuildsAndTitlesThem) {
    EXPECT_FALSE(model.updateReady("345\n", QString("2.1"), countInstalls()));
    EXPECT_EQ(model.state(), State::hidden());
    EXPECT_EQ(model.bannerTitle(), std::nullopt);
    EXPECT_EQ(model.actionAccessibilityLabel(), std::nullopt);

    ASSERT_TRUE(model.updateReady(" 345 ", QString("2.1"), countInstalls()));
    EXPECT_EQ(model.state(), State::ready("345", QString("2.1")));
    EXPECT_EQ(model.readyBuild(), "345");
    EXPECT_EQ(model.bannerTitle(), "Update to 2.1 (build 345) ready");
    EXPECT_EQ(model.actionAccessibilityLabel(),
              "Relaunch to Install. Update to 2.1 (build 345) ready");
    EXPECT_TRUE(model.isActionEnabled());
    EXPECT_FALSE(model.isRetryPending());

    // A display version of 129 scalars is dropped, the update still taken.
    ASSERT_TRUE(model.updateReady("345", QString(129, 'v'), countInstalls()));
    EXPECT_EQ(model.bannerTitle(), "Update to build 345 ready");
    EXPECT_FALSE(model.updateReady(QString(65, '9'), std::nullopt, countInstalls()));
    EXPECT_EQ(model.readyBuild(), "345");
    EXPECT_TRUE(model.updateReady(QString(64, '9'), std::nullopt, countInstalls()));
    EXPECT_EQ(model.readyBuild(), QString(64, '9'));
}

TEST_F(UpdateReadyModelTest, APressRelaunchesOnceAndAStaleActionDoesNothing) {
    ASSERT_TRUE(model.updateReady("344", std::nullopt, countInstalls()));
    const auto stale = model.captureVisibleAction();
    ASSERT_TRUE(stale.has_value());
    offer(); // a second update replaces the first with a new generation
    stale->action();
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(model.state(), State::ready("345", QString("2.1")));

    // The phase is relaunching before the install runs.
    std::optional<State> stateDuringInstall;
    ASSERT_TRUE(model.updateReady("345", QString("2.1"), [&] {
        ++installs;
        stateDuringInstall = model.state();
    }));
    const auto current = model.captureVisibleAction();
    current->action();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(stateDuringInstall, State::relaunching());
    EXPECT_EQ(model.bannerTitle(), "Relaunching to install\u2026");
    EXPECT_FALSE(model.isActionEnabled());

    // A second press captures nothing; a new update is refused while relaunching.
    EXPECT_FALSE(model.captureVisibleAction().has_value());
    current->action();
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(model.updateReady("346", std::nullopt, countInstalls()));
    EXPECT_EQ(model.state(), State::relaunching());

    // A captured action outliving its model does nothing.
    auto gone = std::make_unique<UpdateReadyModel>();
    gone->updateReady("1", std::nullopt, countInstalls());
    const auto orphan = gone->captureVisibleAction();
    gone.reset();
    orphan->action();
    EXPECT_EQ(installs, 1);
}

// The state machine's table, one event at a time from each phase.
TEST_F(UpdateReadyModelTest, FrameworkRelaunchPostponementAndAbortFollowTheTable) {
    // Framework relaunch: from hidden nothing; from ready it is the framework's own relaunch,
    // which a decision on screen never takes back.
    QSignalSpy changes(&model, &UpdateReadyModel::phaseChanged);
    model.beginRelaunch();
    EXPECT_EQ(model.state(), State::hidden());
    EXPECT_EQ(changes.count(), 0);
    offer();
    model.beginRelaunch();
    EXPECT_EQ(model.state(), State::relaunching());
    EXPECT_FALSE(model.postponeRelaunch(true, answering(false), [] {}));
    EXPECT_EQ(model.state(), State::relaunching());
    changes.clear();
    model.beginRelaunch(); // the same value again
    EXPECT_EQ(changes.count(), 1);

    // From a press: relaunching(retained) is left alone by the framework's relaunch and taken
    // back only while a decision shows.
    model.updaterDidAbort();
    press();
    changes.clear();
    model.beginRelaunch();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(model.postponeRelaunch(false, answering(true), [] {}));
    EXPECT_EQ(model.state(), State::relaunching());

    const auto retry = answering(false); // a decision shows
    int continued = 0;
    EXPECT_TRUE(model.postponeRelaunch(true, retry, [&] { ++continued; }));
    EXPECT_EQ(model.state(), State::ready("345", QString("2.1")));
    EXPECT_FALSE(model.isActionEnabled());
    EXPECT_TRUE(model.isRetryPending());
    EXPECT_FALSE(model.captureVisibleAction().has_value());

    // A postponement while ready (no press) is refused.
    EXPECT_FALSE(model.postponeRelaunch(true, answering(false), [] {}));

    // Refresh: the retry function decides; a press while the retry answers false disables.
    EXPECT_FALSE(model.refreshRetryAvailability());
    retry->allowed = true;
    EXPECT_TRUE(model.refreshRetryAvailability());
    const auto action = model.captureVisibleAction();
    ASSERT_TRUE(action.has_value());
    retry->allowed = false;
    action->action();
    EXPECT_EQ(continued, 0);
    EXPECT_FALSE(model.isActionEnabled());
    retry->allowed = true;
    model.refreshRetryAvailability();
    model.relaunchToInstall();
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(installs, 1); // the retry ran the continuation, not the first install again
    EXPECT_EQ(model.state(), State::relaunching());
    EXPECT_FALSE(model.refreshRetryAvailability());

    // Refresh without a retry function keeps the enablement.
    model.updaterDidAbort();
    offer();
    changes.clear();
    EXPECT_TRUE(model.refreshRetryAvailability());
    EXPECT_EQ(changes.count(), 0);

    // Abort hides from every phase.
    model.updaterDidAbort();
    EXPECT_EQ(model.state(), State::hidden());
    press();
    model.updaterDidAbort();
    EXPECT_EQ(model.bannerTitle(), std::nullopt);
}

TEST_F(UpdateReadyModelTest, EachTitleIsClaimedOncePerGeneration) {
    EXPECT_FALSE(model.claimAccessibilityAnnouncement("Update to 2.1 (build 345) ready"));
    offer();
    const QString title = "Update to 2.1 (build 345) ready";
    EXPECT_FALSE(model.claimAccessibilityAnnouncement("Update to build 345 ready"));
    EXPECT_TRUE(model.claimAccessibilityAnnouncement(title));
    EXPECT_FALSE(model.claimAccessibilityAnnouncement(title));

    model.relaunchToInstall();
    EXPECT_TRUE(model.claimAccessibilityAnnouncement("Relaunching to install\u2026"));
    EXPECT_FALSE(model.claimAccessibilityAnnouncement("Relaunching to install\u2026"));

    // A postponement draws a new generation: the ready title is spoken again.
    EXPECT_TRUE(model.postponeRelaunch(true, answering(false), [] {}));
    EXPECT_TRUE(model.claimAccessibilityAnnouncement(title));
}

TEST_F(UpdateReadyModelTest, AdapterForwardsAndPolicyAndScenesHold) {
    const UpdateReadyCallbackAdapter adapter(model);
    EXPECT_TRUE(adapter.automaticUpdateDidBecomeReady("345", QString("2.1"), countInstalls()));
    EXPECT_FALSE(adapter.isRetryPending());
    adapter.updaterWillRelaunchApplication();
    EXPECT_TRUE(model.isRelaunching());
    adapter.updaterDidAbort();
    EXPECT_EQ(model.state(), State::hidden());

    using UpdateTerminationPolicy::shouldPostpone;
    EXPECT_FALSE(shouldPostpone({.hasModalWindow = false, .hasAttachedSheet = false}));
    EXPECT_TRUE(shouldPostpone({.hasModalWindow = true, .hasAttachedSheet = false}));
    EXPECT_TRUE(shouldPostpone({.hasModalWindow = false, .hasAttachedSheet = true}));

    for (const UpdateReadyScene scene : UpdateReadySceneCoding::allCases())
        EXPECT_EQ(UpdateReadySceneCoding::fromRawValue(UpdateReadySceneCoding::rawValue(scene)),
                  scene);
    EXPECT_EQ(UpdateReadySceneCoding::rawValue(UpdateReadyScene::dispatch), "dispatch");
    EXPECT_EQ(UpdateReadySceneCoding::fromRawValue("Main"), std::nullopt);
}

} // namespace
} // namespace pelicarte
