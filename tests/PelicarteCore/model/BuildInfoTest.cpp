/*
 * Covers three small helpers: the build line shown to users, the test for a store build, and a
 * counter that tells stale attach attempts from the current one. The build line is checked through
 * explicit inputs, since the stamped values differ from build to build.
 */
#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/model/AppDistribution.h"
#include "PelicarteCore/model/AttachGenerationGate.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(BuildInfo, DisplayLineCases) {
    struct Case {
        const char* buildDate;
        const char* commitDate;
        const char* sha;
        const char* expected;
    };
    // The build date wins over the commit date, and a hash with neither date reads as development.
    // Clock digits are copied, not converted: 01:06 at -04:00 stays 01:06. The time is cut to five
    // characters, and a shorter "05:0" is kept. A leading T is dropped, but "2025T03T04" doesn't
    // split into a date and a time and is shown unchanged.
    const Case cases[] = {
        {"2025-03-04T05:06:07Z", "", "0a1b2c3d4e", "Built 2025-03-04 05:06 \u00B7 0a1b2c3d4e"},
        {"", "2025-03-04T01:06:07-04:00", "0a1b2c3d4e", "Built 2025-03-04 01:06 \u00B7 0a1b2c3d4e"},
        {"", "", "0a1b2c3d4e", "Built (development)"},
        {"2025-03-04", "", "", "Built 2025-03-04"},
        {"2025T03T04", "", "", "Built 2025T03T04"},
        {"2025-03-04T05:06:07Z", "", "", "Built 2025-03-04 05:06"},
        {"2025-03-04T05:0", "", "", "Built 2025-03-04 05:0"},
        {"T2025-03-04T05:06Z", "", "", "Built 2025-03-04 05:06"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildInfo::displayLine(QString::fromUtf8(c.buildDate),
                                         QString::fromUtf8(c.commitDate), QString::fromUtf8(c.sha)),
                  QString::fromUtf8(c.expected))
            << c.buildDate << " / " << c.commitDate;
    }
}

TEST(BuildInfo, StampedShaIsTenLowerCaseHexDigitsOrEmpty) {
    const QString sha = BuildInfo::commitSha();
    // An empty hash is allowed for a build without a stamp, so the pattern is checked just when
    // there is one.
    if (!sha.isEmpty()) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{10}$")).match(sha).hasMatch());
    }
}

TEST(AppDistribution, OnlyABooleanEntryCounts) {
    const QString key = QStringLiteral("PLIAppStoreBuild");
    EXPECT_FALSE(AppDistribution::bundleAppStoreFlag({}));
    // The type counts, not the meaning: the text "YES" and the number 1 are both refused, and a
    // real boolean true is required.
    EXPECT_FALSE(AppDistribution::bundleAppStoreFlag({{key, QStringLiteral("YES")}}));
    EXPECT_FALSE(AppDistribution::bundleAppStoreFlag({{key, 1}}));
    EXPECT_FALSE(AppDistribution::bundleAppStoreFlag({{key, false}}));
    EXPECT_TRUE(AppDistribution::bundleAppStoreFlag({{key, true}}));
}

TEST(AppDistribution, EitherSwitchMakesAStoreBuild) {
    EXPECT_FALSE(AppDistribution::isAppStoreBuild(false, false));
    EXPECT_TRUE(AppDistribution::isAppStoreBuild(true, false));
    EXPECT_TRUE(AppDistribution::isAppStoreBuild(false, true));
    EXPECT_FALSE(AppDistribution::isAppStoreBuild()); // the default build is not the store edition
}

TEST(AttachGenerationGate, ClaimSupersedesEarlierGenerations) {
    AttachGenerationGate gate;
    // Generation 0 is current before any claim. The claim returns 1, so a holder of 0 finds out
    // that it has been overtaken.
    EXPECT_TRUE(gate.isCurrent(0));
    EXPECT_EQ(gate.claim(), 1u);
    EXPECT_FALSE(gate.isCurrent(0));
    EXPECT_TRUE(gate.isCurrent(1));
    EXPECT_EQ(gate.currentGeneration(), 1u);
}
