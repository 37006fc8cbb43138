/*
 * Checks how message text becomes styled inline text: which characters are shown, which formats
 * and links cover them, and how results are cached. Most tests call the renderer directly and
 * inspect its text, format ranges and links, using small lookup helpers. The last two go through
 * the message widget class, one to show that an image span opens no network connection, the other
 * to pin down cache reuse and eviction.
 */
#include "PelicarteKit/reading/views/InlineText.h"
#include "PelicarteKit/reading/views/MarkdownMessage.h"

#include "PelicarteCore/reading/ReadingMarkdown.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The formats that cover one character of a rendered text.
QList<QTextCharFormat> formatsAt(const InlineText& text, int position) {
    QList<QTextCharFormat> found;
    // Ranges are half-open: start 2 with length 4 covers positions 2 to 5. Ranges may overlap, so
    // one position can yield several formats.
    for (const QTextLayout::FormatRange& range : text.formats)
        if (position >= range.start && position < range.start + range.length)
            found.append(range.format);
    return found;
}

// Tests only the first character of the first occurrence of the piece. A piece that is absent also
// gives false, so a negative expectation says nothing about whether the text was shown.
bool hasFormat(const InlineText& text, const QString& piece,
               const std::function<bool(const QTextCharFormat&)>& test) {
    const int at = int(text.text.indexOf(piece));
    if (at < 0)
        return false;
    for (const QTextCharFormat& format : formatsAt(text, at))
        if (test(format))
            return true;
    return false;
}

bool isItalic(const QTextCharFormat& format) { return format.fontItalic(); }
// Code is recognised by its fixed-pitch flag, not by a font family name.
bool isCode(const QTextCharFormat& format) { return format.fontFixedPitch(); }
bool isLink(const QTextCharFormat& format) { return format.isAnchor(); }

struct ShownAs {
    QString source;
    QString shown;
};

TEST(InlineTextGuiTest, ShowsWhatIsTypedWhereCommonMarkWouldReadBlocksOrHtml) {
    // Block markers, HTML tags and leading blanks must come through unchanged. The exceptions are
    // entities, where known ones are decoded and &bogus; stays as typed, and images, which shrink
    // to their alternative text.
    const QList<ShownAs> cases{
        {QStringLiteral("call snake_case_name now"), QStringLiteral("call snake_case_name now")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
        {QStringLiteral("  # not a heading"), QStringLiteral("  # not a heading")},
        {QStringLiteral("Title\n==="), QStringLiteral("Title\n===")},
        {QStringLiteral("Title\n---"), QStringLiteral("Title\n---")},
        {QStringLiteral("> quoted"), QStringLiteral("> quoted")},
        {QStringLiteral("- item"), QStringLiteral("- item")},
        {QStringLiteral("3. third"), QStringLiteral("3. third")},
        {QStringLiteral("```\ncode"), QStringLiteral("```\ncode")},
        {QStringLiteral("***"), QStringLiteral("***")},
        {QStringLiteral("first line\nsecond line"), QStringLiteral("first line\nsecond line")},
        {QStringLiteral("Fish &amp; chips &#38; &#x26; &bogus;"),
         QStringLiteral("Fish & chips & & &bogus;")},
        {QStringLiteral("![a cat](http://127.0.0.1:1/cat.png)"), QStringLiteral("a cat")},
        {QStringLiteral("    four blanks"), QStringLiteral("    four blanks")},
    };
    for (const ShownAs& each : cases)
        EXPECT_EQ(InlineText::render(each.source, true).text, each.shown) << each.source.toStdString();
}

TEST(InlineTextGuiTest, StylesEmphasisCodeAndLinks) {
    const InlineText emphasis = InlineText::render(QStringLiteral("a _word_ and snake_case"), true);
    EXPECT_TRUE(hasFormat(emphasis, QStringLiteral("word"), isItalic));
    // The first match for this piece lies inside snake_case, whose underscore sits within a word
    // and so must not start emphasis.
    EXPECT_FALSE(hasFormat(emphasis, QStringLiteral("case"), isItalic));

    const InlineText path = InlineText::render(QStringLiteral("open `/srv/app/main.c` now"), true);
    ASSERT_EQ(path.links.size(), 1);
    EXPECT_EQ(path.links[0].destination.scheme(), ReadingMarkdown::openScheme.toString());
    // The backticks are gone from the rendered text, so the first slash is at position 5, right
    // after "open ". Exactly one format is expected there, which means link underline and code
    // styling share a single range.
    const QList<QTextCharFormat> codeFormats = formatsAt(path, int(path.text.indexOf('/')));
    ASSERT_EQ(codeFormats.size(), 1);
    EXPECT_TRUE(codeFormats[0].fontUnderline());
    EXPECT_TRUE(codeFormats[0].fontFixedPitch());
    EXPECT_EQ(codeFormats[0].fontPointSize(), 13);
    EXPECT_EQ(codeFormats[0].foreground().color(), QColor::fromRgbF(0.78f, 0.12f, 0.35f));

    // A leading slash alone does not make code a link: both of these keep their code format and
    // produce no link.
    for (const QString& plainCode : {QStringLiteral("`//x`"), QStringLiteral("`/x`")}) {
        const InlineText code = InlineText::render(plainCode, true);
        EXPECT_TRUE(code.links.isEmpty()) << plainCode.toStdString();
        EXPECT_TRUE(hasFormat(code, QStringLiteral("x"), isCode));
    }

    const InlineText bare =
        InlineText::render(QStringLiteral("see https://example.org/a and example.com"), true);
    // The second address has no scheme and must still be recognised as a link.
    ASSERT_EQ(bare.links.size(), 2);
    EXPECT_EQ(bare.links[0].destination, QUrl(QStringLiteral("https://example.org/a")));

    // A path outside backticks becomes a link too, but without the code font.
    const InlineText outside = InlineText::render(QStringLiteral("edit /srv/app/main.c"), true);
    ASSERT_EQ(outside.links.size(), 1);
    EXPECT_TRUE(hasFormat(outside, QStringLiteral("/srv"), isLink));
    EXPECT_FALSE(hasFormat(outside, QStringLiteral("/srv"), isCode));

    const InlineText struck = InlineText::render(QStringLiteral("~~gone~~"), true);
    EXPECT_TRUE(hasFormat(struck, QStringLiteral("gone"),
                          [](const QTextCharFormat& format) { return format.fontStrikeOut(); }));
}

TEST(InlineTextGuiTest, DarkCodeDiffersOnlyInColour) {
    const InlineText light = InlineText::render(QStringLiteral("`x`"), true);
    const InlineText dark = InlineText::render(QStringLiteral("`x`"), false);
    EXPECT_EQ(light.text, dark.text);
    // Stops the test before the index below if the dark rendering yields no format.
    ASSERT_EQ(dark.formats.size(), 1);
    EXPECT_EQ(dark.formats[0].format.foreground().color(), QColor::fromRgbF(1.0f, 0.5f, 0.62f));
}

TEST(InlineTextGuiTest, DeeplyNestedBracketsRenderAsText) {
    // Unmatched by any link target, all 200001 characters must survive as plain text. The depth
    // also exercises parsing that would use one stack frame per bracket.
    const QString hostile = QString(100000, QLatin1Char('[')) + QStringLiteral("x") +
                            QString(100000, QLatin1Char(']'));
    EXPECT_EQ(InlineText::render(hostile, true).text.size(), hostile.size());
}

TEST(InlineTextGuiTest, AnImageSpanLoadsNothing) {
    QTcpServer fake;
    // No port is given, so the system picks a free one, which is then written into the image
    // address below.
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&fake, &QTcpServer::newConnection, [&] { ++requests; });
    const QString text = QStringLiteral("look ![diagram](http://127.0.0.1:%1/d.png)")
                             .arg(fake.serverPort());
    MarkdownMessage message(text, true, 15, 4, {});
    message.resize(600, 200);
    message.show();
    // The wait runs the event loop, which both the widget and the listening server need to do any
    // work. Without it the count would be zero even if a connection had been attempted.
    QTest::qWait(300);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(MarkdownMessage::inlineText(text, true)->text, QStringLiteral("look diagram"));
}

TEST(InlineTextGuiTest, CachesParseOncePerTextAndRenderOncePerAppearance) {
    const QString text = QStringLiteral("cached *text* for two sessions");
    const MarkdownMessage::Blocks first = MarkdownMessage::parsedBlocks(text);
    // Results compare by identity, not content: the same text is parsed again at the end of this
    // test and must then compare unequal.
    EXPECT_EQ(MarkdownMessage::parsedBlocks(text), first);

    const MarkdownMessage::Inline light = MarkdownMessage::inlineText(text, true);
    EXPECT_EQ(MarkdownMessage::inlineText(text, true), light);
    // Appearance is part of the cache key, so light and dark renderings of one text are separate
    // entries.
    EXPECT_NE(MarkdownMessage::inlineText(text, false), light);

    const QString kept = QStringLiteral("kept by use");
    const MarkdownMessage::Blocks keptBlocks = MarkdownMessage::parsedBlocks(kept);
    for (int i = 0; i < MarkdownMessage::cacheCapacity; ++i) {
        MarkdownMessage::parsedBlocks(QStringLiteral("other text %1").arg(i));
        // This lookup renews the entry partway through. The loop adds as many new texts as the
        // cache holds, so without the renewal the kept entry would be pushed out; with it, only
        // the texts from 101 onwards are newer. The capacity must exceed 100 for this branch to
        // run.
        if (i == 100) {
            EXPECT_EQ(MarkdownMessage::parsedBlocks(kept), keptBlocks);
        }
    }
    EXPECT_EQ(MarkdownMessage::parsedBlocks(kept), keptBlocks);
    // This text was last used before the loop and never renewed, so it has been evicted and
    // parsing it gives a new result.
    EXPECT_NE(MarkdownMessage::parsedBlocks(text), first);
}

} // namespace
} // namespace pelicarte
