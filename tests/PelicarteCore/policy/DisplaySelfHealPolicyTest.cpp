#include "PelicarteCore/policy/DisplaySelfHealPolicy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QDateTime t0(QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc());

} // namespace

TEST(DisplaySelfHealPolicy, DebounceIsInclusive) {
    const DisplaySelfHealPolicy policy{5};
    EXPECT_TRUE(policy.decide(true, t0, std::nullopt).shouldRepair);
    EXPECT_TRUE(policy.decide(true, t0.addSecs(5), t0).shouldRepair);
    EXPECT_FALSE(policy.decide(true, t0.addMSecs(4999), t0).shouldRepair);
    EXPECT_FALSE(policy.decide(false, t0, std::nullopt).shouldRepair);
}
