/*
 * Checks how a TerminalView turns engine state into scroll positions, sizes, colours and row
 * segments, without comparing painted pixels. The tests feed text or escape sequences, then read
 * the view's results or what the recording delegate was told. Sizing tests use a pinned font, so
 * their pixel figures rest on a known cell of 8 by 16. The row tests call buildAttributedString
 * directly on a buffer line, which yields text segments apart from custom-drawn glyphs.
 */
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/TerminalView.h"

#include "RecordingViewDelegate.h"
#include "ViewFixture.h"

#include <QProxyStyle>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <string>

namespace kestrix {
namespace {

using testing::RecordingViewDelegate;

// Every line ends in CR LF, so the cursor finishes on a fresh row below the text: 40 lines occupy
// 41 rows. A count of 0 gives no text.
std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

TEST(TerminalViewScrollingTest, PositionAtBottomAndOnTheAlternateScreen) {
    TerminalView view;
    // An empty sink swallows the engine's log output.
    view.getTerminal().logSink = [](std::string_view) {};
    RecordingViewDelegate host;
    view.setTerminalDelegate(&host);
    EXPECT_FALSE(view.canScroll());
    EXPECT_EQ(view.scrollPosition(), 0);
    view.feed(lines(40));
    EXPECT_TRUE(view.canScroll());
    EXPECT_EQ(view.scrollPosition(), 1);
    view.scroll(0.5);
    // 25 is the number of visible rows. After 40 lines the buffer has 41 rows, so the furthest
    // scroll is 16 and a position of 0.5 lands on row 8.
    const int maxScroll = view.getTerminal().buffer().lines().count() - 25;
    EXPECT_EQ(view.getTerminal().buffer().yDisp(), maxScroll / 2);
    ASSERT_FALSE(host.positions.empty());
    // Dropping the earlier notifications makes any new one visible: a scroll that doesn't move
    // must stay silent.
    host.positions.clear();
    view.scrollTo(view.getTerminal().buffer().yDisp(), true);
    EXPECT_TRUE(host.positions.empty()) << "scrolling to the same row tells nobody";
    // Positions above 1 are clamped to the bottom row.
    view.scroll(2);
    EXPECT_EQ(view.getTerminal().buffer().yDisp(), maxScroll);
    // The alternate screen has no scrollback, so position and thumb size are both 0, and Page Up
    // goes to the application as a key instead of moving the display.
    view.feed(std::string_view("\x1b[?1049h"));
    EXPECT_EQ(view.scrollPosition(), 0);
    EXPECT_EQ(view.scrollThumbsize(), 0);
    EXPECT_FALSE(view.canScroll());
    host.events.clear();
    view.pageUp();
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].segments[0].bytes, (std::vector<uint8_t>{0x1b, '[', '5', '~'}));
    // Changing the scrollback still notifies the delegate while the alternate screen is shown,
    // with position 0.
    view.changeScrollback(100);
    EXPECT_EQ(host.positions.back(), 0);
}

TEST(TerminalViewScrollingTest, KnobNeverSmallerThanAHundredth) {
    TerminalView view;
    view.getTerminal().logSink = [](std::string_view) {};
    // The limit is raised before feeding so that the rows are kept. 25 visible rows out of about
    // 4000 would be a thumb of roughly 0.006, which the lower bound lifts to 0.01.
    view.changeScrollback(5000);
    view.feed(lines(4000));
    EXPECT_DOUBLE_EQ(view.scrollThumbsize(), 0.01);
}

TEST(TerminalViewScrollingTest, TypingBringsTheCursorBackOnlyAtTheBottom) {
    TerminalView view;
    view.getTerminal().logSink = [](std::string_view) {};
    view.feed(lines(100));
    const int bottom = view.getTerminal().buffer().yBase();
    // Moves the display away from the bottom, as a reader would. Sending input must then leave row
    // 10 in place.
    view.scrollTo(10, false);
    view.send(std::string_view("x"));
    EXPECT_EQ(view.getTerminal().buffer().yDisp(), 10) << "a reader scrolled back stays put";
    // Without scrollback the display follows the cursor.
    view.changeScrollback(std::nullopt);
    view.getTerminal().buffer().setYDisp(0);
    view.send(std::string_view("x"));
    EXPECT_EQ(view.getTerminal().buffer().yDisp(), view.getTerminal().buffer().yBase());
    Q_UNUSED(bottom);
}

// Pins the scroll bar width to 15 pixels, so that the expected frame sizes don't vary with the
// platform style. All other metrics pass through to the proxied style.
class FixedScrollerStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        return metric == PM_ScrollBarExtent ? 15 : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

TEST(TerminalViewSizingTest, OptimalSizeAddsTheScroller) {
    TerminalView view(testing::pinnedFont());
    FixedScrollerStyle style;
    view.setStyle(&style);
    // The figures below depend on this cell size: 80 * 8 = 640, plus 15 for the scroller gives
    // 655, and 25 * 16 = 400. With the scroller hidden its width is left out.
    ASSERT_EQ(view.cellDimension().width, 8);
    ASSERT_EQ(view.cellDimension().height, 16);
    view.resize(80, 25);
    EXPECT_EQ(view.getOptimalFrameSize(), QRect(0, 0, 655, 400));
    view.scroller().hide();
    EXPECT_EQ(view.getOptimalFrameSize(), QRect(0, 0, 640, 400));
    // setStyle takes no ownership, and the style is destroyed before the view because it was
    // declared later. Detaching it here keeps the view from using a dead style in its destructor.
    view.setStyle(nullptr);
}

TEST(TerminalViewSizingTest, SizeChangesResizeTheEngineOnce) {
    TerminalView view(testing::pinnedFont());
    RecordingViewDelegate host;
    view.setTerminalDelegate(&host);
    const int scroller = view.scrollerWidth();
    // The scroller's width is taken off before dividing by the cell: 240 / 8 = 30 columns and 160
    // / 16 = 10 rows.
    EXPECT_TRUE(view.processSizeChange(QSize(8 * 30 + scroller, 16 * 10)));
    EXPECT_EQ(view.getTerminal().cols(), 30);
    EXPECT_EQ(view.getTerminal().rows(), 10);
    // Three and five spare pixels don't fill another cell, so the grid stays the same and the call
    // returns false. An empty size is ignored as well, which leaves one notification in total.
    EXPECT_FALSE(view.processSizeChange(QSize(8 * 30 + scroller + 3, 16 * 10 + 5)));
    EXPECT_FALSE(view.processSizeChange(QSize(0, 0)));
    ASSERT_EQ(host.sizes.size(), 1u);
    EXPECT_EQ(host.sizes[0], (std::pair{30, 10}));
}

TEST(TerminalViewSizingTest, PixelReportsUseTheCellSize) {
    TerminalView view(testing::pinnedFont());
    RecordingViewDelegate host;
    view.setTerminalDelegate(&host);
    view.resize(80, 24);
    const double ratio = view.devicePixelRatioF();
    // The first request asks for the cell size and the second for the text area. Both replies give
    // height before width, in device pixels.
    view.feed(std::string_view("\x1b[16t\x1b[14t"));
    ASSERT_EQ(host.events.size(), 2u);
    const auto text = [](const TerminalOutboundEvent& e) {
        return std::string(e.segments[0].bytes.begin(), e.segments[0].bytes.end());
    };
    EXPECT_EQ(text(host.events[0]), "\x1b[6;" + std::to_string(int(16 * ratio)) + ";" +
                                        std::to_string(int(8 * ratio)) + "t");
    // The fraction is cut after multiplying by the rows or columns, not per cell: at a ratio of
    // 1.1 the height is 422, where 24 truncated cells would give 408.
    EXPECT_EQ(text(host.events[1]), "\x1b[4;" + std::to_string(int(16 * ratio * 24)) + ";" +
                                        std::to_string(int(8 * ratio * 80)) + "t");
}

TEST(TerminalViewColourTest, PaletteMappingFollowsTheBrightRule) {
    TerminalView view;
    const auto& palette = view.getTerminal().ansiColors();
    struct Case {
        int code;
        bool bold;
        bool bright;
        int entry;
    };
    // Bold with the bright rule lifts 1 to 9, but 7 stays 7. With the rule off, 12 drops to 4.
    // Codes past the first sixteen, such as 100, are left alone, and 12 isn't raised a second
    // time.
    for (const Case c :
         {Case{1, true, true, 9}, Case{7, true, true, 7}, Case{1, false, true, 1},
          Case{12, false, false, 4}, Case{100, true, false, 100}, Case{12, true, true, 12}}) {
        const QColor mapped = view.mapColor(Attribute::Color::ansi256(static_cast<uint8_t>(c.code)),
                                            true, c.bold, c.bright);
        const Color& want = palette[static_cast<size_t>(c.entry)];
        EXPECT_EQ(mapped.rgba64(), QColor::fromRgba64(want.red, want.green, want.blue).rgba64())
            << c.code;
    }
}

TEST(TerminalViewColourTest, AttributesAreCachedAndCarryTheirDecorations) {
    TerminalView view;
    Attribute inverse;
    inverse.style.insert(CharacterStyle::inverse);
    const auto inverted = view.getAttributes(inverse, false);
    // Text in the inverse of the default foreground, on the inverse of the default background.
    EXPECT_NEAR(inverted->foregroundColor->rgba64().red(), 0xFFFF - 0x8A3D, 1);
    EXPECT_EQ(inverted->backgroundColor->rgb(), QColor(255, 255, 255).rgb());
    // Read after the first lookup, so an equal count later shows that the second one was served
    // from the cache.
    const size_t misses = view.attributeCacheMisses();
    EXPECT_EQ(view.getAttributes(inverse, false), inverted);
    EXPECT_EQ(view.attributeCacheMisses(), misses);
    EXPECT_GE(view.attributeCacheHits(), 1u);

    Attribute doubled;
    doubled.style.insert(CharacterStyle::underline);
    doubled.underlineStyle = UnderlineStyle::double_;
    const auto plain = view.getAttributes(doubled, false);
    EXPECT_EQ(plain->underlineStyle, 9);
    EXPECT_EQ(plain->kestrixUnderlineStyle, 2);
    // The same attribute is looked up as a link. The result differs from the plain one, so the
    // link flag has to be part of what the cache tells apart.
    const auto linked = view.getAttributes(doubled, true);
    EXPECT_EQ(linked->underlineStyle, 1);
    EXPECT_EQ(linked->kestrixUnderlineStyle, 5);
    EXPECT_EQ(linked->underlineColor, linked->foregroundColor);

    // Eight colours are no palette, but the caches still go.
    view.installColors(std::vector<Color>(8, Color{1, 2, 3}));
    EXPECT_NE(view.getAttributes(inverse, false), inverted);
}

TEST(TerminalViewRowTest, SegmentsFollowWidthsSelectionAndCustomGlyphs) {
    TerminalView view;
    view.getTerminal().logSink = [](std::string_view) {};
    view.preserveSelectionDuringStreaming = true;
    // The literal is split after the wide character because "c" and "d" are hex digits and would
    // extend the last escape. The cells are a and b at 0 and 1, the wide character at 2 and 3, c
    // and d at 4 and 5, the block at 6 and the line at 7.
    view.feed(std::string_view("ab\xe4\xb8\xad"
                               "cd\u2588\u2500"));
    const BufferLine& line = *view.getTerminal().buffer().lines()[0];
    const ViewLineInfo info = view.buildAttributedString(0, line, 80);
    // A change of cell width starts a new segment: two narrow cells, the wide character, then the
    // rest from column 4.
    ASSERT_EQ(info.segments.size(), 3u);
    EXPECT_EQ(info.segments[0].columnWidth, 1);
    EXPECT_EQ(info.segments[1].column, 2);
    EXPECT_EQ(info.segments[1].columnWidth, 2);
    EXPECT_EQ(info.segments[2].column, 4);
    ASSERT_EQ(info.blockElements.size(), 1u);
    EXPECT_EQ(info.blockElements[0].column, 6);
    ASSERT_EQ(info.boxDrawings.size(), 1u);
    EXPECT_EQ(info.boxDrawings[0].column, 7);
    // Stand-in spaces keep the columns: 80 cells, 78 narrow ones after the wide one.
    size_t narrow = 0;
    for (const AttributedRun& run : info.segments[2].attributedString) {
        narrow += run.characterCount();
    }
    // 80 columns less 2 narrow and 2 for the wide character leave 76. The two custom glyphs still
    // count, since spaces hold their places in the text.
    EXPECT_EQ(narrow, 76u);

    view.setCustomBlockGlyphs(false);
    EXPECT_TRUE(view.buildAttributedString(0, line, 80).boxDrawings.empty());
    view.setCustomBlockGlyphs(true);

    // The end column is exclusive, so columns 5 and 6 are selected, giving the two cells counted
    // below. Column 6 is the block glyph, whose space carries the selection background too.
    view.selection().setSelection({5, 0}, {7, 0});
    const ViewLineInfo selected = view.buildAttributedString(0, line, 80);
    int withSelection = 0;
    for (const AttributedRun& run : selected.segments[2].attributedString) {
        withSelection += run.attributes->selectionBackgroundColor ? int(run.characterCount()) : 0;
    }
    EXPECT_EQ(withSelection, 2);
    EXPECT_TRUE(view.buildAttributedString(0, line, 0).segments.empty());
}

TEST(TerminalViewRowTest, LinkedCellsShowAsOneHighlightedRunInTheAlwaysMode) {
    TerminalView view;
    view.getTerminal().logSink = [](std::string_view) {};
    view.setLinkHighlightMode(LinkHighlightMode::always);
    // Two links to different targets side by side, between plain letters.
    view.feed(std::string_view("ab\x1b]8;;https://example.com/a\x1b\\cd\x1b]8;;\x1b\\"
                               "\x1b]8;;https://example.com/b\x1b\\ef\x1b]8;;\x1b\\gh"));
    const BufferLine& line = *view.getTerminal().buffer().lines()[0];
    // Exactly 8 columns are asked for, so no blank tail adds a fourth run. Both links get the same
    // look, which lets their cells merge into one run although the targets differ.
    const ViewLineInfo info = view.buildAttributedString(0, line, 8);
    ASSERT_EQ(info.segments.size(), 1u);
    const auto& runs = info.segments[0].attributedString;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, QStringLiteral("cdef"));
    EXPECT_TRUE(runs[1].attributes->underlineStyle);
    EXPECT_FALSE(runs[0].attributes->underlineStyle);
    EXPECT_FALSE(runs[2].attributes->underlineStyle);
}

// Characters are counted per cell, not per UTF-16 unit: the combining cluster and the letter above
// the basic plane take two units each but one cell. Indexing by unit would shift every later
// character in the run. The ten columns divide into 4 default cells, 2 red ones and 4 blanks.
TEST(TerminalViewRowTest, RunsKeepOneCharacterPerCellAcrossClustersAndSurrogates) {
    TerminalView view;
    view.getTerminal().logSink = [](std::string_view) {};
    // Plain letters, a combining cluster, a narrow letter above the basic plane, and a run that
    // starts with such a letter.
    view.feed(std::string_view("ae\u0301\U0001D400b\x1b[31m\U0001D400y\x1b[0m"));
    const BufferLine& line = *view.getTerminal().buffer().lines()[0];
    const ViewLineInfo info = view.buildAttributedString(0, line, 10);
    ASSERT_EQ(info.segments.size(), 1u);
    const auto& runs = info.segments[0].attributedString;
    ASSERT_EQ(runs.size(), 3u);
    const std::vector<std::vector<QString>> expected{
        {"a", QString::fromUtf8("e\u0301"), QString::fromUtf8("\U0001D400"), "b"},
        {QString::fromUtf8("\U0001D400"), "y"},
        {" ", " ", " ", " "}};
    for (size_t r = 0; r < runs.size(); ++r) {
        ASSERT_EQ(runs[r].characterCount(), expected[r].size()) << r;
        for (size_t i = 0; i < expected[r].size(); ++i) {
            EXPECT_EQ(runs[r].character(i), expected[r][i]) << r << ":" << i;
        }
    }
    EXPECT_EQ(runs[1].attributes->foregroundColor,
              view.mapColor(Attribute::Color::ansi256(1), true, false, true));
}

TEST(TerminalViewRowTest, SelectedColumnsAcrossRows) {
    TerminalView view;
    view.getTerminal().logSink = [](std::string_view) {};
    view.feed(lines(5));
    // The first row runs from column 70 to the edge, the middle row is full, and the last stops
    // before column 3. A narrower width of 75 clips the first row.
    view.selection().setSelection({70, 1}, {3, 3});
    EXPECT_EQ(view.selectedColumnsRange(0, 80), std::nullopt);
    EXPECT_EQ(view.selectedColumnsRange(1, 80), (std::pair{70, 80}));
    EXPECT_EQ(view.selectedColumnsRange(2, 80), (std::pair{0, 80}));
    EXPECT_EQ(view.selectedColumnsRange(3, 80), (std::pair{0, 3}));
    EXPECT_EQ(view.selectedColumnsRange(1, 75), (std::pair{70, 75}));
    // An end on the last column, 79, is widened to 80; otherwise an exclusive end could never
    // cover that cell.
    view.selection().setSelection({5, 2}, {79, 2});
    EXPECT_EQ(view.selectedColumnsRange(2, 80), (std::pair{5, 80})) << "the last column counts";
    // A selection made backwards is put in order first, so 9 to 4 becomes 4 to 9.
    view.selection().setSelection({9, 2}, {4, 2});
    EXPECT_EQ(view.selectedColumnsRange(2, 80), (std::pair{4, 9}));
}

} // namespace
} // namespace kestrix
