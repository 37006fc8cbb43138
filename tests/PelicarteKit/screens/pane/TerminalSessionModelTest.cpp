#include "PaneTestSupport.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/pane/AutomatedReattachSerializer.h"
#include "PelicarteKit/screens/pane/TerminalOutboundForwarding.h"
#include "PelicarteKit/screens/pane/TerminalOutputProducer.h"
#include "PelicarteKit/screens/pane/TerminalRefreshRequest.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/titles/SessionTitles.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"

#include "support/FollowedClock.h"
#include "support/model/AppModelFixture.h"
#include "support/model/SampledValues.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace {

const QUuid serverId = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));

// A pane's model over an application model that does not know the pane's server, so a start
// stops at the server lookup: the identity, reply authority and handle are set, nothing opens.
class TerminalSessionModelTest : public ::testing::Test {
protected:
    TerminalSessionModelTest() : sleeper(clock) {}

    TerminalSessionModel& make(TerminalSessionModel::Dependencies dependencies = {}) {
        if (!dependencies.sleep)
            dependencies.sleep = sleeper.sleeping();
        dependencies.clock = followedClock;
        dependencies.log = &fixture.log;
        dependencies.neighbours = neighbours;
        model = std::make_unique<TerminalSessionModel>(std::move(dependencies));
        return *model;
    }

    // A pane whose pump pauses an hour after each feed, with its echo window read from nowMs.
    TerminalSessionModel& makeWithAnHourlongPause(const std::atomic<std::int64_t>& nowMs) {
        TerminalSessionModel::Dependencies dependencies;
        dependencies.pumpPause = std::chrono::hours(1);
        dependencies.echoClock = [&nowMs] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load()));
        };
        return make(std::move(dependencies));
    }

    // A start that stops at the server lookup, leaving the identity and the handle's authority.
    void startUnknownServer(TerminalSessionModel& pane, std::optional<QString> socket = {}) {
        runTask(pane.start(request(std::move(socket)), services()));
    }

    static TerminalSessionModel::SessionStart request(std::optional<QString> socket = {}) {
        TerminalSessionModel::SessionStart start;
        start.serverId = serverId;
        start.sessionName = QStringLiteral("build");
        start.socketName = std::move(socket);
        return start;
    }

    // The fixture, its model made at the first use.
    AppModelFixture& appModel() {
        if (!fixture.model)
            fixture.make();
        return fixture;
    }
    TerminalSessionServices services() { return terminalSessionServicesOf(appModel()); }

    // Installs channel on the handle for the current attach, as a live start does.
    void installOnHandle(TerminalSessionModel& pane, std::shared_ptr<SSHTerminalChannel> channel,
                         TerminalReplyMode mode = TerminalReplyMode::liveTUI) {
        pane.channelHandle()->install(std::move(channel),
                                      {serverId, QStringLiteral("build"), std::nullopt,
                                       QUuid::createUuid(), pane.attachGate().currentGeneration()},
                                      mode);
    }

    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const FollowedClock followedClock{clock};
    ManualSleeper sleeper;
    AppModelFixture fixture;
    // What the model told its neighbours.
    struct Told final : TerminalSessionNeighbours {
        void noteUserTyped(const SessionIdentity& session) override {
            typed.append(session.sessionName);
        }
        void speak(const QString& line) override { spoken.append(line); }
        void stopSpeaking() override { ++stops; }

        QStringList typed;
        QStringList spoken;
        int stops = 0;
    } neighbours;
    const QStringList& notedTyped = neighbours.typed;
    std::unique_ptr<TerminalSessionModel> model;
};

TEST_F(TerminalSessionModelTest, PaneIdentityJoinsServerSocketAndSession) {
    struct Case {
        std::optional<QString> socket;
        QString expected;
    };
    const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    for (const Case& c : {Case{std::nullopt, id + "||build"}, Case{"kc", id + "|kc|build"}}) {
        TerminalSessionModel& pane = make();
        EXPECT_EQ(pane.paneIdentityString(), std::nullopt);
        startUnknownServer(pane, c.socket);
        EXPECT_EQ(pane.paneIdentityString(), c.expected);
        EXPECT_EQ(pane.startupError().get(),
                  QStringLiteral("That server isn't in your list anymore."));
        EXPECT_FALSE(pane.awaitingConnectivityRecovery());
    }
}

TEST_F(TerminalSessionModelTest, ReplyAuthorityAppliesOnlyNewerEpochsOfTheCurrentAttach) {
    // The start waits in its activation hook, after it wrote the cutoff (epoch 40).
    auto release = std::make_shared<QTimer>();
    release->setSingleShot(true);
    TerminalSessionModel::Dependencies dependencies;
    dependencies.terminalReplyActivationHook =
        [release](TerminalChannelIdentity) -> QCoro::Task<void> {
        co_await TimerTimeout(*release);
    };
    TerminalSessionModel& pane = make(std::move(dependencies));
    while (appModel().statusSampling().lastIssuedPaneTailAuthorityEpoch() < 40)
        appModel().statusSamplingService().issuePaneTailAuthorityEpoch();
    auto starting = pane.start(request(), services());

    struct Case {
        std::uint64_t epoch;
        TerminalReplyMode mode;
        TerminalReplyMode expected;
    };
    using M = TerminalReplyMode;
    const Case cases[] = {{40, M::liveTUI, M::unknown},
                          {41, M::liveTUI, M::liveTUI},
                          {41, M::bareShell, M::liveTUI},
                          {43, M::bareShell, M::bareShell},
                          {42, M::liveTUI, M::bareShell}};
    for (const Case& c : cases) {
        Q_EMIT AppEventBus::shared().terminalPaneSampleAccepted(
            TerminalPaneSampleAuthority{serverId, "build", std::nullopt, c.mode, c.epoch});
        ManualSleeper::drain();
        EXPECT_EQ(pane.terminalReplyMode(), c.expected) << c.epoch;
    }
    // Another socket: ignored.
    Q_EMIT AppEventBus::shared().terminalPaneSampleAccepted(
        (TerminalPaneSampleAuthority{serverId, "build", QStringLiteral("kc"), M::liveTUI, 50}));
    ManualSleeper::drain();
    EXPECT_EQ(pane.terminalReplyMode(), M::bareShell);

    release->start(0);
    runTask(std::move(starting));
    pane.tearDown();
    Q_EMIT AppEventBus::shared().terminalPaneSampleAccepted(
        (TerminalPaneSampleAuthority{serverId, "build", std::nullopt, M::liveTUI, 99}));
    ManualSleeper::drain();
    EXPECT_EQ(pane.terminalReplyMode(), M::unknown);
}

TEST_F(TerminalSessionModelTest, OutboundEventsKeepTheirOrderAndStaleOnesWriteNothing) {
    TerminalSessionModel& pane = make();
    startUnknownServer(pane);
    const auto channel = std::make_shared<ScriptedChannel>();
    installOnHandle(pane, channel);
    QSignalSpy typed(&AppEventBus::shared(), &AppEventBus::terminalUserTyped);
    const std::uint64_t current = pane.attachGate().currentGeneration();
    using O = TerminalOutboundOrigin;

    TerminalOutboundForwarding::forward(pane, current - 1, {{O::userInput, "stale"}}, clock);
    TerminalOutboundForwarding::forward(
        pane, current,
        {{O::userInput, "a"}, {O::emulatorGeneratedReply, "\x1b[0n"}, {O::userInput, "b"}}, clock);
    for (int i = 0; i < 50; ++i)
        TerminalOutboundForwarding::forward(pane, current,
                                            {{O::userInput, QByteArray::number(i % 10)}}, clock);

    QByteArray expected = "a\x1b[0nb";
    for (int i = 0; i < 50; ++i)
        expected += QByteArray::number(i % 10);
    ASSERT_TRUE(waitUntil([&] { return channel->written() == expected; }))
        << channel->written().toStdString();
    EXPECT_EQ(pane.userTypedTick().get(), 51);
    EXPECT_EQ(pane.lastUserInputChunk(), QByteArray("9"));
    ASSERT_EQ(typed.count(), 51);
    EXPECT_EQ(typed.first().at(0).toString(), pane.paneIdentityString());
    EXPECT_EQ(notedTyped.size(), 51);
}

TEST_F(TerminalSessionModelTest, AWriteThatWaitsForASlowReaderLeavesTheGuiRunning) {
    TerminalSessionModel& pane = make();
    startUnknownServer(pane);
    const auto channel = std::make_shared<ScriptedChannel>();
    std::atomic<bool> reading = false;
    channel->holdWrites = [&reading] {
        while (!reading)
            QThread::msleep(1);
    };
    installOnHandle(pane, channel);
    TerminalOutboundForwarding::forward(
        pane, pane.attachGate().currentGeneration(),
        {{TerminalOutboundOrigin::userInput, QByteArray(1024 * 1024, 'p')}}, clock);
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; }, 1000)); // the GUI thread is not held
    reading = true;
    ASSERT_TRUE(waitUntil([&] { return channel->written().size() == 1024 * 1024; }));
    EXPECT_NE(channel->writerThread.load(), QThread::currentThread());
}

// A channel whose sends only queue their writes needs no writer thread: they go out from the GUI
// thread, still one after another, and a failed one still warns.
TEST_F(TerminalSessionModelTest, WritesThatOnlyQueueGoOutFromTheGuiThreadInOrder) {
    TerminalSessionModel& pane = make();
    startUnknownServer(pane);
    const auto channel = std::make_shared<QueuedScriptedChannel>();
    installOnHandle(pane, channel);
    QByteArray expected;
    for (int i = 0; i < 20; ++i) {
        TerminalOutboundForwarding::forward(
            pane, pane.attachGate().currentGeneration(),
            {{TerminalOutboundOrigin::userInput, QByteArray::number(i % 10)}}, clock);
        expected += QByteArray::number(i % 10);
    }
    ASSERT_TRUE(waitUntil([&] { return channel->written() == expected; }))
        << channel->written().toStdString();
    EXPECT_EQ(channel->writerThread.load(), QThread::currentThread());

    channel->failWith = SSHError::channelClosed();
    TerminalOutboundForwarding::forward(pane, pane.attachGate().currentGeneration(),
                                        {{TerminalOutboundOrigin::userInput, "x"}}, clock);
    ASSERT_TRUE(waitUntil([&] { return pane.channelWarning().get().has_value(); }));
    EXPECT_TRUE(pane.channelWarning().get()->startsWith("Keystrokes aren't reaching the server: "))
        << pane.channelWarning().get()->toStdString();
    EXPECT_EQ(channel->written(), expected);
}

TEST_F(TerminalSessionModelTest, TypingWithoutAChannelWarnsOncePerConnection) {
    TerminalSessionModel& pane = make();
    startUnknownServer(pane); // activated, nothing installed
    int warnings = 0;
    QObject context;
    pane.channelWarning().subscribe(
        &context, [&](const std::optional<QString>& value) { warnings += value.has_value(); });
    for (const char* key : {"x", "y", "\r"})
        TerminalOutboundForwarding::forward(pane, pane.attachGate().currentGeneration(),
                                            {{TerminalOutboundOrigin::userInput, key}}, clock);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(pane.channelWarning().get(),
              QStringLiteral("Keystrokes aren't reaching the server \u2014 no live connection. "
                             "Refresh or reconnect this session to keep typing."));
    EXPECT_EQ(pane.userTypedTick().get(), 3);

    pane.sendUserText(QStringLiteral("hello"));
    pane.sendUserText(QStringLiteral("again"));
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(pane.channelWarning().get(), TerminalSessionModel::noLiveConnectionMessage());
}

// Keys typed into the current attach once it lost its authority (as a failed start leaves it) are
// reported; keys of an attach a newer one replaced go without a word.
TEST_F(TerminalSessionModelTest, KeysWithoutAuthorityWarnOnlyForTheCurrentAttach) {
    TerminalSessionModel& pane = make();
    startUnknownServer(pane);
    pane.channelHandle()->invalidate();
    const std::uint64_t current = pane.attachGate().currentGeneration();
    using O = TerminalOutboundOrigin;
    TerminalOutboundForwarding::forward(pane, current - 1, {{O::userInput, "old"}}, clock);
    EXPECT_EQ(pane.channelWarning().get(), std::nullopt);
    TerminalOutboundForwarding::forward(pane, current, {{O::emulatorGeneratedReply, "\x1b[0n"}},
                                        clock);
    EXPECT_EQ(pane.channelWarning().get(), std::nullopt);
    TerminalOutboundForwarding::forward(pane, current, {{O::userInput, "x"}}, clock);
    EXPECT_EQ(pane.channelWarning().get(),
              QStringLiteral("Keystrokes aren't reaching the server \u2014 no live connection. "
                             "Refresh or reconnect this session to keep typing."));
}

TEST_F(TerminalSessionModelTest, RecordingTypedChunks) {
    TerminalSessionModel& pane = make();
    pane.recordUserTyped(QByteArray(100, 'k'));
    EXPECT_EQ(pane.lastUserInputChunk(), QByteArray(32, 'k'));
    pane.recordUserTyped(std::nullopt);
    EXPECT_EQ(pane.lastUserInputChunk(), std::nullopt);
    EXPECT_EQ(pane.userTypedTick().get(), 2);
    EXPECT_TRUE(notedTyped.isEmpty()); // no identity yet

    startUnknownServer(pane);
    pane.recordRemoteControlTyped();
    EXPECT_EQ(pane.userTypedTick().get(), 2);
    EXPECT_EQ(notedTyped, QStringList{QStringLiteral("build")});
}

TEST_F(TerminalSessionModelTest, OutputBeforeARendererKeepsOneMebibyteOfOneGeneration) {
    TerminalSessionModel& pane = make();
    const auto first = std::make_shared<ScriptedChannel>();
    first->push(QByteArray(1024 * 1024, 'a') + QByteArray(512 * 1024, 'b'));
    first->end(TerminalCloseReason::cleanDetach);
    pane.pumpOutput(first);
    ASSERT_TRUE(waitUntil([&] { return pane.connectionEnded().get(); }));
    EXPECT_EQ(pane.pendingPreDelegateBytes(), QByteArray(1024 * 1024, 'a'));
    EXPECT_EQ(pane.pendingPreDelegateGeneration(), pane.attachGate().currentGeneration());

    const std::uint64_t newer = pane.attachGate().claim();
    const auto second = std::make_shared<ScriptedChannel>();
    second->push("newer");
    pane.pumpOutput(second);
    ASSERT_TRUE(waitUntil([&] { return pane.pendingPreDelegateBytes() == "newer"; }));
    EXPECT_EQ(pane.pendingPreDelegateGeneration(), newer);

    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    ASSERT_EQ(renderer.feeds.size(), 1);
    EXPECT_EQ(renderer.feeds[0].bytes, "newer");
    EXPECT_EQ(renderer.feeds[0].generation, newer);
    EXPECT_TRUE(pane.pendingPreDelegateBytes().isEmpty());
    pane.tearDown();
}

TEST_F(TerminalSessionModelTest, PendingOutputAtStreamEndIsFedInMebibyteSteps) {
    TerminalSessionModel& pane = make();
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    const auto channel = std::make_shared<ScriptedChannel>();
    // With the attach's marker, which the pane does not show, the stream holds three mebibytes.
    // Whether the marker shares the first step depends on how the reads arrive: either way the
    // pane shows every byte, in order, in the three steps they need and none larger.
    const QByteArray output(3 * 1024 * 1024 - TmuxAttachPreambleFilter::marker().size(), 'z');
    channel->push(output);
    channel->end(TerminalCloseReason::cleanDetach);
    pane.pumpOutput(channel);
    ASSERT_TRUE(waitUntil([&] { return pane.connectionEnded().get(); }));
    QByteArray shown;
    for (const EngineRenderer::Feed& feed : renderer.feeds) {
        EXPECT_LE(feed.bytes.size(), TerminalSessionModel::pumpStepBytes);
        shown += feed.bytes;
    }
    EXPECT_EQ(renderer.feeds.size(), 3);
    EXPECT_TRUE(shown == output) << shown.size() << " bytes shown of " << output.size();
    EXPECT_EQ(pane.liveTerminalBufferRevision(), 3u);
    EXPECT_EQ(logMessages(fixture.log, "nav").filter("render: first live chunk").size(), 1);
}

// The stream brings the attach's marker and ends (the session gone as it was attached): the
// pane ends though its last step showed nothing.
TEST_F(TerminalSessionModelTest, AStreamOfOnlyTheAttachMarkerEndsThePane) {
    TerminalSessionModel& pane = make();
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    const auto channel = std::make_shared<ScriptedChannel>();
    channel->push(TmuxAttachPreambleFilter::marker());
    channel->end(TerminalCloseReason::cleanDetach);
    pane.pumpOutput(channel);
    ASSERT_TRUE(waitUntil([&] { return pane.connectionEnded().get(); }));
}

// Output that never brings the attach's marker (ssh's failure text, a shell that refused the
// attach line) is held while the stream runs and shown once it ends, whether the end comes with
// the text, before the pump's first step, or after the pump took it.
TEST_F(TerminalSessionModelTest, OutputWithoutTheAttachMarkerIsShownWhenTheStreamEnds) {
    const QByteArray refusal = "This account is currently not available.\r\n";
    for (const bool endsWithTheText : {true, false}) {
        SCOPED_TRACE(endsWithTheText ? "the end comes with the text" : "the end comes later");
        TerminalSessionModel& pane = make();
        EngineRenderer renderer;
        pane.attachRenderer(&renderer);
        const auto channel = std::make_shared<ScriptedChannel>(QByteArray());
        channel->push(refusal);
        if (endsWithTheText)
            channel->end(TerminalCloseReason::cleanDetach);
        pane.pumpOutput(channel);
        if (!endsWithTheText) {
            EXPECT_FALSE(waitUntil([&] { return !renderer.feeds.isEmpty(); }, 100))
                << "held while the marker may still come";
            channel->end(TerminalCloseReason::cleanDetach);
        }
        EXPECT_TRUE(waitUntil([&] { return pane.connectionEnded().get(); }, 3000));
        EXPECT_TRUE(renderer.text().contains(QStringLiteral("currently not available")))
            << renderer.text().toStdString();
        pane.tearDown();
        model.reset();
    }
}

TEST_F(TerminalSessionModelTest, APumpTornDownWithItsStreamOpenNeverMarksTheConnectionEnded) {
    TerminalSessionModel& pane = make();
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    const auto open = std::make_shared<ScriptedChannel>();
    pane.pumpOutput(open);
    open->push("live");
    ASSERT_TRUE(waitUntil([&] { return renderer.feeds.size() == 1; }));
    pane.tearDown();
    open->end(TerminalCloseReason::networkDrop);
    ManualSleeper::drain();
    QThread::msleep(50);
    ManualSleeper::drain();
    EXPECT_FALSE(pane.connectionEnded().get());
}

// A backlog of whole steps drains without the pause the pump takes once it has caught up. With
// a three-second pause, three mebibytes waiting reach the engine within one pause (the pump may
// start before the bytes are there); a pump that paused after every step needs two at least.
TEST_F(TerminalSessionModelTest, ABacklogOfWholeStepsDrainsWithoutPausing) {
    constexpr auto pause = std::chrono::seconds(3);
    TerminalSessionModel::Dependencies dependencies;
    dependencies.pumpPause = pause;
    TerminalSessionModel& pane = make(std::move(dependencies));
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    const auto channel = std::make_shared<ScriptedChannel>();
    const QByteArray backlog(3 * 1024 * 1024, 'z');
    channel->push(backlog);
    // Steps are cut by size and need not line up with the backlog: it is counted by its bytes.
    const auto fedBacklog = [&] {
        qsizetype fed = 0;
        for (const EngineRenderer::Feed& feed : renderer.feeds)
            fed += feed.bytes.count('z');
        return fed;
    };
    QElapsedTimer elapsed;
    elapsed.start();
    pane.pumpOutput(channel);
    ASSERT_TRUE(waitUntil([&] { return fedBacklog() == backlog.size(); }, 10000));
    EXPECT_LT(elapsed.elapsed(), std::chrono::milliseconds(2 * pause).count());
    pane.tearDown();
}

// The pump sleeps while it has nothing to feed, so the first output after a quiet spell is fed at
// once. Output while it pauses after a feed waits the pause out (an hour here), unless it follows
// a keystroke within the echo window: the echo is fed at once, whatever the pause.
TEST_F(TerminalSessionModelTest, AnEchoOfAKeystrokeDoesNotWaitForThePumpsPause) {
    std::atomic<std::int64_t> nowMs = 0;
    TerminalSessionModel& pane = makeWithAnHourlongPause(nowMs);
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    const auto channel = std::make_shared<ScriptedChannel>();
    pane.pumpOutput(channel);
    // Let the pump find nothing first, past the redraw that follows the attach.
    ManualSleeper::drain();
    nowMs += 1000;

    channel->push("$ ");
    ASSERT_TRUE(waitUntil([&] { return renderer.feeds.size() == 1; }));
    channel->push("spinner ");
    EXPECT_FALSE(waitUntil([&] { return renderer.feeds.size() == 2; }, 200));

    pane.writeUserInput(channel, "x");
    channel->push("x");
    ASSERT_TRUE(waitUntil([&] { return renderer.fedBytes() == "$ spinner x"; }));

    nowMs += std::chrono::milliseconds(std::chrono::hours(1)).count();
    channel->push("late");
    EXPECT_FALSE(waitUntil([&] { return renderer.fedBytes().endsWith("late"); }, 200));
    EXPECT_TRUE(waitUntil([&] { return channel->written() == "x"; }));
    pane.tearDown();
}

// The attach sends the pane's size right before the pump starts: tmux's redraw at that size,
// coming behind the first screen, is fed at once like an echo, whatever the pause (an hour here);
// output once the echo window has passed waits the pause out.
TEST_F(TerminalSessionModelTest, TheRedrawAfterTheAttachDoesNotWaitForThePumpsPause) {
    std::atomic<std::int64_t> nowMs = 0;
    TerminalSessionModel& pane = makeWithAnHourlongPause(nowMs);
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    const auto channel = std::make_shared<ScriptedChannel>();
    pane.pumpOutput(channel);

    channel->push("screen ");
    ASSERT_TRUE(waitUntil([&] { return renderer.feeds.size() == 1; }));
    channel->push("redraw");
    EXPECT_TRUE(waitUntil([&] { return renderer.fedBytes() == "screen redraw"; }));

    nowMs += 1000;
    channel->push(" later");
    EXPECT_FALSE(waitUntil([&] { return renderer.fedBytes().endsWith("later"); }, 200));
    pane.tearDown();
}

// A stream of 1 MiB every 16 ms, the rate the pump is sized for, goes through the producer, the
// pump and the engine whole and in order while another thread keeps a core busy. A pump that
// paused 16 ms after every step fell behind by its feed time each step, and overflowed its 16 MiB
// backlog long before the 72nd.
TEST_F(TerminalSessionModelTest, AStreamAtThePumpRateReachesTheEngineWhole) {
    constexpr int steps = 72;
    constexpr qsizetype stepBytes = 1024 * 1024;
    constexpr qsizetype chunkBytes = 64 * 1024;
    // Each step shows one line and pads it with NUL bytes, which the engine reads and ignores:
    // even a Debug build's engine keeps well ahead of the stream that way.
    QByteArray sent;
    for (int step = 0; step < steps; ++step) {
        const QByteArray line = "step " + QByteArray::number(step) + "\r\n";
        sent += line + QByteArray(stepBytes - line.size(), '\0');
    }

    TerminalSessionModel& pane = make();
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    const auto channel = std::make_shared<ScriptedChannel>();
    pane.pumpOutput(channel);

    std::atomic<bool> finished = false;
    std::thread busy([&] {
        std::uint64_t spins = 0;
        while (!finished.load(std::memory_order_relaxed))
            spins = spins * 6364136223846793005u + 1;
        (void)spins;
    });
    // The reader keeps the pump's rate but never runs more than half the backlog's cap ahead of
    // the engine, so a machine that stalls the event loop slows the stream instead of making it
    // overflow: every byte must arrive, whatever the load.
    constexpr qsizetype window = 8 * stepBytes;
    std::thread reader([&] {
        auto next = std::chrono::steady_clock::now();
        for (qsizetype offset = 0; offset < sent.size(); offset += chunkBytes) {
            while (offset - renderer.fedCount.load() > window)
                std::this_thread::sleep_for(1ms);
            channel->push(sent.mid(offset, chunkBytes));
            if ((offset + chunkBytes) % stepBytes == 0) {
                next = std::max(next + 16ms, std::chrono::steady_clock::now());
                std::this_thread::sleep_until(next);
            }
        }
        channel->end(TerminalCloseReason::cleanDetach);
    });
    // The loop waits for events rather than sleeping between turns, as the application's does.
    QElapsedTimer waited;
    waited.start();
    while (!pane.connectionEnded().get() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const bool ended = pane.connectionEnded().get();
    finished = true;
    reader.join();
    busy.join();

    ASSERT_TRUE(ended);
    EXPECT_TRUE(logMessages(fixture.log, "terminal").filter("overflowed").isEmpty());
    const QByteArray fed = renderer.fedBytes();
    EXPECT_EQ(fed.size(), sent.size());
    EXPECT_TRUE(fed == sent);
    EXPECT_TRUE(renderer.text().contains("step " + QString::number(steps - 1)));
    pane.tearDown();
}

// What the stream kept while the reader thread was not running reaches the backlog in one burst,
// larger than its cap: it waits for the pump to make room, and all of it arrives. A pump that
// drains nothing still meets the overflow, after the wait, so its recovery still runs.
TEST(TerminalOutputProducerTest, ABurstWaitsForThePumpAndOnlyAStalledPumpOverflows) {
    constexpr qsizetype chunkBytes = 64 * 1024;
    constexpr int chunks = 40;
    const auto burst = [&] {
        auto stream = std::make_shared<TerminalChunkStream>();
        for (int i = 0; i < chunks; ++i)
            stream->push(QByteArray(chunkBytes, char('a' + i % 26)));
        stream->finish();
        return stream;
    };
    QByteArray sent;
    for (int i = 0; i < chunks; ++i)
        sent += QByteArray(chunkBytes, char('a' + i % 26));

    const auto drained = std::make_shared<TerminalChunkCoalescer>(16 * chunkBytes);
    TerminalOutputProducer producer;
    producer.start(burst(), drained, std::make_shared<TerminalPumpWake>(), {});
    QByteArray fed;
    for (TerminalChunkCoalescer::Drained step; !step.closed || !step.data.isEmpty();) {
        std::this_thread::sleep_for(2ms);
        step = drained->drain(4 * chunkBytes);
        fed += step.data;
    }
    EXPECT_EQ(drained->totalOverflowCount(), 0);
    EXPECT_TRUE(fed == sent);

    const auto stalled = std::make_shared<TerminalChunkCoalescer>(16 * chunkBytes);
    TerminalOutputProducer stalledProducer;
    stalledProducer.start(burst(), stalled, std::make_shared<TerminalPumpWake>(), {});
    ASSERT_TRUE(waitUntil([&] { return stalled->drain(0).closed; }, 10000));
    EXPECT_GE(stalled->totalOverflowCount(), 1);
}

TEST_F(TerminalSessionModelTest, BufferRevisionPublishesOncePerWindow) {
    TerminalSessionModel& pane = make();
    QList<quint64> published;
    QObject context;
    pane.terminalBufferRevision().subscribe(&context,
                                            [&](quint64 value) { published.append(value); });
    pane.noteTerminalBufferChanged();
    sleeper.advance(10ms);
    pane.noteTerminalBufferChanged();
    sleeper.advance(139ms);
    EXPECT_EQ(published, QList<quint64>{0});
    sleeper.advance(1ms);
    EXPECT_EQ(published, (QList<quint64>{0, 2}));
}

TEST_F(TerminalSessionModelTest, OverflowRecoversAtMostEveryThirtySeconds) {
    TerminalSessionModel& pane = make();
    EXPECT_TRUE(pane.handleTerminalBacklogOverflow(1)); // no identity: dropped, nothing started
    startUnknownServer(pane);
    const std::uint64_t before = pane.attachGate().currentGeneration();
    EXPECT_TRUE(pane.handleTerminalBacklogOverflow(2));
    ManualSleeper::drain(); // the recovery's start claims a generation
    EXPECT_EQ(pane.attachGate().currentGeneration(), before + 1);

    sleeper.advance(10s);
    EXPECT_FALSE(pane.handleTerminalBacklogOverflow(3));
    EXPECT_FALSE(pane.handleTerminalBacklogOverflow(4)); // pending: neither logged nor timed
    ASSERT_EQ(logMessages(fixture.log, "terminal").size(), 3);
    EXPECT_TRUE(logMessages(fixture.log, "terminal")
                    .last()
                    .startsWith("Render backlog overflowed its cap (episode 3) \u2014 dropped"));
    sleeper.advance(19s);
    EXPECT_EQ(pane.attachGate().currentGeneration(), before + 1);
    sleeper.advance(1s);
    EXPECT_EQ(pane.attachGate().currentGeneration(), before + 2);
}

TEST_F(TerminalSessionModelTest, RendererSizeIsKeptUntilAChannelExists) {
    TerminalSessionModel& pane = make();
    pane.noteRendererSize(0, 30);
    pane.noteRendererSize(120, 40);
    pane.noteRendererSize(120, 0);
    EXPECT_EQ(pane.lastReportedRendererSize(), std::pair(120, 40));
    EXPECT_EQ(
        logMessages(fixture.log, "nav"),
        QStringList{"size: renderer reported 120x40 before channel \u2014 stashed for replay"});
}

TEST(TerminalRefreshRequestTest, DecodesTheUserInfo) {
    const QUuid id = QUuid::createUuid();
    struct Case {
        QVariantMap info;
        std::optional<TerminalRefreshRequest> expected;
    };
    const Case cases[] = {
        {{{"serverId", id}, {"sessionName", "work"}}, TerminalRefreshRequest{id, "work", {}}},
        {{{"serverId", id}, {"sessionName", "work"}, {"socketName", QVariant::fromValue(nullptr)}},
         TerminalRefreshRequest{id, "work", {}}},
        {{{"serverId", id}, {"sessionName", "work"}, {"socketName", "kc"}},
         TerminalRefreshRequest{id, "work", "kc"}},
        {{{"serverId", id},
          {"sessionName", "work"},
          {"socketName", QVariant::fromValue(std::optional<QString>("kc"))}},
         TerminalRefreshRequest{id, "work", "kc"}},
        {{{"serverId", id},
          {"sessionName", "work"},
          {"socketName", QVariant::fromValue(std::optional<QString>())}},
         TerminalRefreshRequest{id, "work", {}}},
        {{{"serverId", id}, {"sessionName", "work"}, {"socketName", 7}}, std::nullopt},
        {{{"serverId", id.toString()}, {"sessionName", "work"}}, std::nullopt},
        {{{"serverId", id}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalRefreshRequest::fromUserInfo(c.info), c.expected)
            << c.info.keys().join(",").toStdString();
    EXPECT_EQ(TerminalRefreshRequest::fromUserInfo(std::nullopt), std::nullopt);
    EXPECT_EQ(TerminalRefreshPlan::clearDisplayBytes(), QByteArray("\x1b[2J\x1b[H"));
}

TEST(AutomatedReattachSerializerTest, PanesOfOneServerTakeTheSlotInArrivalOrder) {
    AutomatedReattachSerializer serializer;
    const QUuid one = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    QStringList order;
    auto take = [&](QUuid server, QString name) -> QCoro::Task<void> {
        co_await serializer.acquire(server);
        order.append(name);
    };
    auto a = take(one, "a");
    auto b = take(one, "b");
    auto c = take(one, "c");
    auto d = take(other, "d");
    ManualSleeper::drain();
    EXPECT_EQ(order, (QStringList{"a", "d"}));
    serializer.release(one);
    ManualSleeper::drain();
    EXPECT_EQ(order, (QStringList{"a", "d", "b"}));
    serializer.release(one);
    serializer.release(one);
    ManualSleeper::drain();
    EXPECT_EQ(order, (QStringList{"a", "d", "b", "c"}));
    EXPECT_FALSE(serializer.isBusy(one));
    EXPECT_TRUE(serializer.isBusy(other));
}

} // namespace

TEST_F(TerminalSessionModelTest, LiveTitlesDropTheirStatusGlyphsAndBlankOnesClear) {
    TerminalSessionModel& pane = make();
    startUnknownServer(pane);
    int published = 0;
    QObject context;
    pane.liveTitle().subscribe(&context, [&](const std::optional<QString>&) { ++published; });
    published = 0; // the subscription's own first call
    struct Case {
        QString reported;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("\u2733 \u2733 Running tests"), QStringLiteral("Running tests")},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("* * Fixing the build "), QStringLiteral("Fixing the build")},
        {QStringLiteral("\u2733"), std::nullopt}};
    for (const Case& c : cases) {
        pane.updateLiveTitle(c.reported);
        EXPECT_EQ(pane.liveTitle().get(), c.expected) << c.reported.toStdString();
    }
    EXPECT_EQ(published, 4);

    pane.updateLiveTitle(QStringLiteral("Reviewing"));
    pane.updateLiveTitle(QStringLiteral("Reviewing"));
    EXPECT_EQ(published, 5);
    EXPECT_EQ(appModel().sessionTitles().liveSessionTitles().get().value(
                  LiveTitleKey{serverId, QStringLiteral("build"), std::nullopt}),
              QStringLiteral("Reviewing"));
}

// Voice mode types its marker only where the last sample shows an agent that honours it.
TEST_F(TerminalSessionModelTest, VoiceMarkersAreTypedOnlyForASampledAgent) {
    const int& stops = neighbours.stops;
    TerminalSessionModel& pane = make();
    EXPECT_FALSE(pane.honorsVoiceControlMarkers()); // no session yet
    startUnknownServer(pane);
    const SessionStateKey key{serverId, QStringLiteral("build"), std::nullopt};
    const auto states = [this](const QHash<SessionStateKey, AwaitingState>& published) {
        pelicarte::testing::SampledValues(appModel().statusSamplingService()).states(published);
    };

    pane.setVoiceEnabled(true);
    EXPECT_TRUE(pane.voiceEnabled().get());
    EXPECT_EQ(pane.channelWarning().get(), TerminalSessionModel::noAgentNothingTypedMessage());
    states({{key, AwaitingState::shellAfterAgent}});
    EXPECT_FALSE(pane.honorsVoiceControlMarkers());
    pane.setVoiceEnabled(false);
    EXPECT_EQ(stops, 1);

    // Claude Code when nothing else tells; without a channel the marker finds none.
    states({{key, AwaitingState::agentReady}});
    EXPECT_TRUE(pane.honorsVoiceControlMarkers());
    pane.setVoiceEnabled(true);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(pane.channelWarning().get(), TerminalSessionModel::noLiveConnectionMessage());
    pane.setVoiceEnabled(false);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(TerminalSessionModel::voiceOnMarker().toUtf8().size(), 189);
    EXPECT_EQ(TerminalSessionModel::voiceOffMarker().toUtf8().size(), 24);
}

TEST_F(TerminalSessionModelTest, SpokenLinesWaitTwoSecondsAfterAVoiceSwitch) {
    const QStringList& spoken = neighbours.spoken;
    TerminalSessionModel& pane = make();
    EngineRenderer renderer;
    pane.attachRenderer(&renderer);
    startUnknownServer(pane);
    pane.setVoiceEnabled(true);
    const auto channel = std::make_shared<ScriptedChannel>();
    pane.pumpOutput(channel);
    const auto reply = [&](qint64 laterMs) {
        clock = clock.addMSecs(laterMs);
        const qsizetype feeds = renderer.feeds.size();
        channel->push("Done.<<x-speak>>All tests pass.<</x-speak>>\r\n");
        EXPECT_TRUE(waitUntil([&] { return renderer.feeds.size() > feeds; }));
    };
    reply(0);
    reply(1999);
    EXPECT_TRUE(spoken.isEmpty());
    reply(1);
    EXPECT_EQ(spoken, QStringList{QStringLiteral("All tests pass.")});
    ASSERT_FALSE(renderer.feeds.isEmpty());
    EXPECT_EQ(renderer.feeds.last().bytes, QByteArray("Done.\r\n"));
    pane.tearDown();
    channel->end(TerminalCloseReason::networkDrop);
    ManualSleeper::drain();
}
