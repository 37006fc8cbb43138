/*
 * Checks the numbering that tells equal messages in a list apart, and the cheap fingerprint of a
 * list that goes with its cache. The fingerprint can stay the same while a message changes, so the
 * tests change a list between calls to one cache and demand both current messages and right
 * numbers. The last test pins the row keys, which join a hash of the message with its number.
 */
#include "PelicarteKit/reading/views/NumberedRowsCache.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The messages get no timestamp, so fingerprints of lists ending in one show -1.0 in the time
// field.
ReadingMessage message(qint64 id, const QString& text) {
    ReadingMessage m;
    m.id = id;
    m.role = ReadingRole::assistant;
    m.text = text;
    return m;
}

QList<qsizetype> occurrences(const QList<NumberedRow>& rows) {
    QList<qsizetype> result;
    for (const NumberedRow& row : rows)
        result << row.occurrence;
    return result;
}

TEST(NumberedRowsCacheTest, FingerprintOfEmptyAndTimedLists) {
    EXPECT_EQ(NumberedRowsCache::numberedRowsCacheKey({}), QStringLiteral("0|-1|0|0|-1.0"));
    ReadingMessage timed = message(7, QStringLiteral("héllo"));
    // The fields are the message count, the last id, the text length, the reasoning length and the
    // seconds since the start of 2001 in UTC. Text counts UTF-8 bytes over the list: 1 for "x" and
    // 6 for "héllo" make 7, and "ab" with "c" makes 3.
    timed.reasoning = {QStringLiteral("ab"), QStringLiteral("c")};
    timed.timestamp = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc());
    EXPECT_EQ(NumberedRowsCache::numberedRowsCacheKey({message(0, QStringLiteral("x")), timed}),
              QStringLiteral("2|7|7|3|1.5"));
    timed.timestamp = QDateTime(QDate(2001, 1, 1), QTime(0, 1), QTimeZone::utc());
    timed.toolActivity = {{QStringLiteral("Read"), std::nullopt}};
    EXPECT_EQ(NumberedRowsCache::numberedRowsCacheKey({timed}), QStringLiteral("1|7|6|3|60.0|1|0"));

    NumberedRowsCache fresh;
    EXPECT_TRUE(fresh.rows({}).isEmpty());
}

TEST(NumberedRowsCacheTest, EqualMessagesAreNumberedInListOrder) {
    // The ids differ, yet the three equal texts share one sequence, 0, 1, 2, while "other" starts
    // its own at 0.
    const QList<ReadingMessage> list{
        message(0, QStringLiteral("same")), message(1, QStringLiteral("other")),
        message(2, QStringLiteral("same")), message(3, QStringLiteral("same"))};
    EXPECT_EQ(occurrences(NumberedRowsCache::numberedByExpansionKey(list)),
              (QList<qsizetype>{0, 0, 1, 2}));
    NumberedRowsCache cache;
    EXPECT_EQ(occurrences(cache.rows(list)), (QList<qsizetype>{0, 0, 1, 2}));
}

// The fingerprint misses a same-length edit and tool calls or images added to the last message;
// the rows must still show the messages as they are now.
TEST(NumberedRowsCacheTest, CachedNumbersNeverHideTheCurrentMessages) {
    NumberedRowsCache cache;
    QList<ReadingMessage> list{message(0, QStringLiteral("abc")), message(1, QStringLiteral("z"))};
    // This call fills the cache, so the ones below meet numbers that are already kept.
    cache.rows(list);
    // The new text has the same length, so the fingerprint is still 2|1|4|0|-1.0 and cannot reveal
    // the edit.
    list[0].text = QStringLiteral("xyz");
    EXPECT_EQ(cache.rows(list)[0].message.text, QStringLiteral("xyz"));
    list[1].toolActivity = {{QStringLiteral("Bash"), QStringLiteral("ls")}};
    const QString withTool = NumberedRowsCache::numberedRowsCacheKey(list);
    EXPECT_NE(withTool, QStringLiteral("2|1|4|0|-1.0"));
    EXPECT_EQ(cache.rows(list)[1].message.toolActivity.size(), 1);

    // After the edit the list reads xyz, z, xyz, so the appended message is the second of its
    // kind. Numbers kept from before the edit would not show that.
    list.append(message(2, QStringLiteral("xyz")));
    EXPECT_EQ(occurrences(cache.rows(list)), (QList<qsizetype>{0, 0, 1}));
}

TEST(NumberedRowsCacheTest, StableHashAndRowKey) {
    // Literal digits pin the hash, which must come out the same in every process; a seeded hash
    // such as qHash could not promise that.
    EXPECT_EQ(NumberedRowsCache::stableKeyHash(QString()), QStringLiteral("cbf29ce484222325"));
    EXPECT_EQ(NumberedRowsCache::stableKeyHash(QStringLiteral("a")),
              QStringLiteral("af63dc4c8601ec8c"));
    // This hash has a leading zero digit, which is not written.
    EXPECT_EQ(NumberedRowsCache::stableKeyHash(QStringLiteral("10")),
              QStringLiteral("7f89207b4ba08a4"));
    const NumberedRow row{message(5, QStringLiteral("t")), 2};
    EXPECT_EQ(NumberedRowsCache::rowKey(row),
              NumberedRowsCache::stableKeyHash(row.message.expansionKey()) + QStringLiteral("#2"));
}

} // namespace
} // namespace pelicarte
