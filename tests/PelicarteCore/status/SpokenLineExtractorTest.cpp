/*
 * Feeds byte streams through the extractor and checks the three things that come out: display
 * bytes with the tags taken away, the spoken sentences and the on/off controls. The extractor
 * keeps its place between calls to process, so a tag may be split over chunks, and flushPending
 * hands back what is still held. A helper replays a stream at a chosen chunk size, and the later
 * tests look at the held state and at the length limits.
 */
#include "PelicarteCore/status/SpokenLineExtractor.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using Control = SpokenLineExtractor::Control;
using Output = SpokenLineExtractor::Output;

namespace {

// Feeds the stream in chunks of the given size and gathers everything that came out.
Output feed(const QByteArray& stream, qsizetype chunkSize) {
    SpokenLineExtractor extractor;
    Output total;
    for (qsizetype i = 0; i < stream.size(); i += chunkSize) {
        const Output out = extractor.process(stream.mid(i, chunkSize));
        total.display += out.display;
        total.spoken += out.spoken;
        total.controls += out.controls;
    }
    // Bytes still held at the end of the stream come out as display text, so a tag left open would
    // show up in the comparison.
    total.display += extractor.flushPending();
    return total;
}

} // namespace

TEST(SpokenLineExtractor, SameResultWholeOrByteByByte) {
    const QByteArray x = "\x1b";
    struct Case {
        QByteArray stream;
        Output expected;
    };
    const Case cases[] = {
        {"before <<x-speak>>The build is green.<</x-speak>> after",
         {"before  after", {QStringLiteral("The build is green.")}, {}}},
        {"<<x-speak speech=on/>>\r\nok <<x-speak speech=off/>>",
         {"\r\nok ", {}, {Control::speechOn, Control::speechOff}}},
        {"<<x-speak mode=loud>>text", {"text", {}, {}}},
        {"<<x-speak>>  Two\r\n  " + x + "[32mlines" + x + "[0m " + x + "]0;t" + x +
             "\\here\n<</x-speak>>",
         {"", {QStringLiteral("Two lines here")}, {}}},
        // A single ">" makes the rest up to ">>" attributes of a control tag.
        {"<<x-speak> \n\t<</x-speak>>", {"", {}, {}}},
        {"<<x-speak>> \n\t<</x-speak>>", {"", {}, {}}},
        {"a < b <<< <<<x-speak>>hi<</x-speak>>", {"a < b <<< <", {QStringLiteral("hi")}, {}}},
        {"<</x-speak>> stays", {"<</x-speak>> stays", {}, {}}},
        {"caf\xc3\xa9 <<x-speak>>\xff ok<</x-speak>>",
         {"caf\xc3\xa9 ", {QStringLiteral("\uFFFD ok")}, {}}},
    };
    for (const Case& c : cases) {
        // A chunk one byte longer than the stream gives a single call. Size 1 splits tags, escapes
        // and even the two-byte é, and size 5 cuts the tags at other places; the result must not
        // change.
        EXPECT_EQ(feed(c.stream, c.stream.size() + 1), c.expected) << c.stream.toStdString();
        EXPECT_EQ(feed(c.stream, 1), c.expected) << "byte by byte: " << c.stream.toStdString();
        EXPECT_EQ(feed(c.stream, 5), c.expected) << "by fives: " << c.stream.toStdString();
    }
}

TEST(SpokenLineExtractor, HeldBytesAcrossChunks) {
    SpokenLineExtractor extractor;
    EXPECT_EQ(extractor.process("text <<x-sp").display, QByteArray("text "));
    // The six bytes of "<<x-sp" are withheld from the display and the match count carries over, so
    // "eak>>" completes the tag.
    EXPECT_EQ(extractor.prefixMatch, 6);
    EXPECT_EQ(extractor.process("eak>>").display, QByteArray());
    EXPECT_EQ(extractor.mode, SpokenLineExtractor::Mode::content);

    SpokenLineExtractor other;
    other.process("<<x-sp");
    // The "i" breaks the match, so the withheld bytes must come back ahead of the new ones.
    EXPECT_EQ(other.process("ice").display, QByteArray("<<x-spice"));

    SpokenLineExtractor pending;
    pending.process("<<x-speak>>half a sent");
    EXPECT_EQ(pending.flushPending(), QByteArray("<<x-speak>>half a sent"));
    EXPECT_EQ(pending.mode, SpokenLineExtractor::Mode::text);
    // A lone "<" is withheld even in text mode, because it may begin a tag.
    EXPECT_EQ(pending.process("<").display, QByteArray());
    EXPECT_EQ(pending.flushPending(), QByteArray("<"));
}

TEST(SpokenLineExtractor, OverlongTagsAreShownWhole) {
    // There is room for 96 attribute bytes. The 97th makes the extractor give up the tag and show
    // all it held, opener included.
    const QByteArray attributes(97, 'a');
    SpokenLineExtractor tag;
    const Output outTag = tag.process("<<x-speak" + attributes + ">>");
    EXPECT_EQ(outTag.display, "<<x-speak" + attributes + ">>");
    EXPECT_EQ(tag.mode, SpokenLineExtractor::Mode::text);

    // The first ">" of the end counts towards the 97 bytes: 95 attribute bytes fit, 96 do not.
    const QByteArray fits(95, 'a');
    EXPECT_EQ(SpokenLineExtractor().process("<<x-speak" + fits + ">>").display, QByteArray());
    const QByteArray tooMany(96, 'a');
    EXPECT_EQ(SpokenLineExtractor().process("<<x-speak" + tooMany + ">>").display,
              "<<x-speak" + tooMany + ">>");

    // Content without a closing tag is bounded too: at 4097 bytes the opener and the content
    // return to the display.
    const QByteArray content(4097, 'c');
    SpokenLineExtractor body;
    EXPECT_EQ(body.process("<<x-speak>>" + content).display, "<<x-speak>>" + content);
    EXPECT_EQ(body.mode, SpokenLineExtractor::Mode::text);
}
