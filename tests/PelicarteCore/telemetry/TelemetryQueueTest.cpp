/*
 * Checks the pure rules of the event queue: how it is capped, split into upload chunks, shortened
 * after a delivery, and when a flush or a retry is due. The functions take lists, limits and
 * elapsed times as arguments and hold no state here. The helpers build events of known size, so
 * the byte limits can be worked out in the tests.
 */
#include "PelicarteCore/telemetry/TelemetryQueue.h"

#include "PelicarteCore/telemetry/TelemetryJson.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// The number is part of the message, so events stay distinguishable when compared. The padding
// fills up to messageBytes, which must be no less than the length of the "number:" prefix.
TelemetryEvent event(int number, qsizetype messageBytes = 10) {
    QString message = QStringLiteral("%1:").arg(number);
    message += QString(messageBytes - message.size(), QLatin1Char('m'));
    return {"app_launch",
            "lifecycle",
            message,
            std::nullopt,
            "app",
            {},
            QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc())};
}

QList<TelemetryEvent> events(int count, qsizetype messageBytes = 10) {
    QList<TelemetryEvent> result;
    for (int i = 0; i < count; ++i)
        result.append(event(i, messageBytes));
    return result;
}

// An event whose encoding is exactly `bytes` long.
TelemetryEvent eventOfSize(int number, qsizetype bytes) {
    // The overhead is the encoded size of a sample without its 10 message bytes. The padding is
    // ASCII, so one more character is one more byte.
    const qsizetype overhead = TelemetryJson::encodedSize(event(number, 10)) - 10;
    return event(number, bytes - overhead);
}

QList<qsizetype> sizes(const QList<QList<TelemetryEvent>>& chunks) {
    QList<qsizetype> result;
    for (const auto& chunk : chunks)
        result.append(chunk.size());
    return result;
}

} // namespace

TEST(TelemetryQueue, CapDropsOldestByCountThenByTenths) {
    const auto capped = TelemetryQueue::capped(events(501), 500, 524288);
    ASSERT_EQ(capped.size(), 500);
    EXPECT_EQ(capped.first(), event(1));
    EXPECT_EQ(capped.last(), event(500));

    // 100 events of 6000 bytes: a tenth goes per round until the list fits.
    const auto big = events(100, 6000);
    // The limit is the size of the newest 85 events. 100 is too many and loses 10, 90 is still too
    // many and loses 9, and 81 fits.
    const qsizetype limit = TelemetryJson::encodedSize(big.mid(15));
    const auto byBytes = TelemetryQueue::capped(big, 500, limit);
    EXPECT_EQ(byBytes.size(), 81); // 100 -> 90 -> 81
    EXPECT_EQ(byBytes.last(), big.last());

    const auto five = events(5, 6000);
    // A tenth of five rounds down to 0, so at least one event must go per round or the loop would
    // not end: 5, 4, 3.
    EXPECT_EQ(TelemetryQueue::capped(five, 500, TelemetryJson::encodedSize(five.mid(2))).size(), 3);
    EXPECT_TRUE(TelemetryQueue::capped({}, 500, 0).isEmpty());
}

TEST(TelemetryQueue, ChunksByCountAndEstimatedBytes) {
    EXPECT_EQ(sizes(TelemetryQueue::uploadChunks(events(250), 100, 28672)),
              (QList<qsizetype>{100, 100, 50}));
    // Two events make about 20000 bytes, while a third would pass 28672, so the byte limit closes
    // the chunk long before the count does.
    const QList<TelemetryEvent> large{eventOfSize(1, 10000), eventOfSize(2, 10000),
                                      eventOfSize(3, 10000), eventOfSize(4, 10000),
                                      eventOfSize(5, 10000)};
    EXPECT_EQ(sizes(TelemetryQueue::uploadChunks(large, 100, 28672)), (QList<qsizetype>{2, 2, 1}));
    // An event above the limit still gets a chunk of its own, and its small neighbours are not
    // joined to it.
    const QList<TelemetryEvent> oversized{event(1), eventOfSize(2, 40000), event(3)};
    EXPECT_EQ(sizes(TelemetryQueue::uploadChunks(oversized, 100, 28672)),
              (QList<qsizetype>{1, 1, 1}));
    EXPECT_TRUE(TelemetryQueue::uploadChunks({}, 100, 28672).isEmpty());
}

TEST(TelemetryQueue, RemovesTheDeliveredTailFromTheHead) {
    const TelemetryEvent a = event(1), b = event(2), c = event(3), d = event(4), e = event(5);
    const QList<TelemetryEvent> chunk{a, b, c};
    EXPECT_EQ(TelemetryQueue::removingDeliveredPrefix(chunk, {a, b, c, d}), QList{d});
    // The cap may drop the oldest event while its chunk is under way. The queue then starts at b,
    // and the rest of the chunk, b and c, must still be recognised and removed.
    EXPECT_EQ(TelemetryQueue::removingDeliveredPrefix(chunk, {b, c, d}), QList{d});
    // Nothing of the chunk is left at the head, so undelivered events must stay.
    EXPECT_EQ(TelemetryQueue::removingDeliveredPrefix(chunk, {d, e}), (QList{d, e}));
    EXPECT_TRUE(TelemetryQueue::removingDeliveredPrefix(chunk, {}).isEmpty());
}

TEST(TelemetryQueue, FlushRules) {
    // A flush is due at 20 events or after 60 seconds, but an empty queue is not flushed however
    // long it waits.
    const struct {
        qsizetype pending;
        double elapsed;
        bool expected;
    } cases[] = {{0, 1000, false}, {19, 59.9, false}, {20, 0, true}, {1, 60, true}};
    for (const auto& c : cases)
        EXPECT_EQ(TelemetryQueue::shouldFlush(c.pending, c.elapsed), c.expected) << c.pending;
    EXPECT_TRUE(TelemetryQueue::retryAllowed(std::nullopt, 0));
    EXPECT_FALSE(TelemetryQueue::retryAllowed(59.9, 1));
    EXPECT_TRUE(TelemetryQueue::retryAllowed(60, 1));
    // Each further failure doubles the hold, up to an hour.
    EXPECT_FALSE(TelemetryQueue::retryAllowed(119.9, 2));
    EXPECT_TRUE(TelemetryQueue::retryAllowed(120, 2));
    // Seven failures would give 60 * 64 = 3840 seconds, which the cap cuts to 3600. A count of
    // 1000 must not overflow the doubling.
    EXPECT_FALSE(TelemetryQueue::retryAllowed(3599, 7));
    EXPECT_TRUE(TelemetryQueue::retryAllowed(3600, 7));
    EXPECT_TRUE(TelemetryQueue::retryAllowed(3600, 1000));
}
