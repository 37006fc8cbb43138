/*
 * These tests build Markdown messages and read back what they produce: the text blocks found among
 * the child widgets, their fonts, selections and heights, and the pixels they paint. Most
 * structural checks go through one helper that shows a message 500 pixels wide in an active
 * window, so that focus and key presses reach it, and records the links it opens. The painting
 * tests render the same content a second way and compare the two images, or measure the contrast
 * inside a screenshot. The clipboard, the application palette and the learnt heights belong to the
 * whole process, so tests that touch them set or restore what they rely on.
 */
#include "PelicarteKit/reading/views/CodeBlockView.h"
#include "PelicarteKit/reading/views/MarkdownMessage.h"
#include "PelicarteKit/reading/views/MarkdownTableView.h"
#include "PelicarteKit/reading/views/MarkdownTextBlock.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ReadingFramedBlock.h"

#include "Kestrix/view/ColorConversions.h"

#include "support/OnboardingScreenshots.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextLine>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// A message in a window of its own. The link handler captures this and appends to opened, which is
// constructed after message and destroyed before it, so the handler may run only once the
// constructor's initialisers are done. Capturing this also means the struct must stay where it was
// built.
struct ShownMessage {
    explicit ShownMessage(const QString& text, bool isLight = true)
        : message(text, isLight, 15, 4, [this](const QUrl& link) { opened.append(link); }) {
        // The lower bound of one pixel matters for a message without blocks, which measures 0 at
        // this width.
        message.resize(500, std::max(1, message.heightForWidth(500)));
        message.show();
        message.activateWindow();
        // The ASSERT macros return from the function and cannot be used in a constructor, so a
        // window that never becomes active is recorded here and the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&message));
    }
    QList<MarkdownTextBlock*> texts() const { return message.findChildren<MarkdownTextBlock*>(); }

    MarkdownMessage message;
    QList<QUrl> opened;
};

TEST(MarkdownMessageGuiTest, HeadingsTakeTheirSizesAndOddHashesStayParagraphs) {
    // Seven hashes are one more than Markdown's deepest heading, and the last line has no space
    // after its hash, so both must come out as paragraphs with their hashes kept.
    const ShownMessage shown(
        QStringLiteral("# One\n\n## Two\n\n### Three\n\n####### seven\n\n#tight"));
    const QList<MarkdownTextBlock*> texts = shown.texts();
    ASSERT_EQ(texts.size(), 5);
    // The message's base size is 15 points: the first level adds 4, the second adds 1 and the
    // third stays at the base.
    EXPECT_EQ(texts[0]->font().pointSizeF(), 19);
    EXPECT_EQ(texts[1]->font().pointSizeF(), 16);
    EXPECT_EQ(texts[2]->font().pointSizeF(), 15);
    EXPECT_EQ(texts[3]->inlineText().text, QStringLiteral("####### seven"));
    EXPECT_EQ(texts[4]->inlineText().text, QStringLiteral("#tight"));
    EXPECT_FALSE(shown.message.findChild<QWidget*>(QStringLiteral("heading4")));
}

TEST(MarkdownMessageGuiTest, NumberedItemsKeepTheirNumbersOutOfTheSelection) {
    // The numbers skip and the last one uses a parenthesis, yet each line must become one item.
    ShownMessage shown(QStringLiteral("3. three\n7. seven\n9) nine"));
    const QList<MarkdownTextBlock*> items = shown.texts();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->inlineText().text, QStringLiteral("three"));
    // A positive indent leaves room beside the text for the number, which is not part of the
    // block's own text.
    EXPECT_GT(items[0]->textIndent(), 0);
    items[1]->selectAll();
    EXPECT_EQ(items[1]->selectedText(), QStringLiteral("seven"));
    items[1]->setFocus();
    // Copying goes through the same selection, so the clipboard gets the word without its "7.".
    QTest::keyClick(items[1], Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("seven"));
}

TEST(MarkdownMessageGuiTest, AnUnclosedFenceRunsToTheEndAndScrollsSideways) {
    // At 600 characters the line overruns the 500-pixel message in any font whose letters are a
    // pixel wide or more, which gives the scroll bar a range to test.
    const QString longLine(600, QLatin1Char('x'));
    ShownMessage shown(QStringLiteral("Before\n\n```\n") + longLine +
                       QStringLiteral("\n[a link](https://example.org) /srv/app/main.c\n*not em*"));
    auto* const code = shown.message.findChild<CodeBlockView*>();
    ASSERT_TRUE(code);
    // The asterisks are still there, so the fence ran to the end of the text and nothing within it
    // was read as emphasis.
    EXPECT_TRUE(code->toPlainText().endsWith(QStringLiteral("*not em*")));
    EXPECT_EQ(code->accessibleName(), QStringLiteral("Code block with horizontal scrolling"));
    EXPECT_GT(code->horizontalScrollBar()->maximum(), 0);
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Right);
    EXPECT_GT(code->horizontalScrollBar()->value(), 0);
    // Nothing inside code is a link, so only the paragraph above is running text.
    EXPECT_EQ(shown.texts().size(), 1);
}

TEST(MarkdownMessageGuiTest, TableRowsAreCutOrPaddedToTheHeaders) {
    // The header fixes the table at two columns. The first row has three cells and loses "3"; the
    // second has one and gains an empty cell.
    const ShownMessage shown(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 | 3 |\n| only |"));
    auto* const table = shown.message.findChild<MarkdownTableView*>();
    ASSERT_TRUE(table);
    QStringList cells;
    for (const MarkdownTextBlock* const cell : table->findChildren<MarkdownTextBlock*>())
        cells.append(cell->inlineText().text);
    // The cells come row by row, headers first, and the padded cell is a real block with empty
    // text.
    EXPECT_EQ(cells, (QStringList{"a", "b", "1", "2", "only", ""}));
    const QList<MarkdownTextBlock*> blocks = table->findChildren<MarkdownTextBlock*>();
    // The left edge of the second header minus the right edge of the first leaves the gap between
    // columns, 14 pixels.
    EXPECT_EQ(blocks[1]->x() - blocks[0]->x() - blocks[0]->width(), 14);
    EXPECT_EQ(blocks[0]->width(), blocks[1]->width());
}

TEST(MarkdownMessageGuiTest, ClickingALinkGoesToTheHandler) {
    ShownMessage shown(QStringLiteral("go to https://example.org now"));
    // value(0) gives null for an empty list, so a missing block fails the next assertion instead
    // of indexing out of range.
    MarkdownTextBlock* const text = shown.texts().value(0);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->inlineText().links.size(), 1);
    // The link is opened from the keyboard: focus arrives as if by Tab, and Return then has the
    // block's only link to act on.
    text->setFocus(Qt::TabFocusReason);
    QTest::keyClick(text, Qt::Key_Return);
    ASSERT_EQ(shown.opened.size(), 1);
    EXPECT_EQ(shown.opened[0], QUrl(QStringLiteral("https://example.org")));
}

// The text as one layout over all its formats, links included, at the block's width.
QImage laidOutWithEveryFormat(const InlineText& text, const MarkdownTextBlock::Style& style,
                              QSize size) {
    // This is the reference picture for the link painting test. It has to break lines and space
    // them just as the block does, because the images are compared pixel for pixel.
    QTextLayout layout(text.text, style.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(text.formats);
    layout.beginLayout();
    qreal y = 0;
    // createLine returns an invalid line once the text is used up. The width must be set before
    // the height is read, since it decides which characters fall on the line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(size.width());
        line.setPosition(QPointF(0, y));
        y += line.height() + style.lineSpacing;
    }
    layout.endLayout();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(style.colour);
    layout.draw(&painter, QPointF(0, 0));
    return image;
}

TEST(MarkdownMessageGuiTest, LinksPaintedOverTheTextLookAsIfLaidOutWithIt) {
    const QString source = QStringLiteral(
        "see https://example.org/a/long/address and **bold** with `code` then /srv/app/main.c "
        "and example.com at the end of a line that wraps");
    for (const bool isLight : {true, false}) {
        const MarkdownMessage::Inline text = MarkdownMessage::inlineText(source, isLight);
        // The source has three things to link: the full address, the file path and the bare
        // example.com. With fewer the comparison would pass without testing much.
        ASSERT_GE(text->links.size(), 3);
        QFont font = QApplication::font();
        font.setPointSizeF(15);
        const MarkdownTextBlock::Style style{font, isLight ? Qt::black : Qt::white, 4, {}, {}, {}};
        MarkdownTextBlock block(text, style, {});
        // At 260 pixels the sentence wraps, so links are also compared on later lines and next to
        // line breaks.
        block.resize(260, block.heightForWidth(260));
        QImage painted(block.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // DrawChildren alone leaves out the widget's window background, which would otherwise
        // cover the transparent pixels the reference image has.
        block.render(&painted, {}, {}, QWidget::DrawChildren);
        // QImage compares the pixels exactly, so a shift of a link by a fraction of a pixel or a
        // doubled antialiased edge is enough to fail.
        EXPECT_EQ(painted, laidOutWithEveryFormat(*text, style, block.size())) << isLight;
    }
}

// A long text gives estimated heights until its texts are laid out; then each takes the height
// it measures to on its own, and a message made again from the text starts from those.
TEST(MarkdownMessageGuiTest, ALongTextEstimatesUntilLaidOutAndKeepsWhatItLearnt) {
    // Heights are kept for the process: a text of its own for each run starts unknown.
    static int run = 0;
    ++run;
    QStringList paragraphs;
    QString text;
    // The loop stops once the text has reached the length from which layout is deferred; a shorter
    // text would not exercise the estimates.
    for (int i = 0; text.size() < MarkdownMessage::deferredLayoutLength; ++i) {
        // The sentence is repeated 1 to 17 times and then starts over: once for part 0, 17 times
        // for part 16, once again for part 17. The differing heights make it unlikely that an
        // estimate happens to be right.
        paragraphs.append(QStringLiteral("Part %1 of long answer %2: ").arg(i).arg(run) +
                          QStringLiteral("see /srv/app/main.c and `code` or **strong** words. ")
                              .repeated(1 + i % 17));
        text += paragraphs.last() + QStringLiteral("\n\n");
    }
    const MarkdownMessage::Look look{true, 15, 4};
    MarkdownMessage first(text, true, 15, 4, {});
    const int estimated = first.heightForWidth(500);
    // Measuring without a widget must agree with the widget, estimates included.
    EXPECT_EQ(MarkdownMessage::measure(text, look, 500), estimated);
    const QList<MarkdownTextBlock*> texts = first.findChildren<MarkdownTextBlock*>();
    ASSERT_EQ(texts.size(), paragraphs.size());
    // Asking for the height must not lay anything out, or the deferral would gain nothing.
    EXPECT_FALSE(texts[0]->isLaidOutAt(500));

    // Only the first text lies in [0, 1); all of its growth lies above a point past it.
    const qreal grown = first.layOutRange(500, 0, 1, estimated);
    EXPECT_TRUE(texts[0]->isLaidOutAt(500));
    EXPECT_FALSE(texts[1]->isLaidOutAt(500));
    EXPECT_EQ(grown, first.heightForWidth(500) - estimated);
    EXPECT_EQ(first.layOutRange(500, 0, first.heightForWidth(500), 0), 0)
        << "nothing lies wholly above the top";

    // The true height is the sum of the paragraphs measured one by one plus 6 pixels between
    // neighbours. With n paragraphs there are n - 1 gaps, so three of them would add 12.
    int exact = 0;
    for (const QString& paragraph : paragraphs)
        exact += *MarkdownMessage::measure(paragraph, look, 500);
    exact += 6 * int(paragraphs.size() - 1);
    EXPECT_EQ(first.heightForWidth(500), exact);
    // If the estimate equalled the exact height, the checks around it could not tell a learnt
    // height from a guessed one.
    EXPECT_NE(estimated, exact);
    // Nothing is laid out in this second message, so its exact height can come only from what the
    // first one learnt.
    const MarkdownMessage again(text, true, 15, 4, {});
    EXPECT_EQ(again.heightForWidth(500), exact);
    EXPECT_EQ(MarkdownMessage::measure(text, look, 500), exact);
}

// Framed blocks are drawn from a picture kept per size and colours; each looks as if drawn afresh.
TEST(MarkdownMessageGuiTest, AKeptFrameLooksDrawnAfresh) {
    const QRect box(0, 0, 300, 120);
    const QColor border = ReadingFramedBlock::blockBorder(true);
    for (const QColor& fill :
         {ReadingFramedBlock::codeFill(true), ReadingFramedBlock::codeFill(true, 0.6),
          ReadingFramedBlock::codeFill(false)}) {
        // Each drawing starts on a fresh white image. The opaque ground lets the final check
        // compare colours alone, even for a translucent fill.
        const auto painted = [&](const std::function<void(QPainter&)>& draw) {
            QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            draw(painter);
            return image;
        };
        const auto kept = [&](QPainter& painter) {
            ReadingFramedBlock::paint(painter, box, fill, border);
        };
        // This first result is dropped: the call makes sure a picture is kept for this size and
        // these colours, so that the next one draws from it.
        painted(kept);
        const QImage fromPicture = painted(kept);
        const QImage afresh = painted([&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(border, 1));
            painter.setBrush(fill);
            // Half a pixel inwards puts the middle of the one-pixel pen on pixel centres: the left
            // stroke covers 0 to 1 and the right one 299 to 300, both sharp and inside the box.
            painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5),
                                    ReadingFramedBlock::cornerRadius,
                                    ReadingFramedBlock::cornerRadius);
        });
        // The largest difference in any colour channel at any pixel. Up to 2 of 255 is let
        // through, as blending by way of a stored picture can round differently.
        int worst = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const QColor a = fromPicture.pixelColor(x, y);
                const QColor b = afresh.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()),
                                  std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
            }
        EXPECT_LE(worst, 2) << fill.name(QColor::HexArgb).toStdString();
    }
}

// The strongest contrast with the part's most common colour, the fill a text lies on, of the
// pixels that the fill closes in on both sides of a row: a glyph's strokes, and not the page
// beyond a highlight's end or between its lines.
double inkContrast(const QImage& picture, const QRect& part) {
    QHash<QRgb, int> counts;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            ++counts[picture.pixel(x, y)];
    // The first entry is read without a check, so the part must cover at least one pixel, and it
    // must lie within the picture.
    QRgb fill = counts.cbegin().key();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(fill))
            fill = it.key();
    // A colour against itself has a ratio of 1, so a part with no enclosed ink reports 1, the
    // lowest value there is.
    double best = 1;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        // The best contrast since the last fill pixel, counted only when another fill pixel ends
        // the run. In a row of ink, fill, ink, fill, ink only the middle ink counts: the first has
        // no fill on its left and the last is never closed.
        double run = 0;
        bool closedOnTheLeft = false;
        for (int x = part.left(); x <= part.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (pixel == fill) {
                if (closedOnTheLeft)
                    best = std::max(best, run);
                closedOnTheLeft = true;
                run = 0;
            } else {
                run = std::max(
                    run, kestrix::ColorConversions::contrastRatio(QColor(pixel), QColor(fill)));
            }
        }
    }
    return best;
}

// A code block, a table with a code span and a focused link, a bullet and a selected paragraph
// in both appearances, under the desktop's own highlight and a pale one: each text reads at the
// terminal's minimum on what it is painted over.
TEST(MarkdownMessageGuiTest, CodeTablesLinksAndSelectionsReadInEveryTheme) {
    // This makes six text blocks in order: the paragraph, the bullet, two header cells, then the
    // code span and the link in the table's row. The code block is a widget of another type and is
    // not among them.
    const QString text = QStringLiteral(
        "A paragraph long enough to wrap over a line or two of the message when it is selected "
        "whole, as a reader copying it would.\n\n"
        "- a bullet\n\n```\nlet answer = 42\n```\n\n"
        "| step | notes |\n|---|---|\n| `cargo build --release --workspace --all-features` | [the "
        "migration notes for billing and the "
        "invoices that follow](https://example.org) |");
    // The saved palette supplies the "desktop" pair of colours and is also what the application
    // gets back at the end.
    const QPalette saved = QApplication::palette();
    const struct {
        QColor highlight;
        QColor highlightedText;
        const char* name;
    } highlights[] = {
        {saved.color(QPalette::Highlight), saved.color(QPalette::HighlightedText), "desktop"},
        {QColor(0xcf, 0xe8, 0xff), Qt::white, "pale"},
    };
    for (const bool isLight : {true, false})
        for (const auto& highlight : highlights) {
            const std::string name = std::string(isLight ? "light " : "dark ") + highlight.name;
            QPalette desktop = saved;
            desktop.setColor(QPalette::Highlight, highlight.highlight);
            desktop.setColor(QPalette::HighlightedText, highlight.highlightedText);
            // The palette is set before the message is built, so the message takes these highlight
            // colours from the start.
            QApplication::setPalette(desktop);
            ShownMessage shown(text, isLight);
            // The message gets the page colour as its own background, so the grabbed picture shows
            // the text on the page it is meant for.
            QPalette page = shown.message.palette();
            page.setColor(QPalette::Window, ReadingColors::background(isLight));
            shown.message.setPalette(page);
            shown.message.setAutoFillBackground(true);
            const QList<MarkdownTextBlock*> texts = shown.texts();
            ASSERT_EQ(texts.size(), 6) << name;
            texts[0]->selectAll();
            MarkdownTextBlock* const link = texts[5];
            link->setFocus(Qt::TabFocusReason);
            // Without real focus the link would be painted in its plain state and the check on the
            // focused one would prove nothing.
            ASSERT_TRUE(link->hasFocus()) << name;
            const QImage picture = shown.message.grab().toImage();
            const std::pair<const QWidget*, const char*> parts[] = {
                {texts[0], "selected paragraph"},
                {texts[1], "bullet"},
                {shown.message.findChild<CodeBlockView*>()->viewport(), "code block"},
                {texts[2], "table header"},
                {texts[4], "code span in a cell"},
                {link, "focused link in a cell"},
            };
            for (const auto& [widget, what] : parts) {
                // The widget's rectangle in the message's coordinates indexes straight into the
                // picture, which holds while a logical pixel is one picture pixel.
                const QRect area(widget->mapTo(&shown.message, QPoint(0, 0)), widget->size());
                EXPECT_GE(inkContrast(picture, area), 1.98) << name << ", " << what;
            }
            testing::keepScreenshot(picture, QStringLiteral("markdown-contrast-%1-%2")
                                                 .arg(isLight ? "light" : "dark", highlight.name));
        }
    QApplication::setPalette(saved);
}

TEST(MarkdownMessageGuiTest, AnEmptyTextHasNoBlocks) {
    // Blank lines and spaces alone make no paragraph, so there is nothing to measure either.
    const ShownMessage shown(QStringLiteral("\n\n  \n"));
    EXPECT_TRUE(shown.texts().isEmpty());
    EXPECT_EQ(shown.message.heightForWidth(500), 0);
}

} // namespace
} // namespace pelicarte
