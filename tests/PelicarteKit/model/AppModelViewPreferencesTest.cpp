#include "AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

TEST(AppModelViewPreferences, WelcomeTourSeenOutlivesTheRun) {
    AppModelFixture fixture;
    EXPECT_FALSE(fixture.make().hasSeenWelcomeTour());
    fixture.model->markWelcomeTourSeen();
    EXPECT_TRUE(fixture.model->hasSeenWelcomeTour());
    EXPECT_TRUE(fixture.writtenStandard()->value(AppModel::welcomeTourSeenKey).toBool());
    EXPECT_TRUE(fixture.make().hasSeenWelcomeTour()) << "a new run reads it back";
}

TEST(AppModelViewPreferences, CompactSpecialGroupsUnlessTurnedOffOutside) {
    EXPECT_TRUE(AppModelFixture().make().useCompactSpecialGroups());
    AppModelFixture fixture;
    fixture.seedStandard(
        [](QSettings& s) { s.setValue(AppModel::compactSpecialGroupsUserDefaultsKey, false); });
    const AppModel& model = fixture.make();
    EXPECT_FALSE(model.useCompactSpecialGroups());
    // Read afresh each time: removing the key brings the compact bar back.
    fixture.dependencies.standardDefaults->remove(AppModel::compactSpecialGroupsUserDefaultsKey);
    EXPECT_TRUE(model.useCompactSpecialGroups());
}
