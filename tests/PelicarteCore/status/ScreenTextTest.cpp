#include "PelicarteCore/status/ScreenText.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(ScreenText, CutsNeverSplitACharacter) {
    const QString family = QStringLiteral("👨\u200D👩\u200D👧");
    const QString text = QStringLiteral("ae\u0301") + family + QStringLiteral("🙂z");
    EXPECT_EQ(ScreenText::characterCount(text), 5);
    EXPECT_EQ(ScreenText::firstCharacters(text, 2), QStringLiteral("ae\u0301"));
    EXPECT_EQ(ScreenText::firstCharacters(text, 3), QStringLiteral("ae\u0301") + family);
    EXPECT_EQ(ScreenText::lastCharacters(text, 2), QStringLiteral("🙂z"));
    EXPECT_EQ(ScreenText::lastCharacter(QStringLiteral("x$\u0301")), QStringLiteral("$\u0301"));
    EXPECT_EQ(ScreenText::lastCharacters(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    EXPECT_EQ(ScreenText::firstCharacters(QStringLiteral("ab"), 0), QString());
    // A CR LF pair is one character.
    EXPECT_EQ(ScreenText::characterCount(QStringLiteral("a\r\nb")), 3);
    EXPECT_EQ(ScreenText::cutWithEllipsis(QStringLiteral("abc"), 2), QStringLiteral("ab…"));
    EXPECT_EQ(ScreenText::cutWithEllipsis(QStringLiteral("ab"), 2), QStringLiteral("ab"));
}

TEST(ScreenText, TrimmingKeepsLineBreaksUnlessFull) {
    EXPECT_EQ(ScreenText::trimmed(QStringLiteral("\t\u00A0 x y \u3000")), QStringLiteral("x y"));
    EXPECT_EQ(ScreenText::trimmed(QStringLiteral("\nx\r")), QStringLiteral("\nx\r"));
    EXPECT_EQ(ScreenText::fullyTrimmed(QStringLiteral("\n x \r\n")), QStringLiteral("x"));
    EXPECT_EQ(ScreenText::collapseWhitespace(QStringLiteral("  a \n\t b  ")),
              QStringLiteral("a b"));
    EXPECT_EQ(ScreenText::normalizeLineBreaks(QStringLiteral("a\r\nb\rc")),
              QStringLiteral("a\nb\nc"));
}

TEST(ScreenText, StringTerminatorEndsOperatingSystemCommands) {
    const QString esc = QStringLiteral("\x1b");
    const QString raw = QStringLiteral("a") + esc + "]8;;http://x" + esc + "Xstill" + esc + "\\b";
    EXPECT_EQ(ScreenText::stripEscapes(raw, ScreenText::OscEnd::stringTerminator),
              QStringLiteral("ab"));
    EXPECT_EQ(ScreenText::stripEscapes(raw), QStringLiteral("astillb"));
}
