/*
 * Drives the handle that stands between the terminal emulator and an SSH channel. A handle is
 * activated for an identity, then given a channel and a mode by install, and refuses everything as
 * stale again after invalidate. prepareOutbound checks the generation, passes user input on and
 * filters emulator replies by mode, holding an unfinished reply until more bytes arrive or it
 * expires. A prepared reply carries an authorisation that sendGeneratedReply checks again at the
 * moment of writing, since mode or channel may have changed in between.
 */
#include "PelicarteCore/channel/TerminalChannelHandle.h"
#include "PelicarteCore/ssh/SSHError.h"

#include "support/RunTask.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

// In-memory channel that keeps each successful write as its own list entry, so tests can see both
// the bytes and how they were split.
class RecordingChannel : public SSHTerminalChannel {
public:
    // As a coroutine it delivers the failure to whoever awaits the task. A failed write leaves no
    // entry in sent.
    QCoro::Task<void> send(QByteArray data) override {
        if (failWrites)
            throw SSHError::channelClosed();
        sent.append(data);
        co_return;
    }
    std::shared_ptr<TerminalChunkStream> receive() override { return m_stream; }
    QCoro::Task<void> resize(int, int) override { co_return; }
    QCoro::Task<void> close() override { co_return; }

    QList<QByteArray> sent;
    bool failWrites = false;

private:
    // Nothing here pushes to this stream or finishes it; these tests look at the outbound side
    // alone.
    std::shared_ptr<TerminalChunkStream> m_stream = std::make_shared<TerminalChunkStream>();
};

const QDateTime handleStart = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QByteArray cursorReport("\x1b[24;80R");

// Identities built here differ in their generation alone, so a test that needs a different channel
// has to replace channelId itself.
TerminalChannelIdentity identity(std::uint64_t generation) {
    return {QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}")),
            QStringLiteral("work"), std::nullopt,
            QUuid::fromString(QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}")),
            generation};
}

TerminalForwardingSegment user(const QByteArray& bytes) {
    return {TerminalOutboundOrigin::userInput, bytes};
}

TerminalForwardingSegment reply(const QByteArray& bytes) {
    return {TerminalOutboundOrigin::emulatorGeneratedReply, bytes};
}

struct ChannelHandleFixture {
    TerminalChannelHandle handle;
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();

    // Follows the order activate, then install, with generation 7 in both. Calls with 7 are
    // therefore current and calls with 6 are outdated. The mode under test arrives with install,
    // and a short maxReplyAge lets a test wait for the expiry.
    explicit ChannelHandleFixture(TerminalReplyMode mode = TerminalReplyMode::liveTUI,
                                  double maxReplyAge = TerminalGeneratedReplyFramer::defaultMaxAge)
        : handle(std::make_shared<SystemClock>(),
                 TerminalGeneratedReplyFramer::defaultMaxBufferedBytes, maxReplyAge) {
        handle.activate(identity(7), TerminalReplyMode::unknown);
        handle.install(channel, identity(7), mode);
    }
};

} // namespace

TEST(TerminalChannelHandle, StatesDecideWhatIsStale) {
    TerminalChannelHandle handle;
    EXPECT_TRUE(handle.prepareOutbound(7, {user("a")}, handleStart).stale);
    EXPECT_TRUE(handle.prepareUnprovenUserInput("a").stale);

    handle.activate(identity(7), TerminalReplyMode::unknown);
    // Activated but without a channel: the generation is accepted, so the result is not stale, yet
    // there is nowhere to write and the channel is null. Callers have to tell these two cases
    // apart.
    const auto armed = handle.prepareOutbound(7, {user("a")}, handleStart);
    EXPECT_FALSE(armed.stale);
    EXPECT_EQ(armed.channel, nullptr);
    EXPECT_TRUE(handle.prepareOutbound(6, {user("a")}, handleStart).stale);

    const auto channel = std::make_shared<RecordingChannel>();
    handle.install(channel, identity(7), TerminalReplyMode::liveTUI);
    EXPECT_EQ(handle.current(), channel);
    // This call takes no generation, so only the state of the handle decides whether its input is
    // stale.
    EXPECT_EQ(handle.prepareUnprovenUserInput("z").channel, channel);

    handle.invalidate();
    EXPECT_EQ(handle.current(), nullptr);
    EXPECT_TRUE(handle.prepareOutbound(7, {user("a")}, handleStart).stale);
    EXPECT_TRUE(handle.prepareUnprovenUserInput("a").stale);
}

// In live mode the order of the segments is kept, because a reply must not overtake the keys typed
// around it. In a bare shell the report is dropped and the input on both sides of it joins into
// one delivery, "ab". The userInput field holds the typed bytes alone, without the report.
TEST(TerminalChannelHandle, DeliveriesFollowTheMode) {
    const QList<TerminalForwardingSegment> event{user("a"), reply(cursorReport), user("b")};
    ChannelHandleFixture live(TerminalReplyMode::liveTUI);
    const auto livePreparation = live.handle.prepareOutbound(7, event, handleStart);
    ASSERT_EQ(livePreparation.deliveries.size(), 3);
    EXPECT_EQ(livePreparation.deliveries[0], TerminalOutboundDelivery::userInput("a"));
    // Kind and bytes are compared one at a time because a generated reply also carries its
    // authorisation.
    EXPECT_EQ(livePreparation.deliveries[1].kind,
              TerminalOutboundDelivery::Kind::emulatorGeneratedReply);
    EXPECT_EQ(livePreparation.deliveries[1].bytes, cursorReport);
    EXPECT_EQ(livePreparation.deliveries[2], TerminalOutboundDelivery::userInput("b"));
    EXPECT_EQ(livePreparation.userInput, "ab");

    ChannelHandleFixture shell(TerminalReplyMode::bareShell);
    const auto shellPreparation = shell.handle.prepareOutbound(7, event, handleStart);
    EXPECT_EQ(shellPreparation.deliveries,
              QList<TerminalOutboundDelivery>{TerminalOutboundDelivery::userInput("ab")});
    // An event made up of a dropped reply gives an empty list, not a delivery with empty bytes.
    EXPECT_TRUE(
        shell.handle.prepareOutbound(7, {reply(cursorReport)}, handleStart).deliveries.isEmpty());

    const auto mouse = shell.handle.prepareOutbound(7, {reply("\x1b[<0;5;5M")}, handleStart);
    ASSERT_EQ(mouse.deliveries.size(), 1) << "mouse reports pass in every mode";
    EXPECT_EQ(mouse.deliveries[0].bytes, "\x1b[<0;5;5M");
}

TEST(TerminalChannelHandle, OlderGenerationIsStaleAndLeavesHeldBytes) {
    ChannelHandleFixture fixture;
    // The fragment is held for generation 7. The call with 6 must return before it touches the
    // held bytes: if it added its ";80R", the report would already be complete, and the last call
    // would not yield exactly one cursor report.
    fixture.handle.prepareOutbound(7, {reply("\x1b[24")}, handleStart);
    EXPECT_TRUE(fixture.handle.prepareOutbound(6, {reply(";80R")}, handleStart).stale);
    const auto completed = fixture.handle.prepareOutbound(7, {reply(";80R")}, handleStart);
    ASSERT_EQ(completed.deliveries.size(), 1);
    EXPECT_EQ(completed.deliveries[0].bytes, cursorReport);
}

TEST(TerminalChannelHandle, ReplyAuthorisation) {
    ChannelHandleFixture fixture;
    // Takes a new authorisation at each call, valid for the state at that moment. It relies on
    // live mode, as in a bare shell the list would be empty and at(0) would fail.
    auto prepared = [&] {
        return fixture.handle.prepareOutbound(7, {reply(cursorReport)}, handleStart)
            .deliveries.at(0);
    };
    // The record is cleared first, so the result tells whether this one send reached the fixture's
    // channel and not whether an earlier one did.
    auto sendReply = [&](const TerminalOutboundDelivery& delivery,
                         std::shared_ptr<SSHTerminalChannel> channel) {
        fixture.channel->sent.clear();
        runTask(fixture.handle.sendGeneratedReply(delivery.bytes, delivery.authorizedBy,
                                                  std::move(channel)));
        return !fixture.channel->sent.isEmpty();
    };

    EXPECT_TRUE(sendReply(prepared(), fixture.channel));
    EXPECT_FALSE(sendReply(prepared(), std::make_shared<RecordingChannel>()))
        << "another channel object is refused";

    // Announcing the mode that is already set does not count as a change, so replies prepared
    // before it stay valid.
    auto beforeSameMode = prepared();
    fixture.handle.updateMode(TerminalReplyMode::liveTUI, identity(7));
    EXPECT_TRUE(sendReply(beforeSameMode, fixture.channel));

    auto otherChannelId = identity(7);
    otherChannelId.channelId = QUuid::createUuid();
    auto beforeForeignUpdate = prepared();
    fixture.handle.updateMode(TerminalReplyMode::bareShell, otherChannelId);
    EXPECT_TRUE(sendReply(beforeForeignUpdate, fixture.channel))
        << "an update for another identity changes nothing";

    // A real change of mode withdraws the authorisations given before it: a report prepared for a
    // full-screen program must not end up as text in the shell that follows.
    auto beforeModeChange = prepared();
    fixture.handle.updateMode(TerminalReplyMode::bareShell, identity(7));
    EXPECT_FALSE(sendReply(beforeModeChange, fixture.channel));

    // Back to live mode first, otherwise prepared() would have no delivery to return.
    fixture.handle.updateMode(TerminalReplyMode::liveTUI, identity(7));
    auto beforeReinstall = prepared();
    // Same channel object, same identity and same mode, and still the older authorisation lapses:
    // each install starts afresh.
    fixture.handle.install(fixture.channel, identity(7), TerminalReplyMode::liveTUI);
    EXPECT_FALSE(sendReply(beforeReinstall, fixture.channel));

    // The reply is prepared after the install above and is thus authorised, so the write is
    // attempted and throws. sendGeneratedReply has to keep that error to itself.
    fixture.channel->failWrites = true;
    EXPECT_NO_THROW(runTask(
        fixture.handle.sendGeneratedReply(cursorReport, prepared().authorizedBy, fixture.channel)));
}

// A fragment left behind by invalidate could otherwise be joined to bytes that belong to a later
// channel.
TEST(TerminalChannelHandle, InvalidateDropsHeldReplyBytes) {
    ChannelHandleFixture fixture;
    fixture.handle.prepareOutbound(7, {reply("\x1b[24")}, handleStart);
    EXPECT_TRUE(fixture.handle.holdsReplyBytes());
    fixture.handle.invalidate();
    EXPECT_FALSE(fixture.handle.holdsReplyBytes());
}

namespace {

// Lets the expiry timer of a handle with a shortened reply age run.
void processEventsFor(int milliseconds) {
    pelicarte::testing::runEventsFor(milliseconds);
}

} // namespace

TEST(TerminalChannelHandle, ExpiredFragmentIsWrittenRawOnlyInLiveMode) {
    for (const auto mode : {TerminalReplyMode::liveTUI, TerminalReplyMode::bareShell}) {
        ChannelHandleFixture fixture(mode, 0.03);
        // The handle runs on SystemClock, so the fragment's start has to be real time too and not
        // the fixed handleStart.
        const auto now = QDateTime::currentDateTimeUtc();
        const auto preparation = fixture.handle.prepareOutbound(7, {reply("\x1b[24")}, now);
        EXPECT_TRUE(preparation.deliveries.isEmpty());
        // The age limit is 0.03 seconds, so 150 ms leave room for a late timer. The expiry writes
        // straight to the channel, with no further prepareOutbound call, and it needs a running
        // event loop to fire.
        processEventsFor(150);
        const QList<QByteArray> expected =
            mode == TerminalReplyMode::liveTUI ? QList<QByteArray>{"\x1b[24"} : QList<QByteArray>{};
        EXPECT_EQ(fixture.channel->sent, expected) << int(mode);
        EXPECT_FALSE(fixture.handle.holdsReplyBytes());
    }

    ChannelHandleFixture completed(TerminalReplyMode::liveTUI, 0.03);
    const auto now = QDateTime::currentDateTimeUtc();
    completed.handle.prepareOutbound(7, {reply("\x1b[24")}, now);
    // The second call completes the report and returns it as a delivery, which this test does not
    // send. Any entry in sent could therefore come only from the expiry timer.
    completed.handle.prepareOutbound(7, {reply(";80R")}, now);
    processEventsFor(100);
    EXPECT_TRUE(completed.channel->sent.isEmpty()) << "a completed reply is never flushed raw";
}
