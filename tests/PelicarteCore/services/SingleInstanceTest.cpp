/*
 * Plays out the contest between copies of the app without starting a process: a scripted list
 * stands in for the running copies and a counter for the clock. A test gives the acquiring
 * functions the callbacks of a World, which log each request and each forced end. The script reads
 * that log and the fake time to choose what the next listing shows. The tests then compare the
 * outcome and the log with what the launch dates and identities call for.
 */
#include "PelicarteCore/services/SingleInstance.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pelicarte;
using namespace pelicarte::SingleInstance;

namespace {

const QString bundle = QStringLiteral("com.norvanta.pelicarte");
const QDateTime launched = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);

// Dates are offsets from the launch of our own copy: the default of -10 makes an older copy, 5 a
// newer one and 0 one launched at the same moment.
RunningAppRef app(qint32 pid, int secondsAfterUs = -10, std::optional<QString> id = bundle) {
    return {pid, std::move(id), launched.addSecs(secondsAfterUs)};
}

const RunningAppRef ours = app(100, 0);

// A scripted world: running() decides what is listed from what has happened so far.
struct World {
    using Listing = std::function<QList<RunningAppRef>(const World&)>;
    // The script gets a const World, so it can react to what has happened but not change it.
    explicit World(Listing listing) : running(std::move(listing)) {}

    Listing running;
    // Seconds on the fake clock. Only the wait callback moves it, so a test that plays through a
    // timeout takes no real time.
    double now = 0;
    QList<qint32> requested;
    QList<qint32> forced;
    int listings = 0;
    int clockReads = 0;
    int waits = 0;

    // The callbacks hold a pointer to this World, so it must outlive the Operations it returns.
    Operations operations() {
        return {[this] {
                    // Counted before the script runs, so a script that reads the count sees the
                    // present listing included.
                    ++listings;
                    return running(*this);
                },
                [this](qint32 pid) { requested.append(pid); },
                [this](qint32 pid) { forced.append(pid); },
                [this] {
                    ++clockReads;
                    return now;
                },
                [this](double seconds) {
                    ++waits;
                    now += seconds;
                }};
    }
};

} // namespace

// An older copy is listed, yet without an identity of our own nothing can be matched to it. The
// sum of the counters is zero only if no listing, clock read or wait took place.
TEST(SingleInstance, UnknownIdentityTouchesNothing) {
    World world{[](const World&) { return QList<RunningAppRef>{app(7)}; }};
    const auto result =
        acquireOwnership({1, std::nullopt, launched}, Timing::launch, world.operations());
    EXPECT_EQ(result, OwnershipResult::refusedUnknownIdentity());
    EXPECT_FALSE(result.ownsSingleInstanceRole());
    EXPECT_EQ(world.listings + world.clockReads + world.waits, 0);
}

// The list holds our own pid, a copy without an identity and one of another app. None is a rival,
// so the body runs once and no phase starts, which the unread clock shows.
TEST(SingleInstance, AloneAcquiresAtOnceIgnoringOthersAndItself) {
    World world{[](const World&) {
        return QList<RunningAppRef>{app(100, 0), app(7, -10, std::nullopt),
                                    app(8, -10, "org.other")};
    }};
    int ran = 0;
    const auto result =
        runAfterAcquiringOwnership(ours, Timing::launch, world.operations(), [&] { ++ran; });
    EXPECT_EQ(result, OwnershipResult::acquired());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(world.requested.isEmpty());
    EXPECT_EQ(world.clockReads + world.waits, 0);
}

// Pid 5 is older and could be asked to quit, but pid 6 launched 5 seconds after us. The newer copy
// decides before any request goes out, so pid 5 is left alone.
TEST(SingleInstance, NewerCopyWinsAndNothingIsTerminated) {
    World world{[](const World&) { return QList<RunningAppRef>{app(5, -10), app(6, 5)}; }};
    int ran = 0;
    const auto result =
        runAfterAcquiringOwnership(ours, Timing::launch, world.operations(), [&] { ++ran; });
    EXPECT_EQ(result, OwnershipResult::refusedForNewerCopy(6));
    EXPECT_FALSE(result.ownsSingleInstanceRole());
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(world.requested.isEmpty());
}

TEST(SingleInstance, PhasesEndOnTheFirstDecidingLook) {
    struct Case {
        const char* name;
        std::function<QList<RunningAppRef>(const World&)> running;
        OwnershipResult expected;
        QList<qint32> forced;
    };
    // The forced lists show how far a case got: an empty one means it was decided before the
    // forced phase.
    const Case cases[] = {
        {"quits when asked",
         [](const World& w) {
             return w.requested.isEmpty() ? QList{app(5)} : QList<RunningAppRef>{};
         },
         OwnershipResult::acquired(),
         {}},
        {"same launch date or none counts as older",
         [](const World& w) {
             // Both copies stay listed until something is forced, so they outlast the polite
             // phase. Neither the equal date of pid 5 nor the absent date of pid 6 makes it newer
             // than us.
             return w.forced.isEmpty() ? QList{app(5, 0), RunningAppRef{6, bundle, std::nullopt}}
                                       : QList<RunningAppRef>{};
         },
         OwnershipResult::acquired(),
         {5, 6}},
        {"survives both phases",
         [](const World&) {
             // Listed out of order on purpose: the forced ends follow the listing, 812 then 95,
             // while the refusal names the pids in ascending order.
             return QList{app(812), app(95)};
         },
         OwnershipResult::refusedAfterTimeout({95, 812}),
         {812, 95}},
        {"newer copy starts while waiting",
         [](const World& w) {
             // Pid 9 appears once the waits add up to 0.2 s, after pid 5 has been asked but before
             // anything is forced.
             return w.now < 0.2 ? QList{app(5)} : QList{app(5), app(9, 3)};
         },
         OwnershipResult::refusedForNewerCopy(9),
         {}},
    };
    for (const Case& c : cases) {
        // A fresh World for each case, since the clock and the logs carry over between calls.
        World world{c.running};
        EXPECT_EQ(acquireOwnership(ours, Timing::launch, world.operations()), c.expected) << c.name;
        EXPECT_EQ(world.forced, c.forced) << c.name;
        // Each phase asks once, never at every poll.
        EXPECT_LE(world.requested.size(), 2) << c.name;
    }
}

// Lengths of 0 and -1 leave no time to wait, yet each phase still acts once: pid 5 is asked, then
// forced, and as it is still listed the role is refused.
TEST(SingleInstance, ZeroLengthPhasesAreSkipped) {
    World world{[](const World&) { return QList{app(5)}; }};
    const auto result = acquireOwnership(ours, {0, -1, 0.05}, world.operations());
    EXPECT_EQ(result, OwnershipResult::refusedAfterTimeout({5}));
    EXPECT_EQ(world.waits, 0);
    EXPECT_EQ(world.requested, QList<qint32>{5});
    EXPECT_EQ(world.forced, QList<qint32>{5});
}

// Only 5, 7 and 10 qualify: older, same date and no date. The others are ourselves, a newer copy,
// one without an identity and one of another app.
TEST(SingleInstance, InstancesToTerminateSelectsOlderSiblings) {
    const QList<RunningAppRef> others{app(100, 0),
                                      app(5, -1),
                                      app(6, 1),
                                      app(7, 0),
                                      app(8, -1, std::nullopt),
                                      app(9, -1, "org.other"),
                                      RunningAppRef{10, bundle, std::nullopt}};
    EXPECT_EQ(instancesToTerminate(ours, others), (QList<qint32>{5, 7, 10}));
    // Pid 8 has no identity either, so this also shows that two absent identities do not count as
    // a match.
    EXPECT_TRUE(instancesToTerminate({1, std::nullopt, launched}, others).isEmpty());
}
