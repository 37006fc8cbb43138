#include "PelicarteCore/policy/ConnectionRecoveryPolicy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QDateTime t0(QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc());

QDateTime at(double seconds) {
    return t0.addMSecs(qint64(seconds * 1000));
}

} // namespace

TEST(ConnectionRecoveryPolicy, ReArmIntervalIsInclusive) {
    const ConnectionRecoveryPolicy policy{30};
    EXPECT_TRUE(policy.decide(true, true, false, std::nullopt, t0).shouldReArm);
    EXPECT_TRUE(policy.decide(true, true, false, t0, at(30)).shouldReArm);
    EXPECT_FALSE(policy.decide(true, true, false, t0, at(29.999)).shouldReArm);
    EXPECT_FALSE(policy.decide(false, true, false, std::nullopt, t0).shouldReArm);
    EXPECT_FALSE(policy.decide(true, false, false, std::nullopt, t0).shouldReArm);
    EXPECT_FALSE(policy.decide(true, true, true, std::nullopt, t0).shouldReArm);
}
