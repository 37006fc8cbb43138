#include "PelicarteKit/screens/pane/TerminalOutputProducer.h"

#include <QTest>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace pelicarte;

// The reading of a stream that stays silent, as a channel kept open elsewhere does, ends once
// cancelled: the reader thread's coroutine is not left waiting, and the coalescer says so.
TEST(TerminalOutputProducer, CancellingEndsTheReadingOfASilentStream) {
    const auto stream = std::make_shared<TerminalChunkStream>();
    const auto coalescer = std::make_shared<TerminalChunkCoalescer>();
    const CancellationToken reading;
    TerminalOutputProducer producer;
    producer.start(stream, coalescer, std::make_shared<TerminalPumpWake>(), reading);
    stream->push("first");
    QByteArray seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            seen += coalescer->drain(1024).data;
            return seen == "first";
        },
        10000));

    reading.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return coalescer->drain(1024).closed; }, 10000));
}

// A live stream faster than the pump, with pauses in which the reader waits: chunks that fit go
// into the backlog as they come, the others wait there for room. All arrive, in order, and the
// backlog never overflows.
TEST(TerminalOutputProducer, AStreamFasterThanThePumpArrivesWholeAndInOrder) {
    constexpr qsizetype chunkBytes = 16 * 1024;
    constexpr int chunks = 400;
    QList<QByteArray> sent;
    for (int i = 0; i < chunks; ++i)
        sent.append(QByteArray::number(i).leftJustified(chunkBytes, '.'));
    const auto stream = std::make_shared<TerminalChunkStream>();
    const auto coalescer = std::make_shared<TerminalChunkCoalescer>(8 * chunkBytes);
    TerminalOutputProducer producer;
    producer.start(stream, coalescer, std::make_shared<TerminalPumpWake>(), {});
    std::thread channel([&] {
        for (int i = 0; i < chunks; ++i) {
            stream->push(sent[i]);
            if (i % 40 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stream->finish();
    });
    QByteArray fed;
    for (TerminalChunkCoalescer::Drained step; !step.closed || !step.data.isEmpty();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        step = coalescer->drain(2 * chunkBytes);
        fed += step.data;
    }
    channel.join();
    EXPECT_EQ(coalescer->totalOverflowCount(), 0);
    EXPECT_TRUE(fed == sent.join());
}
