/*
 * Checks two independent pieces of bookkeeping for terminal channels. The registry counts the
 * transfers running for each key, and whileTransferring wraps a coroutine body in a begin and an
 * end so that the count falls again however the body leaves. The accumulator reads output chunk by
 * chunk and keeps its state between calls, so a marker or a total can build up over several chunks
 * before drew() turns true.
 */
#include "PelicarteCore/channel/HeavyTransferRegistry.h"
#include "PelicarteCore/channel/ScreenDrawAccumulator.h"

#include "support/EscapeBytes.h"
#include "support/RunTask.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;
using pelicarte::testing::esc;

// Activity is a count, not a flag: two begins need two ends. An end without a begin leaves the
// count at zero; if it went to -1, the next begin would only bring it back to 0 and the key would
// look idle.
TEST(HeavyTransferRegistry, OverlappingTransfersAndUnmatchedEnds) {
    HeavyTransferRegistry registry;
    registry.begin("h:22");
    registry.begin("h:22");
    registry.end("h:22");
    EXPECT_TRUE(registry.isActive("h:22"));
    registry.end("h:22");
    EXPECT_FALSE(registry.isActive("h:22"));

    registry.end("never:22");
    EXPECT_FALSE(registry.isActive("never:22"));
    registry.begin("never:22");
    EXPECT_TRUE(registry.isActive("never:22")) << "an unmatched end must not leave a debt";
    EXPECT_FALSE(registry.isActive("other:22"));
}

TEST(HeavyTransferRegistry, WhileTransferringCoversTheBodyEvenWhenItThrows) {
    HeavyTransferRegistry registry;
    // The body reads the registry while it runs, so 1 means the key was already registered when
    // the body started.
    const int seen = QCoro::waitFor(
        registry.whileTransferring<int>(QStringLiteral("h:22"), [&]() -> QCoro::Task<int> {
            co_return registry.isActive("h:22");
        }));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(registry.isActive("h:22"));

    EXPECT_THROW(pelicarte::testing::runTask(
                     registry.whileTransferring<void>(QStringLiteral("h:22"),
                                                      []() -> QCoro::Task<void> {
                                                          throw std::runtime_error("read failed");
                                                          // Never reached, but it makes the lambda a
                                                          // coroutine. Without it the exception would be
                                                          // thrown by the plain call, before there is a task
                                                          // to await.
                                                          co_return;
                                                      })),
                 std::runtime_error);
    EXPECT_FALSE(registry.isActive("h:22"));

    // Without a key the body still runs and its result is returned, but nothing is registered.
    const bool keyless = QCoro::waitFor(registry.whileTransferring<bool>(
        std::nullopt, [&]() -> QCoro::Task<bool> { co_return registry.isActive(""); }));
    EXPECT_FALSE(keyless);
}

TEST(ScreenDrawAccumulator, PaintMarkers) {
    // Parameters and prefixes decide, not the final letter alone: a scroll region with bounds
    // counts as drawing while the bare r form does not, and J counts unless the < prefix precedes
    // it.
    const struct {
        QByteArray bytes;
        bool drew;
    } cases[] = {
        {esc("[2J"), true},
        {esc("[J"), true},
        {esc("[?1049h"), true},
        {esc("[1;40r"), true},
        {esc("[r"), false},
        {esc("[H"), false},
        {esc("[K"), false},
        {esc("[?25h"), false},
        {esc("[?1h"), false},
        {esc("[<1J"), false},
        {"text" + esc("[H") + esc("[2J"), true},
    };
    for (const auto& c : cases) {
        ScreenDrawAccumulator accumulator;
        accumulator.ingest(c.bytes);
        EXPECT_EQ(accumulator.drew(), c.drew) << c.bytes.toStdString();
    }
}

TEST(ScreenDrawAccumulator, MarkerSplitAcrossChunks) {
    ScreenDrawAccumulator accumulator;
    accumulator.ingest("prompt$ " + esc("[?10"));
    EXPECT_FALSE(accumulator.drew());
    accumulator.ingest("49h");
    EXPECT_TRUE(accumulator.drew());
}

TEST(ScreenDrawAccumulator, VolumeThresholds) {
    ScreenDrawAccumulator escapes;
    // 100 escapes in 1023 bytes are not enough, and the next byte, the 1024th, tips it. The second
    // accumulator shows that volume alone does not: 5000 bytes with only 15 escapes stay below the
    // mark.
    escapes.ingest(QByteArray(100, '\x1b') + QByteArray(923, 'x'));
    EXPECT_FALSE(escapes.drew());
    escapes.ingest("x");
    EXPECT_TRUE(escapes.drew());

    ScreenDrawAccumulator plain;
    plain.ingest(QByteArray(15, '\x1b') + QByteArray(4985, 'x'));
    EXPECT_FALSE(plain.drew());
    plain.ingest("");
    EXPECT_FALSE(plain.drew());
}
