/*
 * Checks how KeyedChanges gathers notes and hands them to subscribers through the Qt event loop.
 * Notes are merged by key while the current turn runs, and processEvents() stands for the next
 * turn, in which each batch is delivered. The tests compare whole batches, so a lost key, a split
 * key or an extra delivery fails them.
 */
#include "PelicarteKit/events/KeyedChanges.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pelicarte {
namespace {

enum class Facet { name = 0x1, state = 0x2 };
using Changes = KeyedChanges<QString, Facet>;
// Lets two Facet values be joined with |, as the expected batch of the first test needs.
Q_DECLARE_OPERATORS_FOR_FLAGS(Changes::Facets)

struct Follower {
    // The subscription hangs on the member context, so destroying a Follower ends it. The callback
    // captures this and must not run after that.
    explicit Follower(const Changes& changes) {
        changes.subscribe(&context, [this](const Changes::Changes& c) { turns.push_back(c); });
    }
    QObject context;
    std::vector<Changes::Changes> turns;
};

void nextTurn() {
    QCoreApplication::processEvents();
}

TEST(KeyedChangesTest, OneTurnsNotesArriveOnceOnTheNextTurnEachKeyOnceWithAllItsFacets) {
    QObject owner;
    Changes changes(&owner);
    Follower follower(changes);
    changes.note(QStringLiteral("a"), Facet::name);
    changes.note(QStringLiteral("b"), Facet::state);
    changes.note(QStringLiteral("a"), Facet::state);
    // An empty facet set says that nothing changed, so the key "c" must be missing from the batch.
    changes.note(QStringLiteral("c"), {});
    EXPECT_TRUE(follower.turns.empty());

    nextTurn();
    ASSERT_EQ(follower.turns.size(), 1u);
    EXPECT_EQ(follower.turns[0],
              (Changes::Changes{{QStringLiteral("a"), Facet::name | Facet::state},
                                {QStringLiteral("b"), Facet::state}}));
    // A turn before which nothing was noted delivers nothing, not even an empty batch.
    nextTurn();
    EXPECT_EQ(follower.turns.size(), 1u);

    changes.note(QStringLiteral("b"), Facet::name);
    nextTurn();
    ASSERT_EQ(follower.turns.size(), 2u);
    EXPECT_EQ(follower.turns[1], (Changes::Changes{{QStringLiteral("b"), Facet::name}}));
}

TEST(KeyedChangesTest, ANoteMadeWhileDeliveringComesNextTurnAndAGoneFollowerHearsNothing) {
    QObject owner;
    Changes changes(&owner);
    std::vector<Changes::Changes> turns;
    QObject context;
    changes.subscribe(&context, [&](const Changes::Changes& c) {
        turns.push_back(c);
        // Noting from inside the delivery must open a new batch and leave the one being handed out
        // alone. The echo's own batch has no "a", so the chain ends after one round.
        if (c.contains(QStringLiteral("a")))
            changes.note(QStringLiteral("echo"), Facet::state);
    });
    auto gone = std::make_unique<Follower>(changes);
    changes.note(QStringLiteral("a"), Facet::name);
    // Destroyed after the note but before its turn: the delivery already due has to skip this
    // follower.
    gone.reset();

    nextTurn();
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0], (Changes::Changes{{QStringLiteral("a"), Facet::name}}));
    nextTurn();
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[1], (Changes::Changes{{QStringLiteral("echo"), Facet::state}}));
}

} // namespace
} // namespace pelicarte
