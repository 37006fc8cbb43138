#include "PelicarteCore/policy/LaunchRestoreRetryPolicy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QDateTime t0(QDate(2025, 3, 4), QTime(5, 0), QTimeZone::utc());

} // namespace

TEST(LaunchRestoreRetryPolicy, ElapsedBoundIsExclusive) {
    const LaunchRestoreRetryPolicy policy{3, 10};
    EXPECT_TRUE(policy.shouldRetry(0, t0, t0.addMSecs(9999)));
    EXPECT_FALSE(policy.shouldRetry(0, t0, t0.addSecs(10)));
    EXPECT_FALSE(policy.shouldRetry(3, t0, t0));
}
