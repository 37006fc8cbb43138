/*
 * Checks which command lines ask for the version and what text is then reported.
 */
#include "PelicarteCore/services/VersionCLI.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(VersionCLI, WantsVersion) {
    struct Case {
        QStringList arguments;
        bool expected;
    };
    // The first argument is the program's own path, so a lone "-v" does not count. After it, a
    // match at any position is enough, but the spelling and case must be exact.
    const Case cases[] = {
        {{}, false},
        {{"-v"}, false},
        {{"/usr/bin/pelicarte", "--version"}, true},
        {{"/usr/bin/pelicarte", "--other", "-v"}, true},
        {{"/usr/bin/pelicarte", "--Version"}, false},
        {{"/usr/bin/pelicarte", "-version"}, false},
        {{"/usr/bin/pelicarte", "---version"}, false},
        {{"/usr/bin/pelicarte", "--v"}, false},
        {{"/usr/bin/pelicarte", "-V"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionCLI::wantsVersion(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
}

TEST(VersionCLI, ReportWithoutBuildTimeHasTwoLines) {
    // Without a build time the third line is left out, and the text has no line feed at its end.
    const QString text = VersionCLI::report("3.2.1", "415", "/opt/pelicarte", std::nullopt,
                                            VersionCLI::defaultDateFormatter());
    EXPECT_EQ(text, "Pelicarte 3.2.1 (build 415)\npath:  /opt/pelicarte");
}

TEST(VersionCLI, ReportWithBuildTimeUsesLocalTime) {
    // Built as local time and passed as UTC, so the expected text holds in whatever time zone the
    // test runs.
    const QDateTime local(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    const QString text = VersionCLI::report("3.2.1", "415", "/opt/pelicarte", local.toUTC(),
                                            VersionCLI::defaultDateFormatter());
    EXPECT_EQ(text.split('\n').value(2), "built: 2025-03-04 05:06:07");
}
