/*
 * Fixes the order in which Published tells its listeners about a write. Subscribers get the new
 * value while the store still holds the old one, and observers run once the store is written and
 * get the old value. Quiet changes reach the store without telling either, until announceChanges()
 * sends the result to the subscribers alone.
 */
#include "PelicarteKit/events/Published.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelicarte {
namespace {

TEST(PublishedTest, SubscriberGetsCurrentValueThenNewValuesWhileTheStoreStillHoldsTheOld) {
    Published<int> value(1);
    QObject context;
    std::vector<std::pair<int, int>> seen; // (delivered, stored at delivery)
    int announcements = 0;
    QObject::connect(&value, &PublishedNotifier::aboutToChange, [&] { ++announcements; });
    value.subscribe(&context, [&](const int& v) { seen.emplace_back(v, value.get()); });
    value.set(2);
    value.set(2);
    value.modify([](int& v) { v += 5; });

    // Subscribing gives {1, 1}. The first set gives {2, 1}, since the store is written after the
    // delivery; the equal set still delivers {2, 2}; modify works out 2 + 5 and gives {7, 2}.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 2}, {7, 2}}));
    // One for each of the three writes, the equal one included; the delivery at subscription
    // announces nothing.
    EXPECT_EQ(announcements, 3);
    EXPECT_EQ(value.get(), 7);
}

TEST(PublishedTest, ObserverRunsAfterTheStoreWithTheOldValueAndQuietWritesPassUnseen) {
    QObject owner;
    // Declared after its owner, so it is destroyed first and leaves the parent's child list by
    // itself; the parent must not delete an object on the stack.
    Published<QString> value(&owner, QStringLiteral("a"));
    std::vector<std::pair<QString, QString>> observed; // (old, stored when observed)
    int delivered = 0;
    int announcements = 0;
    QObject::connect(&value, &PublishedNotifier::aboutToChange, [&] { ++announcements; });
    value.observe([&](const QString& old) { observed.emplace_back(old, value.get()); });
    value.subscribe(&owner, [&](const QString&) { ++delivered; });
    value.set(QStringLiteral("b"));
    value.set(QStringLiteral("b"));
    value.setQuietly(QStringLiteral("c"));

    // The second set writes an equal value and is observed all the same, hence {"b", "b"}. The
    // quiet "c" leaves no entry.
    EXPECT_EQ(observed, (std::vector<std::pair<QString, QString>>{{"a", "b"}, {"b", "b"}}));
    EXPECT_EQ(delivered, 3); // the current value at subscription, then two writes
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(value.get(), "c");
    EXPECT_EQ(owner.findChildren<PublishedNotifier*>().size(), 1);
}

TEST(PublishedTest, QuietChangesAreReadAtOnceAndGoOutInOneAnnouncementWithoutTheObserver) {
    Published<QList<int>> value;
    QObject context;
    std::vector<QList<int>> delivered;
    int announcements = 0;
    int observed = 0;
    QObject::connect(&value, &PublishedNotifier::aboutToChange, [&] { ++announcements; });
    value.observe([&](const QList<int>&) { ++observed; });
    value.subscribe(&context, [&](const QList<int>& v) { delivered.push_back(v); });
    const quint64 before = value.revision();
    value.changeQuietly([](QList<int>& v) { v.append(1); });
    value.changeQuietly([](QList<int>& v) { v.append(2); });
    EXPECT_EQ(value.get(), (QList<int>{1, 2}));
    // Each quiet change raises the revision by one, so a reader can notice it before anything is
    // announced.
    EXPECT_EQ(value.revision(), before + 2);
    EXPECT_EQ(announcements, 0);
    value.announceChanges();

    // The empty list comes from subscribing; the two quiet edits then arrive together as one
    // value.
    EXPECT_EQ(delivered, (std::vector<QList<int>>{{}, {1, 2}}));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(observed, 0);
}

TEST(PublishedTest, SubscriberWhoseContextIsGoneIsNotCalled) {
    Published<QString> value;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    value.subscribe(context.get(), [&](const QString&) { ++calls; });
    context.reset();
    value.set(QStringLiteral("x"));
    // The single call is the delivery at subscription; the write after the context's end adds
    // none.
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace pelicarte
