/*
 * Counts how often a NextTurnRedraw fires for each kind of sampled write, and expects a redraw
 * only where the session groups display the value. SessionGroupInputs::follow ties the redraw to
 * the model, a table entry then writes through StatusSampling, and the counter is read two
 * event-loop turns later. The entries share one model, so each write lands on what the earlier
 * ones left behind.
 */
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"

#include "support/model/AppModelFixture.h"
#include "support/model/SampledValues.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace pelicarte;

namespace {

// The groups redraw for what they show of a session's samples, and for nothing else sampled.
TEST(SessionGroupInputs, ASampledChangeRedrawsTheGroupsOnlyWhenTheyShowIt) {
    pelicarte::testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    StatusSampling& sampling = model.statusSamplingService();
    const SessionStateKey key{QUuid::createUuid(), QStringLiteral("work"), std::nullopt};
    // Gives the session a tail and a folder beforehand, so the first two cases change existing
    // values; a first tail does redraw, as the last case shows.
    sampling.noteScrollbackTail(key, QStringLiteral("$ make"));
    sampling.publishWorkingDirs(key.serverId, {{key, QStringLiteral("/srv")}});
    int redraws = 0;
    NextTurnRedraw redraw([&] { ++redraws; }, &model);
    SessionGroupInputs::follow(redraw, model);
    // Drains what the seeding and follow queued, which could otherwise count against the first
    // case's expected zero.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const struct {
        const char* write;
        std::function<void()> change;
        bool redraws;
    } cases[] = {
        {"the screen's text", [&] { sampling.noteScrollbackTail(key, QStringLiteral("done")); },
         false},
        {"the working folder",
         [&] {
             sampling.publishWorkingDirs(key.serverId, {{key, QStringLiteral("/tmp")}});
         },
         false},
        {"the tool activity shown", [&] { sampling.setHidingToolActivity(key, true); }, false},
        {"the state", [&] { sampling.setSessionState(key, AwaitingState::agentBusy); }, true},
        {"the rate limit", [&] { pelicarte::testing::SampledValues(sampling).rateLimited({key}); },
         true},
        {"an agent's traces", [&] { sampling.noteAgentSeen(key); }, true},
        {"a first screen",
         [&] {
             // "new" has no tail yet, so the call that redraws nothing for "work" redraws once
             // here.
             sampling.noteScrollbackTail({key.serverId, QStringLiteral("new"), std::nullopt},
                                         QStringLiteral("$"));
         },
         true},
    };
    for (const auto& c : cases) {
        // Comparing with exactly 1 also fails a change that redraws twice.
        redraws = 0;
        c.change();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(redraws, c.redraws ? 1 : 0) << c.write;
    }
}

} // namespace
