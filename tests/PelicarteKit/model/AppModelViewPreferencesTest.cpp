/*
 * Checks two view preferences through models made on one fixture's standard settings. The tour
 * flag is written to the store when marked and read by a second model, while the compact groups
 * setting defaults to on and follows the store at each call.
 */
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/Preferences.h"

#include "PelicarteCore/persistence/DefaultsStore.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

TEST(AppModelViewPreferences, WelcomeTourSeenOutlivesTheRun) {
    AppModelFixture fixture;
    EXPECT_FALSE(fixture.make().preferences().hasSeenWelcomeTour());
    fixture.model->preferences().markWelcomeTourSeen();
    EXPECT_TRUE(fixture.model->preferences().hasSeenWelcomeTour());
    // Looks at the stored value itself, as the getter could also answer from memory.
    EXPECT_TRUE(fixture.writtenStandard()->value(Preferences::welcomeTourSeenKey).toBool());
    EXPECT_TRUE(fixture.make().preferences().hasSeenWelcomeTour()) << "a new run reads it back";
}

TEST(AppModelViewPreferences, CompactSpecialGroupsUnlessTurnedOffOutside) {
    EXPECT_TRUE(AppModelFixture().make().preferences().useCompactSpecialGroups());
    AppModelFixture fixture;
    // Seeded before make, so the key is there from the model's start.
    fixture.seedStandard(
        [](QSettings& s) { s.setValue(Preferences::compactSpecialGroupsUserDefaultsKey, false); });
    const AppModel& model = fixture.make();
    EXPECT_FALSE(model.preferences().useCompactSpecialGroups());
    // Read afresh each time: removing the key brings the compact bar back.
    fixture.dependencies.standardDefaults->remove(Preferences::compactSpecialGroupsUserDefaultsKey);
    EXPECT_TRUE(model.preferences().useCompactSpecialGroups());
}
