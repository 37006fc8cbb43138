/*
 * Writes to the sampling, favorites and saved servers services of a fixture's model, turns the Qt
 * event loop by hand, and checks what comes out of the session group changes. The first test hangs
 * a redraw on them and counts its runs after each sampled change. The second subscribes directly
 * and records which listings each delivered change touches. Both depend on delivery waiting for
 * the event loop, so every expectation is tied to the turns run before it.
 */
#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServersAsking.h"

#include "support/model/AppModelFixture.h"
#include "support/model/SampledValues.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

using namespace pelicarte;

namespace {

using Listing = SessionGroupChanges::Listing;

// The groups redraw for what they show of a session's samples, and for nothing else sampled.
TEST(SessionGroupChanges, ASampledChangeRedrawsTheGroupsOnlyWhenTheyShowIt) {
    pelicarte::testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    StatusSampling& sampling = model.statusSamplingService();
    const SessionStateKey key{QUuid::createUuid(), QStringLiteral("work"), std::nullopt};
    // Gives the session a screen and a folder before anything follows, so the first two cases
    // below change known values; only the last case, with its own session name, brings a first
    // screen.
    sampling.noteScrollbackTail(key, QStringLiteral("$ make"));
    sampling.publishWorkingDirs(key.serverId, {{key, QStringLiteral("/srv")}});
    // Declared before the redraw that captures it by reference, so it outlives that redraw when
    // the test ends.
    int redraws = 0;
    NextTurnRedraw redraw([&] { ++redraws; }, &model);
    model.sessionGroupChanges().follow(redraw);
    // Drains what the seeding and the following queued; a redraw still pending here could run
    // inside the first case and be counted where 0 is expected.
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
             sampling.noteScrollbackTail({key.serverId, QStringLiteral("new"), std::nullopt},
                                         QStringLiteral("$"));
         },
         true},
    };
    // The cases share one model and run in order, so each write meets the state left by those
    // before it: the rate limit arrives when the session is already agentBusy.
    for (const auto& c : cases) {
        redraws = 0;
        c.change();
        // The first turn lets the samples be delivered, and the second lets a redraw asked for
        // during that delivery run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // An exact count, so two redraws for one change fail just as a missing one does.
        EXPECT_EQ(redraws, c.redraws ? 1 : 0) << c.write;
    }
}

// Writes of several inputs in one turn come as one change on the next, the samples with them in
// the turn the sampler delivers them; the recently used list touches the groups only.
TEST(SessionGroupChanges, ATurnsWritesComeAsOneChange) {
    pelicarte::testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    QCoreApplication::processEvents();
    QList<std::pair<bool, bool>> heard; // touches the groups, a workspace's sessions
    QObject context;
    model.sessionGroupChanges().subscribe(&context, [&heard](
                                                        const SessionGroupChanges::Change& change) {
        heard.append({change.touches(Listing::groups), change.touches(Listing::workspaceSessions)});
    });
    const QUuid serverId = QUuid::createUuid();
    const SessionStateKey key{serverId, QStringLiteral("work"), std::nullopt};

    model.savedServersAsking().setServerHidden(serverId, true);
    model.favoritesService().setStar(serverId, QStringLiteral("work"), std::nullopt, 1);
    model.statusSamplingService().setSessionState(key, AwaitingState::agentBusy);
    EXPECT_TRUE(heard.isEmpty()) << "a value is stored after its subscribers hear of it";
    QCoreApplication::processEvents();
    // Three writes give one entry, not three, and its pair holds what they touch together.
    EXPECT_EQ(heard, (QList<std::pair<bool, bool>>{{true, true}}));
    // A further turn shows that no second change trails behind the first.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 1);

    // Emptied so that the next comparison sees only the change from agentBusy to agentReady.
    heard.clear();
    model.statusSamplingService().setSessionState(key, AwaitingState::agentReady);
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, (QList<std::pair<bool, bool>>{{true, true}}))
        << "a sample comes in the turn the sampler delivers it";

    heard.clear();
    model.favoritesService().noteRecentlyUsed(serverId, QStringLiteral("work"), std::nullopt,
                                              QDateTime::currentDateTimeUtc());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, (QList<std::pair<bool, bool>>{{true, false}}));
}

} // namespace
