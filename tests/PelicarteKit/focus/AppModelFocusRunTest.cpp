/*
 * Tests the run that leads the user through the sessions waiting for a decision. Listings and
 * sampled states decide which sessions take part; snoozes, hides and skips then remove or reorder
 * them, tied either to the fixture's clock or to the text on the session's screen. The order used
 * for stepping to the next session is cached apart from the live one, and one test follows the two
 * as they drift apart. The streak of handled sessions is kept in the preferences and is tested
 * across two models.
 */
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/focus/FocusRun.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_focus_run_test {

// The model is not made by the constructor: each test calls make(), or a second time to see what
// outlives a model.
class AppModelFocusRun : public ::testing::Test {
protected:
    // May be called again on the same fixture. model() then returns the new model, so a reference
    // kept from the earlier call must not be used any more.
    AppModel& make() {
        AppModel& made = fixture.make();
        saveServers(made.savedServersService(), {box});
        return made;
    }
    AppModel& model() { return *fixture.model; }
    // The session's screen tail, as the sampler would write it.
    void setTail(const SessionRef& ref, const QString& text) {
        model().statusSamplingService().noteScrollbackTail(
            {ref.serverId, ref.sessionName, ref.socketName}, text);
    }
    SessionRef ref(const QString& name) const { return {box.id, name, {}, {}, {}}; }
    // These sessions wait for the user; every other one is gone.
    void needing(const QStringList& names) {
        // Listing and states are both replaced as a whole, so an empty list of names leaves nobody
        // waiting.
        QList<TmuxSession> sessions;
        QHash<SessionStateKey, AwaitingState> states;
        for (const QString& name : names) {
            sessions.append(listed(name));
            states.insert({box.id, name, std::nullopt}, AwaitingState::agentAwaitingDecision);
        }
        pelicarte::testing::listSessions(model().sessionDirectoryService(), {{box.id, sessions}});
        pelicarte::testing::SampledValues(model().statusSamplingService()).states(states);
    }
    QStringList order() {
        QStringList names;
        for (const SessionRef& session : model().focusRun().focusEligibleSessions())
            names.append(session.sessionName);
        return names;
    }

    AppModelFixture fixture;
    const Server box = namedServer(QStringLiteral("Box"));
};

TEST_F(AppModelFocusRun, TheSuccessorWrapsAndStopsAtALoneSession) {
    const SessionRef a = ref("a"), b = ref("b"), c = ref("c"), outsider = ref("x");
    const struct {
        QList<SessionRef> order;
        std::optional<SessionRef> after;
        std::optional<SessionRef> next;
    } cases[] = {
        {{}, a, std::nullopt},        {{a}, std::nullopt, a}, {{a}, a, std::nullopt},
        {{a}, outsider, a},           {{a, b, c}, a, b},      {{a, b, c}, c, a},
        {{a, b, c}, std::nullopt, a},
    };
    // Nothing follows a session that is alone in the order, since the next would be itself. A
    // session outside the order, or none at all, leads to the first one; after c, the last of
    // three, it wraps round to a.
    for (const auto& step : cases)
        EXPECT_EQ(FocusRun::nextInOrder(step.order, step.after), step.next);

    make();
    needing({});
    EXPECT_TRUE(model().focusRun().focusEligibleSessions().isEmpty());
    EXPECT_EQ(model().focusRun().nextMostImportantSession(std::nullopt), std::nullopt);
    EXPECT_EQ(model().focusRun().peekNextMostImportantSession(std::nullopt), std::nullopt);
}

TEST_F(AppModelFocusRun, ASnoozeEndsExactlyAtItsEnd) {
    make();
    needing({"a", "b"});
    // The 1 counts hours: at 3600 seconds less one millisecond "a" is still away, and at exactly
    // 3600 seconds it is back.
    model().focusRun().focusSnooze(ref("a"), 1);
    EXPECT_EQ(order(), QStringList({"b"}));
    fixture.now = fixture.now.addSecs(3600).addMSecs(-1);
    EXPECT_EQ(order(), QStringList({"b"}));
    fixture.now = fixture.now.addMSecs(1);
    EXPECT_EQ(order().size(), 2);
}

TEST_F(AppModelFocusRun, AHiddenSessionReturnsWhileItsScreenDiffers) {
    make();
    needing({"a", "b"});
    // Read from the run instead of written out, so the test does not depend on how the two
    // sessions are ranked.
    const QStringList all = order();
    // No tail yet counts as the empty text.
    EXPECT_EQ(model().focusRunService().focusContentFingerprint(ref("a")),
              static_cast<qint64>(qHash(QString())));
    model().focusRun().focusHideUntilChanged(ref("a"));
    EXPECT_EQ(order(), QStringList({"b"}));
    // Storing an empty tail changes nothing, since its fingerprint is that of having no tail.
    setTail(ref("a"), QString());
    EXPECT_EQ(order(), QStringList({"b"}));
    setTail(ref("a"), QStringLiteral("new output"));
    EXPECT_EQ(order(), all);
    // Back to the text it was hidden with, and hidden again: the mark is compared on each look and
    // is not dropped at the first difference.
    setTail(ref("a"), QString());
    EXPECT_EQ(order(), QStringList({"b"}));
}

TEST_F(AppModelFocusRun, SkipsQueueBehindInSkipOrderUntilTheScreenChanges) {
    make();
    needing({"a", "b", "c"});
    const QStringList all = order();
    const QString first = all[0], second = all[1], third = all[2];
    model().focusRun().focusSkip(ref(first));
    model().focusRun().focusSkip(ref(second));
    // The first skip leaves second, third, first; the next one sends second behind first. Skipped
    // sessions thus stand in the order of their skips, after those not skipped.
    EXPECT_EQ(order(), QStringList({third, first, second}));
    // Skipping a session again moves it to the end of the queue instead of keeping its earlier
    // place.
    model().focusRun().focusSkip(ref(first));
    EXPECT_EQ(order(), QStringList({third, second, first}));
    setTail(ref(second), QStringLiteral("changed"));
    // The changed screen ends the skip of second, which returns to its normal rank ahead of third,
    // while first stays behind.
    EXPECT_EQ(order(), QStringList({second, third, first}));

    // Leaving the needing set forgets every mark.
    model().focusRun().focusHideUntilChanged(ref(third));
    needing({second});
    // The result is not needed: the call makes the run look at the smaller set before the others
    // return. Their skips and hides are gone afterwards.
    order();
    needing({"a", "b", "c"});
    EXPECT_EQ(order(), all);
}

TEST_F(AppModelFocusRun, TheNextSessionCacheHoldsUntilTheNeedingSetChanges) {
    make();
    needing({"a", "b"});
    const QList<SessionRef> computed = model().focusRun().focusEligibleSessions();
    EXPECT_EQ(model().focusRun().peekNextMostImportantSession(std::nullopt), computed.first());
    EXPECT_TRUE(model().sessionWindows().lastComputedFocusOrder().get().isEmpty())
        << "the peek never stores an order";
    // Unlike the peek, this call stores the order it worked out, and the following steps go by
    // that stored order.
    EXPECT_EQ(model().focusRun().nextMostImportantSession(computed.first()), computed.last());
    EXPECT_EQ(model().sessionWindows().lastComputedFocusOrder().get(), computed);

    // A skip shows at once in the run but not in the cached order.
    model().focusRun().focusSkip(ref(computed.first().sessionName));
    EXPECT_EQ(model().focusRun().focusEligibleSessions().first(), computed.last());
    EXPECT_EQ(model().focusRun().peekNextMostImportantSession(std::nullopt), computed.first());
    // The stored order still begins with the skipped session, and stepping follows it as long as
    // the same sessions are waiting.
    EXPECT_EQ(model().focusRun().nextMostImportantSession(std::nullopt), computed.first());

    needing({"a", "b", "c"});
    EXPECT_EQ(model().focusRun().peekNextMostImportantSession(std::nullopt)->sessionName,
              model().focusRun().focusEligibleSessions().first().sessionName);
    // The peek has worked out an order for three sessions, but the stored one keeps its two until
    // the next real step.
    EXPECT_EQ(model().sessionWindows().lastComputedFocusOrder().get(), computed);
    model().focusRun().nextMostImportantSession(std::nullopt);
    EXPECT_EQ(model().sessionWindows().lastComputedFocusOrder().get().size(), 3);
}

TEST_F(AppModelFocusRun, TheStreakOutlivesTheRunButNotAnEphemeralOne) {
    make();
    model().focusRun().focusRegisterHandled();
    model().focusRun().focusRegisterHandled();
    // The switch that resets the streak on closing is not set yet, so closing leaves the count at
    // 2.
    model().focusRun().focusResetStreakOnCloseIfNeeded();
    EXPECT_EQ(model().preferences().focusStreak().get(), 2);
    // A second model over the same storage: the count it shows must have been read back from
    // there.
    fixture.make();
    EXPECT_EQ(model().preferences().focusStreak().get(), 2);
    model().preferencesAsking().setSwitch(Preferences::Switch::focusStreakResetsOnClose, true);
    model().focusRun().focusResetStreakOnCloseIfNeeded();
    EXPECT_EQ(model().preferences().focusStreak().get(), 0);

    AppModelFixture ephemeral;
    ephemeral.dependencies.storageIsEphemeral = true;
    AppModel& run = ephemeral.make();
    run.focusRun().focusRegisterHandled();
    EXPECT_EQ(run.preferences().focusStreak().get(), 1);
    // The streak counts within the model, but with ephemeral storage its key must not reach the
    // settings.
    EXPECT_FALSE(ephemeral.writtenStandard()->contains(QStringLiteral("pelicarte.focusStreak")));
}

} // namespace app_model_focus_run_test
