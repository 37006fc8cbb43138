#include "PelicarteKit/pane/TerminalOutputProducer.h"

#include <QTest>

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
