#include "PelicarteCore/status/ScreenText.h"

#include <QTextBoundaryFinder>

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

// The end of a long text is cut where a search of the whole text cuts it, however far back the
// count reaches: the search reads only a window at the end.
TEST(ScreenText, TheLastCharactersOfALongTextAreThoseOfTheWholeText) {
    // Marks that make one character of six code units, and flags, whose pairs a search that
    // started inside a run of them would pair differently.
    const QString cluster = QStringLiteral("e\u0301\u0323\u0301\u0323\u0301");
    const QString flag = QStringLiteral("\U0001F1EB");
    QString text;
    for (int line = 0; line < 300; ++line)
        text += QStringLiteral("x") + cluster.repeated(line % 40) + flag.repeated(line % 7 + 20) +
                u'\n';
    const auto wholeSearch = [&](qsizetype count) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.toEnd();
        qsizetype begin = text.size();
        for (qsizetype taken = 0; taken < count && finder.toPreviousBoundary() >= 0; ++taken)
            begin = finder.position();
        return QStringView(text).sliced(begin);
    };
    for (const qsizetype count : {1, 7, 500, 1500, 6000, 100000})
        EXPECT_EQ(pelicarte::ScreenText::lastCharacters(text, count), wholeSearch(count)) << count;
}

// An agent's screen of box drawing, symbols and Braille is cut without a search, and still where
// the search cuts it when a mark, joiner or selector follows a symbol.
TEST(ScreenText, SymbolsCutWhereAGraphemeSearchCutsThem) {
    const QStringList texts{
        QStringLiteral("╭──╮\n│ ❯ hi │\n⏺ Read(x) ⎿ … ✻ ⠙ ↓ ⏵⏵"),
        QStringLiteral("─\u0301│"),    // a combining mark on a box glyph
        QStringLiteral("⏺\u20DD x"), // a mark for symbols
        QStringLiteral("⚠\uFE0F ok"),  // a variation selector
        QStringLiteral("☀\u200D⚡ x"),  // a joiner between symbols
        QStringLiteral("a→\r\n→b"),
    };
    for (const QString& text : texts) {
        QList<qsizetype> bounds;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            bounds.append(at);
        EXPECT_EQ(ScreenText::characterCount(text), bounds.size()) << text.toStdString();
        for (qsizetype count = 1; count <= bounds.size(); ++count) {
            EXPECT_EQ(ScreenText::firstCharacters(text, count), text.first(bounds[count - 1]))
                << text.toStdString() << " " << count;
            const qsizetype from = count == bounds.size() ? 0 : bounds[bounds.size() - count - 1];
            EXPECT_EQ(ScreenText::lastCharacters(text, count), text.sliced(from))
                << text.toStdString() << " " << count;
        }
    }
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
