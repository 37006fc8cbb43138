/*
 * Checks the order in which ranked keys are offered for focus. Snoozed keys and keys hidden until
 * they change are left out, skipped keys that have not changed go to the back, and the rest keep
 * their rank. Hiding and skipping both depend on comparing a stored fingerprint with the current
 * one. A table covers single rules and their overlaps, and a random test checks which keys are
 * offered, leaving their order aside.
 */
#include "PelicarteCore/presentation/FocusRotation.h"

#include "support/TestClock.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::at;
using pelicarte::testing::t0;

namespace {

// The time is fixed at t0, so the snooze cases do not depend on the real clock.
FocusRotation::Inputs ranked(const QStringList& keys) {
    FocusRotation::Inputs inputs;
    inputs.orderedKeys = keys;
    inputs.now = t0;
    return inputs;
}

// A skip needs both entries: the sequence orders skipped keys among themselves, and the
// fingerprint tells whether the skip still holds.
void skip(FocusRotation::Inputs& inputs, const QString& key, qint64 sequence, qint64 fingerprint) {
    inputs.skipSequence.insert(key, sequence);
    inputs.skipFingerprint.insert(key, fingerprint);
}

} // namespace

TEST(FocusRotation, Order) {
    struct Case {
        const char* name;
        std::function<void(FocusRotation::Inputs&)> mark;
        QStringList expected;
    };
    const Case cases[] = {
        {"no marks", [](auto&) {}, {"A", "B", "C"}},
        {"snoozed until later is left out",
         [](auto& in) { in.snoozedUntil.insert("B", at(1)); },
         {"A", "C"}},
        {"a snooze ending exactly now is offered",
         [](auto& in) { in.snoozedUntil.insert("B", t0); },
         {"A", "B", "C"}},
        {"hidden while unchanged",
         [](auto& in) {
             // Equal fingerprints mean nothing has changed, so A stays hidden; in the next case 43
             // against 42 brings it back.
             in.hiddenUntilChangedFingerprint.insert("A", 42);
             in.currentFingerprint.insert("A", 42);
         },
         {"B", "C"}},
        {"hidden returns once changed",
         [](auto& in) {
             in.hiddenUntilChangedFingerprint.insert("A", 42);
             in.currentFingerprint.insert("A", 43);
         },
         {"A", "B", "C"}},
        {"hidden without a current fingerprint stays",
         [](auto& in) { in.hiddenUntilChangedFingerprint.insert("A", 42); },
         {"A", "B", "C"}},
        {"skips 7 and 8 on C and A",
         [](auto& in) {
             // The lower sequence comes first among the skipped: C with 7, then A with 8, both
             // behind the unskipped B.
             skip(in, "C", 7, 1);
             skip(in, "A", 8, 2);
             in.currentFingerprint.insert("C", 1);
             in.currentFingerprint.insert("A", 2);
         },
         {"B", "C", "A"}},
        {"skipped then changed regains its rank",
         [](auto& in) {
             // The skip was made at fingerprint 1 and the current one is 5, so it no longer holds
             // and A returns to the front.
             skip(in, "A", 7, 1);
             in.currentFingerprint.insert("A", 5);
         },
         {"A", "B", "C"}},
        {"skipped without a current fingerprint stays in front",
         [](auto& in) { skip(in, "A", 7, 1); },
         {"A", "B", "C"}},
        {"equal skip numbers keep rank order",
         [](auto& in) {
             // B is entered before A on purpose: with equal sequences the rank must decide, not
             // the order of insertion.
             skip(in, "B", 3, 1);
             skip(in, "A", 3, 1);
             in.currentFingerprint.insert("A", 1);
             in.currentFingerprint.insert("B", 1);
         },
         {"C", "A", "B"}},
        {"snooze is tested before skip",
         [](auto& in) {
             // The skip alone would put A last; the snooze must remove it altogether.
             in.snoozedUntil.insert("A", at(60));
             skip(in, "A", 1, 1);
             in.currentFingerprint.insert("A", 1);
         },
         {"B", "C"}},
        {"keys outside the ranking have no effect",
         [](auto& in) {
             in.snoozedUntil.insert("Z", at(60));
             skip(in, "Y", 1, 1);
             in.currentFingerprint.insert("Y", 1);
         },
         {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh inputs, because mark changes them in place.
        FocusRotation::Inputs inputs = ranked({"A", "B", "C"});
        c.mark(inputs);
        EXPECT_EQ(FocusRotation::order(inputs), c.expected) << c.name;
    }
    // A repeated key is kept at both places.
    EXPECT_EQ(FocusRotation::order(ranked({"A", "B", "A"})), QStringList({"A", "B", "A"}));
}

// Whatever the marks, the result holds exactly the keys that are neither snoozed nor hidden.
TEST(FocusRotation, OffersExactlyTheKeysNeitherSnoozedNorHidden) {
    QRandomGenerator random(28);
    for (int round = 0; round < 500; ++round) {
        FocusRotation::Inputs inputs = ranked({});
        QStringList expected;
        for (int i = 0; i < 8; ++i) {
            const QString key = QString::number(i);
            inputs.orderedKeys.append(key);
            const auto pick = [&random] { return random.bounded(3); };
            // Offsets run from -2 to 2, so a snooze ending exactly at t0 also comes up, and it
            // must not count as snoozed.
            if (pick() == 0)
                inputs.snoozedUntil.insert(key, at(random.bounded(-2, 3)));
            // Fingerprints are only 0 or 1, so stored and current values often match.
            if (pick() == 0)
                inputs.hiddenUntilChangedFingerprint.insert(key, random.bounded(2));
            // Skips change the order but not which keys are offered, so the expected list takes no
            // account of them.
            if (pick() == 0)
                skip(inputs, key, random.bounded(5), random.bounded(2));
            // About a third of the keys get no current fingerprint, and such a key must never
            // count as hidden.
            if (pick() != 0)
                inputs.currentFingerprint.insert(key, random.bounded(2));
            const bool snoozed = inputs.snoozedUntil.contains(key) && t0 < inputs.snoozedUntil[key];
            const bool hidden =
                inputs.hiddenUntilChangedFingerprint.contains(key) &&
                inputs.currentFingerprint.contains(key) &&
                inputs.hiddenUntilChangedFingerprint[key] == inputs.currentFingerprint[key];
            if (!snoozed && !hidden)
                expected.append(key);
        }
        QStringList offered = FocusRotation::order(inputs);
        // Only the offered list needs sorting: the expected keys "0" to "7" were added in
        // ascending order.
        offered.sort();
        EXPECT_EQ(offered, expected) << "round " << round;
    }
}
