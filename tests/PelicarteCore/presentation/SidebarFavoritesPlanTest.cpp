/*
 * Checks how the sidebar's recent sessions are cut, extended, ordered and filtered. The main rule
 * keeps the first entries up to a cap, then adds later ones that are starred or active and were
 * last used within the window of their kind. Its table cases start from one base input and state
 * only what they change. Times are given as offsets in seconds from the test clock's t0.
 */
#include "PelicarteCore/presentation/SidebarFavoritesPlan.h"

#include "support/TestClock.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::SidebarFavoritesPlan;
using pelicarte::testing::at;
using pelicarte::testing::t0;

namespace {

// Against the cap of five, F, G and H fall past the cut and appear only when a rule brings them
// back.
const QStringList aToH{"A", "B", "C", "D", "E", "F", "G", "H"};

// The sidebar's settings: cap 5, 48 hours for starred, 40 minutes for active sessions.
RecentsInput<QString> sidebar(const QStringList& recents) {
    RecentsInput<QString> input;
    input.recents = recents;
    input.cap = 5;
    input.now = t0;
    // Both windows are in seconds: 48 * 3600 = 172800 and 40 * 60 = 2400.
    input.window = 172800;
    input.activeWindow = 2400;
    return input;
}

} // namespace

TEST(SidebarFavoritesPlan, VisibleRecents) {
    const QList<int> list{1, 2, 3};
    // A negative cap means no limit, whereas 0 gives an empty list. A cap beyond the length
    // returns the list whole.
    EXPECT_EQ(visibleRecents(list, -1), list);
    EXPECT_EQ(visibleRecents(list, 0), QList<int>());
    EXPECT_EQ(visibleRecents(list, 2), QList<int>({1, 2}));
    EXPECT_EQ(visibleRecents(list, 3), list);
    EXPECT_EQ(visibleRecents(list, 9), list);
}

TEST(SidebarFavoritesPlan, VisibleRecentsWithStarred) {
    struct Case {
        const char* name;
        std::function<void(RecentsInput<QString>&)> adjust;
        QStringList expected;
    };
    const Case cases[] = {
        {"starred an hour ago",
         [](auto& in) {
             in.starred = {"H"};
             in.lastUsedById.insert("H", at(-3600));
         },
         {"A", "B", "C", "D", "E", "H"}},
        {"starred three days ago",
         [](auto& in) {
             in.starred = {"H"};
             in.lastUsedById.insert("H", at(-3 * 86400));
         },
         {"A", "B", "C", "D", "E"}},
        {"starred exactly at the window's edge",
         [](auto& in) {
             // The age equals the window and still counts, so the bound is inclusive.
             in.starred = {"F"};
             in.lastUsedById.insert("F", at(-172800));
         },
         {"A", "B", "C", "D", "E", "F"}},
        {"starred without a last use",
         [](auto& in) { in.starred = {"H"}; },
         {"A", "B", "C", "D", "E"}},
        {"starred, used in the future",
         [](auto& in) {
             // A last use ten minutes ahead of now counts as recent.
             in.starred = {"H"};
             in.lastUsedById.insert("H", at(600));
         },
         {"A", "B", "C", "D", "E", "H"}},
        {"active 30 minutes ago",
         [](auto& in) {
             in.activeIds = {"G"};
             in.lastUsedById.insert("G", at(-30 * 60));
         },
         {"A", "B", "C", "D", "E", "G"}},
        {"active 40 minutes ago",
         [](auto& in) {
             in.activeIds = {"G"};
             in.lastUsedById.insert("G", at(-40 * 60));
         },
         {"A", "B", "C", "D", "E", "G"}},
        {"active 41 minutes ago",
         [](auto& in) {
             // An age of 41 * 60 = 2460 seconds is over the 2400 allowed, while exactly 2400
             // passes in the case above.
             in.activeIds = {"G"};
             in.lastUsedById.insert("G", at(-41 * 60));
         },
         {"A", "B", "C", "D", "E"}},
        {"active an hour ago",
         [](auto& in) {
             // 3600 seconds would fit the starred window, but G is only active, so the shorter
             // window applies.
             in.activeIds = {"G"};
             in.lastUsedById.insert("G", at(-3600));
         },
         {"A", "B", "C", "D", "E"}},
        {"both rules off",
         [](auto& in) {
             // A negative window turns its rule off, so even a last use at this very moment does
             // not bring H or G back.
             in.window = -1;
             in.activeWindow = -1;
             in.starred = {"H"};
             in.activeIds = {"G"};
             in.lastUsedById.insert("H", t0);
             in.lastUsedById.insert("G", t0);
         },
         {"A", "B", "C", "D", "E"}},
        {"negative cap", [](auto& in) { in.cap = -1; }, {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {"duplicates shown once at their first position",
         [](auto& in) {
             // The cap counts entries before duplicates are dropped: the first five are A, B, A,
             // C, B, which leave A, B, C. D and E fall past the cut, and F returns as starred.
             in.recents = {"A", "B", "A", "C", "B", "D", "E", "F"};
             in.starred = {"F"};
             in.lastUsedById.insert("F", t0);
         },
         {"A", "B", "C", "F"}},
    };
    for (const Case& c : cases) {
        // A fresh input for each case keeps its stars and times from reaching the next one.
        RecentsInput<QString> input = sidebar(aToH);
        c.adjust(input);
        EXPECT_EQ(visibleRecentsWithStarred(input), c.expected) << c.name;
    }
}

TEST(SidebarFavoritesPlan, OrderingAndMoreFavorites) {
    // The latest turn comes first, so C at 20 precedes A at 10. B and D have no turn and follow in
    // their input order.
    const QHash<QString, QDateTime> turns{{"A", at(10)}, {"C", at(20)}};
    EXPECT_EQ(orderedByHumanTurn<QString>({"A", "B", "C", "D"}, turns),
              QStringList({"C", "A", "B", "D"}));
    // Equal times keep the input order, which puts B before D.
    const QHash<QString, QDateTime> tied{{"B", at(5)}, {"D", at(5)}};
    EXPECT_EQ(orderedByHumanTurn<QString>({"A", "B", "C", "D"}, tied),
              QStringList({"B", "D", "A", "C"}));

    // A is left out because the second list holds it, and the repeated S stays once, at its first
    // position.
    EXPECT_EQ(moreFavorites<QString>({"S", "A", "T", "S"}, {"A", "B"}), QStringList({"S", "T"}));

    const QHash<QString, int> priorities{{"one", 2}, {"three", 1}};
    const auto priority = [&](const QString& s) -> std::optional<int> {
        // Reading a missing key from a const QHash would give 0, which would rank ahead of 1, so
        // contains is asked first. Lower numbers sort first, and entries without a priority follow
        // in input order.
        return priorities.contains(s) ? std::optional<int>(priorities[s]) : std::nullopt;
    };
    EXPECT_EQ(prioritySorted<QString>({"one", "two", "three", "four"}, priority),
              QStringList({"three", "one", "two", "four"}));
}
