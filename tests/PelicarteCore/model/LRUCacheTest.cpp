/*
 * Checks that a full cache drops the entry untouched for longest, where both reading and storing
 * count as use. Note that setValue takes the value first and the key second.
 */
#include "PelicarteCore/model/LRUCache.h"

#include <QString>

#include <gtest/gtest.h>

using pelicarte::LRUCache;

TEST(LRUCache, EvictsTheEntryUsedLongestAgo) {
    LRUCache<QString, int> cache(2);
    cache.setValue(1, "a");
    cache.setValue(2, "b");
    // This read is what saves "a": "b" is now the oldest and goes when "c" arrives.
    EXPECT_EQ(cache.value("a"), 1);
    EXPECT_FALSE(cache.value("missing")); // a miss changes nothing
    cache.setValue(3, "c");
    EXPECT_FALSE(cache.value("b"));
    EXPECT_EQ(cache.value("a"), 1);
    EXPECT_EQ(cache.value("c"), 3);
}

TEST(LRUCache, StoringAgainRefreshesWithoutGrowing) {
    LRUCache<QString, int> cache(2);
    cache.setValue(1, "a");
    cache.setValue(2, "b");
    // Replaces 1 with 10 and makes "a" the newest, so "b" is evicted next.
    cache.setValue(10, "a");
    EXPECT_EQ(cache.count(), 2);
    cache.setValue(3, "c");
    EXPECT_FALSE(cache.value("b"));
    EXPECT_EQ(cache.value("a"), 10);
}

TEST(LRUCache, CapacityBelowOneHoldsOneEntry) {
    // Zero and negative capacities act as one, so the second entry replaces the first.
    for (const int capacity : {0, -5}) {
        LRUCache<int, int> cache(capacity);
        cache.setValue(1, 1);
        cache.setValue(2, 2);
        EXPECT_EQ(cache.count(), 1);
        EXPECT_EQ(cache.value(2), 2);
    }
}
