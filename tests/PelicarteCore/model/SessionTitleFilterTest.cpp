/*
 * Checks how session titles are cleaned, replaced by readable names, and judged worth showing. The
 * judgement turns down titles that only repeat the server's name, host, user or aliases, or that
 * are mere status lines. The functions are static and take what they need as arguments, so the
 * tests are plain tables of input and expected result.
 */
#include "PelicarteCore/model/SessionTitleFilter.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(SessionTitleFilter, CleanDropsLeadingSpinner) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  \u280B Building project\n"), QStringLiteral("Building project")},
        {QStringLiteral("\u2819 \u2839\u2838  \u283C deploy"), QStringLiteral("deploy")},
        {QStringLiteral("tests \u280B"), QStringLiteral("tests \u280B")},
        {QStringLiteral("\u2807"), QString()},
        {QStringLiteral("\u2807 a \u2807 b"), QStringLiteral("a \u2807 b")},
        {QStringLiteral(" plain "), QStringLiteral("plain")},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(SessionTitleFilter::clean(title), expected) << title.toStdString();
}

TEST(SessionTitleFilter, FriendlyFallback) {
    // The id after "kcssh-" ends at the next dash, so "7f3a-2" gives "7f3a", while "--" has no
    // text between dashes and is kept whole. Startup ids are cut to eight characters. Doubled
    // underscores count as one, and "kc_a_b" has too few parts to be rewritten.
    const std::pair<QString, QString> cases[] = {
        {"kcssh-7f3a-2", "Untitled tab 7f3a"},
        {"kcssh-", "Untitled tab "},
        {"kcssh---", "Untitled tab --"},
        {"kcstartup-abcdefghijkl", "Startup tab abcdefgh"},
        {"kc_x_1130_ab", QStringLiteral("Local kc tab \u2014 x 1130")},
        {"kc__x__1130_ab", QStringLiteral("Local kc tab \u2014 x 1130")},
        {"kc_a_b", "kc_a_b"},
        {"  work-3 ", "work-3"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(SessionTitleFilter::friendlyFallback(name), expected) << name.toStdString();
}

TEST(SessionTitleFilter, AccountSelectorSeparators) {
    const QString rule = QStringLiteral("\u2500\u2500\u2500");
    // Rules around the word are optional and case is ignored. A priority needs a number, which may
    // have one decimal point.
    for (const QString& line :
         {rule + " Working " + rule, QString("Rate limited"), QString("other"),
          QString("priority 3"), QString("priority 1.5"), QString(" OTHER "), rule + " PRIORITY 2"})
        EXPECT_TRUE(SessionTitleFilter::isAccountSelectorSeparator(line)) << line.toStdString();
    // The word must fill the line: text after it, or a letter joined to its front, even one past
    // ASCII, makes it an ordinary title.
    for (const QString& line :
         {QString("priority"), QString("priority a"), QString("priority 1.2.3"),
          QString("priority ."), QString("working on tests"), QString("xworking"),
          QStringLiteral("\u00E9other"), QString()})
        EXPECT_FALSE(SessionTitleFilter::isAccountSelectorSeparator(line)) << line.toStdString();
}

TEST(SessionTitleFilter, UsefulTitles) {
    // The blank alias checks that an empty entry does not make unrelated titles count as repeats.
    const auto useful = [](const QString& title) {
        return SessionTitleFilter::isUseful(title, "Build Box", "build01.example.com",
                                            QString("deploy"), {"alias.lan", " "});
    };
    // Hosts also match by their first label, so "build01" and "alias" are turned down, and the
    // user@host form is refused for any user on this server.
    for (const QString& title :
         {QString("build box"), QString("BUILD01.example.com"), QString("build01"),
          QString("Deploy"), QString("deploy@build01:~/src"), QString("me@build01.example.com"),
          QString("me@alias:/tmp"), QString("alias"), QString("  "), QString("Working")})
        EXPECT_FALSE(useful(title)) << title.toStdString();
    for (const QString& title : {QString("Fix the login flow"), QString("me@other:~")})
        EXPECT_TRUE(useful(title)) << title.toStdString();

    // Letters past ASCII lower as Unicode does; the first label skips empty ones.
    const auto usefulOnLab = [](const QString& title) {
        return SessionTitleFilter::isUseful(title, QStringLiteral("\u00C9cole"), "..Lab..example",
                                            std::nullopt, {});
    };
    EXPECT_FALSE(usefulOnLab(QStringLiteral("\u00C9COLE")));
    EXPECT_FALSE(usefulOnLab("LAB"));
    // Only case is folded, not accents, so the unaccented word is a different title.
    EXPECT_TRUE(usefulOnLab("ECOLE"));
}
