/*
 * Checks the Markdown steps of the reading view: splitting text into blocks, turning bare URLs and
 * absolute paths into links, escaping underscores inside words, and finding code spans and links
 * by character. Block tables compare a one-line description of each block, and the rewriting steps
 * share one helper that compares input with output. Positions in the inline tests count whole
 * characters, not UTF-16 units. The scanner that keeps earlier findings is checked against plain
 * scans written here, which start afresh for every question.
 */
#include "PelicarteCore/reading/ReadingMarkdown.h"
#include "PelicarteCore/reading/InlineMarkdownScanner.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Blocks written out one a line, so that a failing table row shows what was parsed.
std::string describeBlocks(const QList<ReadingMarkdownBlock>& blocks) {
    QStringList out;
    for (const ReadingMarkdownBlock& block : blocks) {
        switch (block.kind()) {
        case ReadingMarkdownBlock::Kind::heading:
            out << u"h%1 <%2>"_qs.arg(block.level()).arg(block.text());
            break;
        case ReadingMarkdownBlock::Kind::code:
            out << u"code <%1>"_qs.arg(block.text());
            break;
        case ReadingMarkdownBlock::Kind::bulleted:
            out << u"bullets <%1>"_qs.arg(block.items().join(u"|"));
            break;
        case ReadingMarkdownBlock::Kind::numbered:
            out << u"numbered <%1>"_qs.arg(block.items().join(u"|"));
            break;
        // The headers come first, cells are joined by commas and rows by " / ", so an empty cell
        // shows up as a trailing comma.
        case ReadingMarkdownBlock::Kind::table: {
            QStringList rows{block.headers().join(u",")};
            for (const QStringList& row : block.rows())
                rows << row.join(u",");
            out << u"table <%1>"_qs.arg(rows.join(u" / "));
            break;
        }
        case ReadingMarkdownBlock::Kind::paragraph:
            out << u"p <%1>"_qs.arg(block.text());
            break;
        }
    }
    return out.join(u'\n').toStdString();
}

struct MarkdownCase {
    QString input;
    QString expected;
};

// Both sides become std::string so that a failing row prints as readable text.
template <typename Rewrite>
void expectRewrites(Rewrite rewrite, const std::vector<MarkdownCase>& cases) {
    for (const MarkdownCase& c : cases)
        EXPECT_EQ(rewrite(c.input).toStdString(), c.expected.toStdString())
            << "input: " << c.input.toStdString();
}

} // namespace

TEST(ReadingMarkdown, BlocksFromFencesHeadingsAndParagraphs) {
    // An unclosed fence runs to the end of the text, blank lines included, and the language after
    // the backticks is dropped. A heading needs one to three # at the very start of the line and a
    // space after them; "# " alone is an empty heading. Quotes, rules and images have no block
    // kind and stay paragraph text. Trailing spaces and carriage returns are kept.
    const std::vector<MarkdownCase> cases = {
        {u"```swift\nlet x = 1\n  indented\n```\nafter"_qs,
         u"code <let x = 1\n  indented>\np <after>"_qs},
        {u"```\nunclosed\n\nstill code"_qs, u"code <unclosed\n\nstill code>"_qs},
        {u"```\n```"_qs, u"code <>"_qs},
        {u"  ```py  \n```"_qs, u"code <>"_qs},
        {u"# One\n### Three"_qs, u"h1 <One>\nh3 <Three>"_qs},
        {u"#### Four\n#Word\n  # indented"_qs, u"p <#### Four\n#Word\n  # indented>"_qs},
        {u"# "_qs, u"h1 <>"_qs},
        {u"##   spaced  "_qs, u"h2 <spaced>"_qs},
        {u"####### seven\n######"_qs, u"p <####### seven\n######>"_qs},
        {u"line one  \nline two\n\n\nnext"_qs, u"p <line one  \nline two>\np <next>"_qs},
        {u"text\n- item"_qs, u"p <text>\nbullets <item>"_qs},
        {u"text\n# Head"_qs, u"p <text>\nh1 <Head>"_qs},
        {u"text\n```\ncode\n```"_qs, u"p <text>\ncode <code>"_qs},
        {u"> quoted\n---\n![img](x.png)"_qs, u"p <> quoted\n---\n![img](x.png)>"_qs},
        {u"a\r\nb\r"_qs, u"p <a\r\nb\r>"_qs},
        {u""_qs, u""_qs},
    };
    for (const MarkdownCase& c : cases)
        EXPECT_EQ(describeBlocks(ReadingMarkdown::parseBlocks(c.input)), c.expected.toStdString())
            << "input: " << c.input.toStdString();
}

// Table rows are fitted to the header: with three columns, "1 | 2" gains an empty cell and a
// fourth value is cut off. An escaped pipe becomes part of its cell, while other backslashes stay.
// A header with only blank cells or a delimiter such as "-:-" makes no table, and a line without a
// pipe ends one.
TEST(ReadingMarkdown, BlocksFromTablesAndLists) {
    // Blank lines between items of the same kind do not end a list, but a continuation line or an
    // item of the other kind does. Numbered items keep the number as written with one space after
    // it, and digits of other scripts count too.
    const std::vector<MarkdownCase> cases = {
        {u"| A | B | C |\n|:---|:-:|---:|\n| 1 | 2 |\n| 1 | 2 | 3 |\n| 1 | 2 | 3 | 4 |"_qs,
         u"table <A,B,C / 1,2, / 1,2,3 / 1,2,3>"_qs},
        {u"A | B\n--- | ---\nx | y\n\nafter"_qs, u"table <A,B / x,y>\np <after>"_qs},
        {u"| Cmd | Note |\n|---|---|\n| a \\| b | c \\d |"_qs,
         u"table <Cmd,Note / a | b,c \\d>"_qs},
        {u"| end \\|"_qs, u"p <| end \\|>"_qs},
        {u"| H |\n|---|"_qs, u"table <H>"_qs},
        {u"| | |\n|---|---|\nrow | x"_qs, u"p <| | |\n|---|---|\nrow | x>"_qs},
        {u"| A |\n| -:- |"_qs, u"p <| A |\n| -:- |>"_qs},
        {u"intro\n| A | B |\n|---|---|\n| 1 | 2 |"_qs, u"p <intro>\ntable <A,B / 1,2>"_qs},
        {u"| A |\n|---|\n| 1 |\nplain"_qs, u"table <A / 1>\np <plain>"_qs},
        {u"- one\n\n* two"_qs, u"bullets <one|two>"_qs},
        {u"- one\n  continued\n- two"_qs, u"bullets <one>\np <  continued>\nbullets <two>"_qs},
        {u"- one\n\nafter"_qs, u"bullets <one>\np <after>"_qs},
        {u"  -   padded  "_qs, u"bullets <padded>"_qs},
        {u"\t- tabbed"_qs, u"p <\t- tabbed>"_qs},
        {u"1. first\n2) second\n\n\n10.   tenth"_qs, u"numbered <1. first|2) second|10. tenth>"_qs},
        {u"1. first\n- bullet"_qs, u"numbered <1. first>\nbullets <bullet>"_qs},
        {u"3.14 is pi\n1.\nA) letter\n١. arabic"_qs,
         u"p <3.14 is pi\n1.\nA) letter>\nnumbered <١. arabic>"_qs},
        {u"1.5) odd"_qs, u"p <1.5) odd>"_qs},
    };
    for (const MarkdownCase& c : cases)
        EXPECT_EQ(describeBlocks(ReadingMarkdown::parseBlocks(c.input)), c.expected.toStdString())
            << "input: " << c.input.toStdString();
}

TEST(ReadingMarkdown, NumberedItemsKeepTheWrittenNumber) {
    using Parts = ReadingMarkdown::NumberedParts;
    EXPECT_EQ(ReadingMarkdown::numberedDisplayParts(u"7. seven"_qs),
              (Parts{u"7."_qs, u"seven"_qs}));
    EXPECT_EQ(ReadingMarkdown::numberedDisplayParts(u"  12)   twelve "_qs),
              (Parts{u"12)"_qs, u"twelve"_qs}));
    // Without a number the first part is empty and the whole text is the second.
    EXPECT_EQ(ReadingMarkdown::numberedDisplayParts(u"no number"_qs), (Parts{{}, u"no number"_qs}));
}

TEST(ReadingMarkdown, BareAddressesBecomeLinks) {
    expectRewrites(
        ReadingMarkdown::linkifyBareURLs,
        {
            {u"See https://example.com/a?b=1."_qs,
             u"See [https://example.com/a?b=1](https://example.com/a?b=1)."_qs},
            {u"(https://a.dev/x) and <http://b.io>"_qs, u"(https://a.dev/x) and <http://b.io>"_qs},
            {u"[read https://a.dev here](https://a.dev)"_qs,
             u"[read https://a.dev here](https://a.dev)"_qs},
            {u"go to example.com/docs, or\twww.site.zz"_qs,
             u"go to [example.com/docs](https://example.com/docs), or\t[www.site.zz](https://www.site.zz)"_qs},
            {u"see /example.com or word/example.com"_qs,
             u"see /example.com or word/example.com"_qs},
            {u"use `https://x.dev/a` now"_qs, u"use `[https://x.dev/a](https://x.dev/a)` now"_qs},
            {u"tokenhttps://x.dev"_qs, u"token[https://x.dev](https://x.dev)"_qs},
            {u"e.g. 3.14 v1.2.3 notes.txt me@mail.com www. a..com"_qs,
             u"e.g. 3.14 v1.2.3 notes.txt me@mail.com www. a..com"_qs},
            {u"EXAMPLE.COM!"_qs, u"[EXAMPLE.COM](https://EXAMPLE.COM)!"_qs},
            {u"[a] https://z.io"_qs, u"[a] [https://z.io](https://z.io)"_qs},
        });
}

TEST(ReadingMarkdown, AbsolutePathsBecomeOpenLinks) {
    // A path must not start inside a word, as in "and/or", and needs either two segments or a file
    // name with an extension: /tmp stays plain while /notes.md is linked. Unlike bare URLs, paths
    // in backticks are left alone.
    expectRewrites(
        ReadingMarkdown::linkifyAbsolutePaths,
        {
            {u"Edited /src/app/main.cpp, then"_qs,
             u"Edited [/src/app/main.cpp](pelicarte-open://open/src/app/main.cpp), then"_qs},
            {u"open /My Docs/a b.txt"_qs, u"open /My Docs/a b.txt"_qs},
            {u"`/etc/hosts` and [see /etc/hosts](x)"_qs,
             u"`/etc/hosts` and [see /etc/hosts](x)"_qs},
            {u"and/or /usr/lib/"_qs, u"and/or [/usr/lib/](pelicarte-open://open/usr/lib/)"_qs},
            {u"/tmp / /a //net/x /.bashrc /notes.md"_qs,
             u"/tmp / /a //net/x /.bashrc [/notes.md](pelicarte-open://open/notes.md)"_qs},
        });
    // A raw # or ? would start the fragment or the query and cut the path short, so both are
    // percent-encoded, as are spaces and % itself. Slashes stay, and other characters are encoded
    // from their UTF-8 bytes: ü becomes %C3%BC.
    EXPECT_EQ(ReadingMarkdown::openURLString(u"/home/me/My File#1?.txt"_qs),
              u"pelicarte-open://open/home/me/My%20File%231%3F.txt"_qs);
    EXPECT_EQ(ReadingMarkdown::openURLString(u"/a/ü%/x:y@z!$&'()*+,;=~-_."_qs),
              u"pelicarte-open://open/a/%C3%BC%25/x:y@z!$&'()*+,;=~-_."_qs);
    EXPECT_TRUE(ReadingMarkdown::isLinkableAbsolutePath(u"/a/b"));
    EXPECT_TRUE(ReadingMarkdown::isLinkableAbsolutePath(u"/Makefile.v2"));
    // A dot with nothing after it is not an extension.
    EXPECT_FALSE(ReadingMarkdown::isLinkableAbsolutePath(u"/file."));
    EXPECT_FALSE(ReadingMarkdown::isLinkableAbsolutePath(u"/--/"));
}

TEST(ReadingMarkdown, UnderscoresInsideWordsAreEscaped) {
    // An underscore is escaped only with word characters of any script on both sides; an emoji is
    // none. Closed code spans stay untouched, also a double-backtick one holding a single
    // backtick, but an unclosed backtick protects nothing. In a link the label is escaped and the
    // destination is not, as a backslash there would change the address.
    expectRewrites(
        ReadingMarkdown::escapeIntraWordUnderscores,
        {
            {u"snake_case and two__under"_qs, u"snake\\_case and two\\_\\_under"_qs},
            {u"_lead trail_ __both__"_qs, u"_lead trail_ __both__"_qs},
            {u"`a_b` ``x ` y_z`` c_d"_qs, u"`a_b` ``x ` y_z`` c\\_d"_qs},
            {u"`open a_b"_qs, u"`open a\\_b"_qs},
            {u"[my_link](https://x.dev/a_b_c)"_qs, u"[my\\_link](https://x.dev/a_b_c)"_qs},
            {u"[nested [a_b](t_1)"_qs, u"[nested [a\\_b](t_1)"_qs},
            {u"ü_ß 名_前 a_😀"_qs, u"ü\\_ß 名\\_前 a_😀"_qs},
        });
}

TEST(ReadingMarkdown, InlineSpansAndLinksByCharacter) {
    const QString text = u"x ``a`b`` [t](u(v)w) [bad](open"_qs;
    const MarkdownCharacters characters = MarkdownCharacters(text);
    // The opening run covers 2 and 3. The single backtick at 5 has another length and is content,
    // so the pair at 7 and 8 closes the span, and the result is the position after it.
    EXPECT_EQ(ReadingMarkdown::inlineCodeSpanEnd(characters, 2), 9);
    // From inside a run, the opening run is what is left of it.
    EXPECT_EQ(ReadingMarkdown::inlineCodeSpanEnd(characters, 3), 6);
    EXPECT_EQ(ReadingMarkdown::inlineCodeSpanEnd(MarkdownCharacters(u"a ``"), 2), std::nullopt);
    EXPECT_EQ(ReadingMarkdown::inlineCodeSpanEnd(characters, 0), std::nullopt);
    // The values are label start and end, destination start and end, and the position after the
    // link. The parentheses at 15 and 17 balance, so the one at 19 closes it.
    EXPECT_EQ(ReadingMarkdown::inlineMarkdownLink(characters, 10),
              (InlineMarkdownLink{11, 12, 14, 19, 20}));
    EXPECT_EQ(ReadingMarkdown::inlineMarkdownLink(characters, 21), std::nullopt);

    struct LinkCase {
        QString text;
        std::optional<InlineMarkdownLink> link;
    };
    // The label may be empty but the destination may not. A line feed breaks either part unless a
    // backslash precedes it in the destination, and a title counts as part of the destination.
    const std::vector<LinkCase> cases = {
        {u"[](x)"_qs, InlineMarkdownLink{1, 1, 3, 4, 5}},
        {u"[a]()"_qs, std::nullopt},
        {u"[a]("_qs, std::nullopt},
        {u"[a] (x)"_qs, std::nullopt},
        {u"[a\n](x)"_qs, std::nullopt},
        {u"[a](x\ny)"_qs, std::nullopt},
        {u"[a](x\\)y)"_qs, InlineMarkdownLink{1, 2, 4, 8, 9}},
        {u"[a](x\\\ny)"_qs, InlineMarkdownLink{1, 2, 4, 8, 9}},
        {u"[a](x \"t\")"_qs, InlineMarkdownLink{1, 2, 4, 9, 10}},
        // A combining mark makes one character with the letter before it.
        {u"[e\u0301](x)"_qs, InlineMarkdownLink{1, 2, 4, 5, 6}},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(ReadingMarkdown::inlineMarkdownLink(MarkdownCharacters(c.text), 0), c.link)
            << c.text.toStdString();
}

namespace {

// The scans as plainly written: from the position to the end, every time.
std::optional<qsizetype> plainCodeSpanEnd(const MarkdownCharacters& c, qsizetype from) {
    if (from >= c.size() || c[from] != u"`")
        return std::nullopt;
    qsizetype open = from;
    while (open < c.size() && c[open] == u"`")
        ++open;
    // The backticks reach the end of the text, so nothing can close them.
    if (open == c.size())
        return std::nullopt;
    for (qsizetype at = open; at < c.size();) {
        if (c[at] != u"`") {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < c.size() && c[end] == u"`")
            ++end;
        // Only a run of exactly the opening length closes the span.
        if (end - at == open - from)
            return end;
        // Skips the whole run, so the tail of a longer one is never mistaken for a closing run.
        at = end;
    }
    return std::nullopt;
}

std::optional<InlineMarkdownLink> plainLink(const MarkdownCharacters& c, qsizetype from) {
    if (from >= c.size() || c[from] != u"[")
        return std::nullopt;
    // The label ends at the first closing bracket; a second opening bracket is not counted.
    qsizetype close = from + 1;
    while (close < c.size() && c[close] != u"]") {
        if (c.isLineFeed(close))
            return std::nullopt;
        ++close;
    }
    // After the closing bracket there must be room for the opening parenthesis and at least one
    // more character.
    if (close + 2 >= c.size() || c[close + 1] != u"(")
        return std::nullopt;
    int depth = 1;
    for (qsizetype at = close + 2; at < c.size(); ++at) {
        // Steps over the character after the backslash, so an escaped parenthesis does not change
        // the depth and an escaped line feed does not end the scan.
        if (c[at] == u"\\") {
            ++at;
        } else if (c.isLineFeed(at)) {
            return std::nullopt;
        } else if (c[at] == u"(") {
            ++depth;
        } else if (c[at] == u")" && --depth == 0) {
            // The outer parenthesis closes at once, so the destination is empty and this is no
            // link.
            if (at == close + 2)
                return std::nullopt;
            return InlineMarkdownLink{from + 1, close, close + 2, at, at + 1};
        }
    }
    return std::nullopt;
}

} // namespace

// The scanner keeps what earlier questions found; asked at every position of random texts it
// answers as the plain scans do.
TEST(ReadingMarkdown, ScannerAnswersAsThePlainScans) {
    // Nearly all delimiters, so that short texts often form spans and links, plus a combining mark
    // that joins onto whatever precedes it.
    const QString alphabet = u"[]()\\\n`a \u0301\u2014"_qs;
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    quint32 seed = 7;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = 1 + round % 24;
        for (int i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps by definition. The letter is then picked from the upper
            // half, because the low bits of such a generator repeat quickly.
            seed = seed * 1664525u + 1013904223u;
            text += alphabet[int((seed >> 16) % alphabet.size())];
        }
        const MarkdownCharacters characters(text);
        // One scanner serves all positions of a text, with both questions taking turns, so
        // findings kept from one answer are put to use in the next.
        InlineMarkdownScanner scanner(characters);
        for (qsizetype at = 0; at < characters.size(); ++at) {
            ASSERT_EQ(scanner.codeSpanEnd(at), plainCodeSpanEnd(characters, at))
                << text.toStdString() << " at " << at;
            ASSERT_EQ(scanner.link(at), plainLink(characters, at))
                << text.toStdString() << " at " << at;
        }
    }
}

TEST(ReadingMarkdown, CharactersKeepMarksWithTheirBase) {
    // Eight characters: the b takes its mark along, the carriage return and line feed form one,
    // and the emoji is one despite its two units.
    const QString text = u"ab\u0301\u2014x\r\ny\U0001F600z"_qs;
    const MarkdownCharacters characters(text);
    QStringList seen;
    for (qsizetype at = 0; at < characters.size(); ++at)
        seen << characters[at].toString();
    EXPECT_EQ(seen, (QStringList{u"a"_qs, u"b\u0301"_qs, u"\u2014"_qs, u"x"_qs, u"\r\n"_qs, u"y"_qs,
                                 u"\U0001F600"_qs, u"z"_qs}));
    EXPECT_TRUE(characters.isLineFeed(4));
    EXPECT_TRUE(characters.is(3, u'x'));
    // The whole character is compared, so b with a mark is not b and a carriage return with a line
    // feed is not a line feed, although isLineFeed accepts it.
    EXPECT_FALSE(characters.is(1, u'b'));
    EXPECT_FALSE(characters.is(4, u'\n'));
    // A character of several units reads as 0, except the carriage return with line feed, which
    // reads as a plain line feed.
    const std::u16string units = {u'a', 0, u'\u2014', u'x', u'\n', u'y', 0, u'z'};
    for (qsizetype at = 0; at < characters.size(); ++at)
        EXPECT_EQ(characters.unitAt(at), units[size_t(at)]) << "at " << at;
    // The end is exclusive: characters 1, 2 and 3 are covered.
    EXPECT_EQ(characters.span(1, 4), u"b\u0301\u2014x");
    EXPECT_EQ(characters.span(0, characters.size()), text);
    // Backwards after a walk forwards.
    EXPECT_EQ(characters[0], u"a");
}
