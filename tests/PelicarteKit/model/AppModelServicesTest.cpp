/*
 * Checks the services an AppModel hands out: chat clients, the live debug session, sampled
 * scrollback and performance history. Each test prepares the fixture first, by injecting a client,
 * seeding settings or writing files under the data home, because the model is built from that
 * state. It then calls the service through the model and looks at what arrived at the other end,
 * such as the fake gateway's requests, the live debug outcomes or the tracker's path. Work that is
 * delivered later has to be let through with a drain or settleTrackerThread() before its result is
 * read.
 */
#include "CallLog.h"
#include "SampledPanes.h"
#include "TrackerThread.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/services/PerformanceTracker.h"
#include "PelicarteKit/account/GatewayClients.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"

#include "fakes/FakeAIGateway.h"

#include "support/model/FakeLiveDebugSession.h"
#include "support/model/LiveDebugProposals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace std::chrono_literals;
using pelicarte::fakes::FakeAIGateway;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::CallLog;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::noteSampled;
using pelicarte::testing::portProposal;
using pelicarte::testing::remembersTail;
using pelicarte::testing::runTask;

namespace app_model_services_test {

// The reply joins both arguments, so "hello" sent with key "k" gives "hello/k" and proves that
// content and key arrived unchanged.
class EchoChatClient final : public OpenAIChatClienting {
public:
    QCoro::Task<QString> send(OpenAIChatRequest request, QString apiKey) override {
        co_return request.userContent + QLatin1Char('/') + apiKey;
    }
};

TEST(AppModelServices, TheSteeringClientIsTheInjectedOneElseTheConfiguredGateways) {
    AppModelFixture fixture;
    OpenAIChatRequest request;
    request.userContent = QStringLiteral("hello");
    try {
        runTask(fixture.make().steeringChatClient().send(request, QStringLiteral("k")));
        // FAIL() records the failure and returns instead of throwing, so the handler below cannot
        // swallow it. An exception of another type also fails the test, as it is not caught here.
        FAIL() << "a client without a gateway address answered";
    } catch (const OpenAIChatError& error) {
        EXPECT_EQ(error.kind(), OpenAIChatErrorKind::transport);
    }

    const auto injected = std::make_shared<EchoChatClient>();
    fixture.dependencies.steeringChatClient = injected;
    AppModel& model = fixture.make();
    // Compares addresses: the model must hand out the injected object itself, not a wrapper round
    // it.
    EXPECT_EQ(&model.steeringChatClient(), injected.get());
    EXPECT_EQ(runTask(model.steeringChatClient().send(request, QStringLiteral("k"))), "hello/k");
}

TEST(AppModelServices, GatewayClientsPostTheirUseCaseAndCostTagToTheConfiguredGateway) {
    FakeAIGateway gateway;
    AppModelFixture fixture;
    // The address is seeded before make(), so the model finds its gateway configured from the
    // start.
    fixture.seedStandard([&gateway](QSettings& settings) {
        settings.setValue(GatewayAddress::settingKey, gateway.address());
    });
    AppModel& model = fixture.make();
    OpenAIChatRequest request;
    request.userContent = QStringLiteral("hello");
    EXPECT_EQ(runTask(model.steeringChatClient().send(request, QStringLiteral("k"))), "ok");

    // Rows stand in the order in which the requests are sent, since they are matched by index
    // further down. Row 0 has no feature: it describes the steering request already posted above,
    // which is why the loop skips it. The tags are compared as exact text, hyphen and underscore
    // included.
    const struct {
        std::optional<GatewayFeature> feature;
        const char* useCase;
        const char* tag;
    } expected[] = {{std::nullopt, "pelicarte_steering", "pelicarte.steering"},
                    {GatewayFeature::organizing, "standard", "pelicarte.organizing"},
                    {GatewayFeature::resumeCheck, "standard", "pelicarte.resume-check"},
                    {GatewayFeature::waitingSummary, "standard", "pelicarte.waiting_summary"}};
    for (const auto& c : expected) {
        if (!c.feature)
            continue;
        const std::shared_ptr<OpenAIChatClienting> client =
            model.gatewayClients().client(*c.feature);
        // Asking twice for the same feature must give the same shared client.
        EXPECT_EQ(client, model.gatewayClients().client(*c.feature)) << c.tag;
        EXPECT_EQ(runTask(client->send(request, QStringLiteral("k"))), "ok") << c.tag;
    }
    // An assertion, because the loop below indexes four requests and would run past the end of a
    // shorter list.
    ASSERT_EQ(gateway.requests().size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        const QJsonObject body = QJsonDocument::fromJson(gateway.requests().at(i).body).object();
        EXPECT_EQ(body.value("use_case").toString(), expected[i].useCase);
        // The whole object is compared, so an additional cost tag would fail as well as a wrong
        // one.
        EXPECT_EQ(body.value("cost_tags").toObject(),
                  (QJsonObject{{"product", "pelicarte"}, {"feature", expected[i].tag}}));
        EXPECT_EQ(gateway.requests().at(i).path, "/api/public/ai-config/call");
    }
}

TEST(AppModelServices, TheLiveDebugSessionServesTheModelWhileItLives) {
    AppModelFixture fixture;
    CallLog::make(fixture);
    const LiveDebugSessionCallbacks& callbacks = fixture.liveDebug->callbacks;
    EXPECT_EQ(callbacks.sessionTTL, 1800s);
    EXPECT_EQ(callbacks.snapshots->liveDebugSnapshot().connectionState, "idle");

    LiveDebugMutationProposal proposal;
    // Nothing but the id is filled in, which makes the proposal malformed. The answer is expected
    // without a drain and must carry the same id, "p1".
    proposal.id = QStringLiteral("p1");
    callbacks.onMutationProposal(proposal);
    ASSERT_EQ(fixture.liveDebug->outcomes.size(), 1) << "a malformed proposal is answered at once";
    EXPECT_EQ(fixture.liveDebug->outcomes.at(0).id, "p1");
    EXPECT_EQ(fixture.liveDebug->outcomes.at(0).state, LiveDebugMutationState::invalid);

    // Once the model is gone the session answers from an empty snapshot and drops proposals.
    const LiveDebugSessionCallbacks kept = callbacks;
    fixture.model.reset();
    EXPECT_EQ(kept.snapshots->liveDebugSnapshot().connectionState, "idle");
    EXPECT_TRUE(kept.snapshots->liveDebugSnapshot().servers.isEmpty());
    // No expectation follows: the call has to return without reaching for the model that is gone.
    kept.onMutationProposal(proposal);
}

TEST(AppModelServices, AChangeAwaitingApprovalIsDroppedWhenLiveDebugEnds) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    ManualSleeper::drain();
    const Server server = pelicarte::testing::namedServer(QStringLiteral("Alpha"));
    // The server is saved first so that the port proposal names one the model knows.
    pelicarte::testing::saveServers(model.savedServersService(), {server});
    // A reference to the published value, so each get() below reads the state at that moment.
    const auto& pending = model.liveDebugSupport().pendingLiveDebugMutation();
    fixture.liveDebug->setActive(true);
    fixture.liveDebug->callbacks.onMutationProposal(portProposal("p1", server.id, 2222));
    ManualSleeper::drain();
    // Must stop the test when nothing is pending, as the next line dereferences the value.
    ASSERT_TRUE(pending.get());
    EXPECT_EQ(pending.get()->id, "p1");

    fixture.liveDebug->setActive(false);
    EXPECT_TRUE(pending.get()) << "cleared on a later turn, not inside";
    ManualSleeper::drain();
    EXPECT_FALSE(pending.get());
    EXPECT_FALSE(model.liveDebugSupport().liveDebugStartedAt());
}

TEST(AppModelServices, ScrollbackTextIsFoundUnderExactlyItsSocketSpelling) {
    AppModelFixture fixture;
    AppModel& model = CallLog::make(fixture);
    const QUuid server = QUuid::createUuid();
    noteSampled(model, {server, QStringLiteral("s"), std::nullopt});
    const StatusSamplingReading& sampling = model.statusSampling();
    EXPECT_EQ(sampling.scrollbackText({server, QStringLiteral("s"), std::nullopt}), "$ ");
    // An absent socket, an empty one and "default" are three spellings. The text was noted under
    // the absent one, so the other two find nothing, and neither does the same session name under
    // another server id.
    for (const std::optional<QString>& socket :
         {std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("default"))})
        EXPECT_EQ(sampling.scrollbackText({server, QStringLiteral("s"), socket}), std::nullopt);
    EXPECT_EQ(sampling.scrollbackText({QUuid::createUuid(), QStringLiteral("s"), std::nullopt}),
              std::nullopt);
}

TEST(AppModelServices, TheSnapshotLoopFirstShowsTheHistoryOfEarlierRuns) {
    AppModelFixture fixture;
    const QString folder = fixture.dataHome() + QStringLiteral("/Pelicarte");
    // QFile does not create missing folders, so the path has to exist before the file is opened.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/performance-snapshots.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first record lacks "completed" and "started", which the second one has. Both must load,
    // so the history shows two entries, oldest first.
    file.write(R"([{"broken":0,"detached":1,"inProgress":2,"starred":0,)"
               R"("timestamp":"2026-12-01T10:00:00Z","totalSessions":3,"waitingForYou":1},)"
               R"({"broken":1,"completed":0,"detached":1,"inProgress":1,"starred":2,"started":1,)"
               R"("timestamp":"2026-12-01T10:01:00Z","totalSessions":4,"waitingForYou":2}])");
    // Closing flushes the text to disk, so the tracker reads the complete list.
    file.close();

    AppModel& model = CallLog::make(fixture);
    // A saved server not listed yet: the loop's own first snapshot is left out, as a gap.
    pelicarte::testing::saveServers(model.savedServersService(),
                                    {pelicarte::testing::namedServer(QStringLiteral("A"))});
    EXPECT_TRUE(model.performanceSnapshots().performanceSnapshots().get().isEmpty());
    model.performanceSnapshots().startPerformanceSnapshotLoop();
    // The history is loaded on the tracker's thread, so the list may be read once that thread has
    // settled.
    pelicarte::testing::settleTrackerThread();
    const QList<PerformanceSnapshot>& shown =
        model.performanceSnapshots().performanceSnapshots().get();
    // Exactly two: a third entry would be the loop's own snapshot, which is left out here. The
    // check also guards shown[1].
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].totalSessions, 4);
    EXPECT_EQ(shown[1].started, 1);
    // Repeated calls must return one and the same tracker, kept by the service.
    EXPECT_EQ(&model.performanceSnapshots().performanceTracker(),
              &model.performanceSnapshots().performanceTracker());
    EXPECT_EQ(model.performanceSnapshots().performanceTracker().storagePath(), file.fileName());
}

TEST(AppModelServices, WithoutASupportFolderTheTrackerKeepsItsFileInAPrivateFolder) {
    AppModelFixture fixture;
    // A plain file where the data folder should be: the support folder cannot be made.
    QFile blocker(fixture.dataHome());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppModel& model = fixture.make();

    const QFileInfo file(model.performanceSnapshots().performanceTracker().storagePath());
    EXPECT_EQ(file.fileName(), "pelicarte-performance-snapshots.json");
    EXPECT_NE(file.absolutePath(), QDir::temp().absolutePath()) << "never the shared folder itself";
    const QFileInfo folder(file.absolutePath());
    EXPECT_TRUE(folder.isDir());
    // Asked separately because isDir() follows links and would also be true for a link to a
    // folder.
    EXPECT_FALSE(folder.isSymLink());
    EXPECT_EQ(folder.ownerId(), ::getuid());
    // Qt reports the current user's rights in the User flags beside the Owner flags. They are
    // masked out, leaving owner, group and others to compare: read, write and execute for the
    // owner and nothing for the rest.
    EXPECT_EQ(folder.permissions() &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        << "owner only";

    // A tracker handed in replaces it for good.
    auto replacement = std::make_unique<PerformanceTracker>(fixture.dataHome() + "-other.json");
    // Taken before the move, which leaves the unique_ptr null. The tracker itself stays at the
    // same address, so the comparison below is valid.
    PerformanceTracker* const given = replacement.get();
    model.performanceSnapshots().setPerformanceTracker(std::move(replacement));
    EXPECT_EQ(&model.performanceSnapshots().performanceTracker(), given);
}

} // namespace app_model_services_test
