/*
 * Checks the column arithmetic of the card grid at its boundary widths, and that applying the
 * tooltip delay overwrites a stored value.
 */
#include "PelicarteKit/screens/waiting/AdaptiveCardGrid.h"
#include "PelicarteKit/screens/waiting/FastTooltipDelay.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Two columns need 300 + 14 + 300 = 614, so 613 leaves one, capped at 460. At 1000 three fit and
// each gets (1000 - 28) / 3 = 324; at 2000 the share rounds down to 321.
TEST(CardGridAndTooltipTest, ComputeGridFitsAsManyColumnsAsTheMinimumAllows) {
    struct Case {
        int width;
        CardGridGeometry expected;
    };
    // The waiting grid: cells 300 to 460, 14 apart.
    const Case cases[] = {
        {0, {1, 0}},          {200, {1, 200}},      {300, {1, 300}},   {460, {1, 460}},
        {613, {1, 460}},      {614, {2, 300}},      {800, {2, 393}},   {1000, {3, 324}},
        {2000, {6, 321}},     {-5, {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeGrid(c.width, 300, 460, 14), c.expected) << c.width;
    // The workspace cards' grid: 240 to 360, 12 apart.
    EXPECT_EQ(computeGrid(492, 240, 360, 12), (CardGridGeometry{2, 240}));
    EXPECT_EQ(computeGrid(491, 240, 360, 12), (CardGridGeometry{1, 360}));
}

TEST(CardGridAndTooltipTest, FastTooltipDelayReplacesAnyStoredValue) {
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    // Written through the constant and read back by literal name, which also pins the key's
    // spelling.
    settings.setValue(initialToolTipDelayDefaultsKey, 900);
    applyFastTooltipDelay(settings);
    EXPECT_EQ(settings.value("NSInitialToolTipDelay").toInt(), 150);
}

} // namespace
} // namespace pelicarte
