/*
 * Checks which ids a right click acts on: the whole selection, or only the clicked id.
 */
#include "PelicarteCore/policy/SessionMoveSelection.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelicarte;

TEST(SessionMoveSelection, RightClickInsideOrOutsideTheSelection) {
    const QSet<int> selected{1, 2, 3};
    auto inside = SessionMoveSelection::targets(2, selected);
    // QSet has no fixed order, so sort before comparing.
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (QList<int>{1, 2, 3}));
    EXPECT_EQ(SessionMoveSelection::targets(7, selected), QList<int>{7});
}
