/*
 * Follows terminal output from a producer to the coroutine that reads it, along with the
 * cancellation tokens and close reasons used around channels. Chunks pushed into the stream are
 * buffered up to a limit, and next() hands them out in order until finish ends the stream, with or
 * without an error. A receiver can take a chunk directly, ahead of the reader. The remaining tests
 * cover how cancellation spreads from parent to child and what a channel answers when it reports
 * nothing itself.
 */
#include "PelicarteCore/channel/TerminalChunkStream.h"
#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QThread>

#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

// Reads until next() returns no value, which marks the regular end. If the stream ended with an
// error, next() throws and the chunks collected so far are lost with this frame. The stream is
// passed by value so that the coroutine keeps it alive.
QCoro::Task<QList<QByteArray>> drain(std::shared_ptr<TerminalChunkStream> stream) {
    QList<QByteArray> chunks;
    while (const auto chunk = co_await stream->next())
        chunks.append(*chunk);
    co_return chunks;
}

} // namespace

TEST(TerminalChunkStream, KeepsOnlyTheNewestChunksWhenTheReaderLags) {
    // With room for two chunks, "a" and "b" give way to "c" and "d". The push after finish is
    // ignored and does not count as dropped, so the count stays at 2, and finish leaves the
    // buffered chunks readable.
    auto stream = std::make_shared<TerminalChunkStream>(2);
    for (const char* chunk : {"a", "b", "c", "d"})
        stream->push(chunk);
    stream->finish();
    stream->push("late");
    EXPECT_EQ(stream->droppedChunkCount(), 2u);
    EXPECT_EQ(runTask(drain(stream)), (QList<QByteArray>{"c", "d"}));
}

TEST(TerminalChunkStream, ResumesTheReaderOnItsOwnThreadWhenAnotherThreadProduces) {
    auto stream = std::make_shared<TerminalChunkStream>();
    const auto readerThread = QThread::currentThread();
    QThread* resumedOn = nullptr;
    // Takes its inputs as parameters, which are copied into the coroutine frame. Captures would
    // live in the lambda object and dangle if the coroutine outlived it.
    auto reader = [](std::shared_ptr<TerminalChunkStream> s,
                     QThread** resumed) -> QCoro::Task<QList<QByteArray>> {
        QList<QByteArray> chunks;
        while (const auto chunk = co_await s->next()) {
            *resumed = QThread::currentThread();
            chunks.append(*chunk);
        }
        co_return chunks;
    };
    std::thread producer([stream] {
        for (int i = 0; i < 100; ++i)
            stream->push(QByteArray::number(i));
        stream->finish();
    });
    const QList<QByteArray> chunks = runTask(reader(stream, &resumedOn));
    // Joined before the assertion below, because a failed ASSERT returns from the test and
    // destroying a joinable thread ends the process.
    producer.join();
    ASSERT_EQ(chunks.size(), 100);
    EXPECT_EQ(chunks.back(), "99");
    EXPECT_EQ(resumedOn, readerThread);
}

// A receiver is offered a chunk only while the reader waits with nothing buffered: what it
// refuses, and whatever is pushed before the reader waits again, reaches the reader in order.
TEST(TerminalChunkStream, AReceiverTakesChunksOnlyWhileTheReaderWaits) {
    auto stream = std::make_shared<TerminalChunkStream>();
    QList<QByteArray> offered;
    bool takes = true;
    stream->setReceiver([&](const QByteArray& chunk) {
        offered.append(chunk);
        return takes;
    });
    // No reader waits yet, so this chunk is buffered without being offered to the receiver.
    stream->push("before the reader");
    QList<QByteArray> read;
    // The task starts running at once, takes the buffered chunk and then waits in next(). The
    // lambda is a temporary that is gone after this statement, hence parameters instead of
    // captures.
    auto reader = [](std::shared_ptr<TerminalChunkStream> s,
                     QList<QByteArray>* chunks) -> QCoro::Task<void> {
        while (const auto chunk = co_await s->next())
            chunks->append(*chunk);
    }(stream, &read);
    stream->push("taken");
    takes = false;
    stream->push("refused");
    takes = true;
    // The refused chunk has already been handed to the reader, whose resumption is still queued.
    // Offering this one to the receiver, although it would take it again, would let it overtake
    // the refused chunk.
    stream->push("while the reader is busy");
    // Lets the reader consume both chunks and wait again, which is what makes the next push go to
    // the receiver.
    QCoreApplication::processEvents();
    stream->push("taken again");
    stream->finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(offered, (QList<QByteArray>{"taken", "refused", "taken again"}));
    EXPECT_EQ(read,
              (QList<QByteArray>{"before the reader", "refused", "while the reader is busy"}));
    EXPECT_TRUE(reader.isReady());
}

// The error does not overtake data: the buffered chunk is delivered first and only the following
// next() throws.
TEST(TerminalChunkStream, AnErrorEndsTheStreamAfterTheBufferedChunks) {
    auto stream = std::make_shared<TerminalChunkStream>();
    stream->push("last words");
    stream->finish(std::make_exception_ptr(SSHError::channelClosed()));
    EXPECT_EQ(runTask(stream->next()), QByteArray("last words"));
    EXPECT_THROW(runTask(stream->next()), SSHError);
}

// Cancelling a sibling leaves the parent and the other child untouched, while the parent reaches
// its children. The second parent.cancel() has no effect, so the callback runs once.
TEST(CancellationToken, ChildrenFollowTheirParentButNotTheOtherWay) {
    CancellationToken parent;
    const CancellationToken child = parent.child();
    const CancellationToken sibling = parent.child();
    int calls = 0;
    child.onCancel([&calls] { ++calls; });
    sibling.cancel();
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_EQ(calls, 1);
    child.onCancel([&calls] { ++calls; }); // already cancelled: runs at once
    EXPECT_EQ(calls, 2);
}

TEST(TerminalCloseReason, ChannelsWithoutReportingFallBack) {
    // Implements the bare channel interface alone. Its answers are therefore the fallbacks:
    // drawing is assumed, and there is no close reason.
    struct Plain : SSHTerminalChannel {
        QCoro::Task<void> send(QByteArray) override { co_return; }
        std::shared_ptr<TerminalChunkStream> receive() override { return nullptr; }
        QCoro::Task<void> resize(int, int) override { co_return; }
        QCoro::Task<void> close() override { co_return; }
    };
    struct Reporting : Plain,
                       SSHTerminalChannelDrawReporting,
                       SSHTerminalChannelCloseReasonReporting {
        // The opposite of the fallback, so the test can tell which of the two answered.
        bool remoteScreenDidDraw() const override { return false; }
        std::optional<TerminalCloseReason> closeReason() const override {
            return TerminalCloseReason::remoteExit;
        }
    };
    const Plain plain;
    const Reporting reporting;
    EXPECT_TRUE(plain.remoteScreenDidDrawOrUnknown());
    EXPECT_EQ(plain.terminalCloseReason(), std::nullopt);
    EXPECT_FALSE(reporting.remoteScreenDidDrawOrUnknown());
    EXPECT_EQ(reporting.terminalCloseReason(), TerminalCloseReason::remoteExit);
}
