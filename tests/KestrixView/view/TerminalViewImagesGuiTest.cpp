/*
 * Follows images from their input, as raw bitmaps, QImages, kitty commands or sixel data, to the
 * strips kept on the buffer's lines and on to the painted pixels. The earlier tests read those
 * strips, the cursor and the placement records, or the scaling functions directly. The drawing
 * tests feed a sequence, grab the view and sample single points, mostly on each of the three
 * drawing paths. The expected numbers rest on cells of 8 by 16 points.
 */
#include "GpuFixture.h"
#include "Kestrix/engine/Base64.h"
#include "Kestrix/engine/KittyPlaceholder.h"
#include "Kestrix/view/LineImage.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using testing::DrawingPath;
using testing::feedAndGrab;
using testing::feedAndGrabOn;
using testing::near;
using testing::pixelAt;
using testing::shownView;

// Builds rows of four bytes a pixel in the order red, green, blue, alpha, so the length is width ×
// height × 4: 400 bytes for 10 × 10.
std::vector<uint8_t> solid(int width, int height, QColor color) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), {uint8_t(color.red()), uint8_t(color.green()),
                                     uint8_t(color.blue()), uint8_t(color.alpha())});
    }
    return pixels;
}

// The row counts from the start of the buffer, scrollback included, so a row of the live screen
// needs yBase added once lines have scrolled off. A line without images gives an empty list.
std::vector<std::shared_ptr<const LineImage>> imagesOn(TerminalView& view, int row) {
    std::vector<std::shared_ptr<const LineImage>> out;
    const auto& images = view.getTerminal().buffer().lines()[row]->images;
    for (const auto& image : images.value_or(std::vector<TerminalImagePtr>{})) {
        // An image of another class becomes a null pointer here, but still counts towards the
        // size.
        out.push_back(std::dynamic_pointer_cast<const LineImage>(image));
    }
    return out;
}

// Wraps the keys as ESC _ G keys ; base64 ESC \. Without data the semicolon is left out as well,
// and the payload goes in one piece however long it is.
std::string kittyCommand(std::string_view keys, const std::vector<uint8_t>& data = {}) {
    std::string out = "\x1b_G" + std::string(keys);
    if (!data.empty()) {
        out += ";" + base64Encode(data);
    }
    return out + "\x1b\\";
}

TEST(TerminalViewImagesTest, WideBitmapsShrinkToTheViewWithTheirAspect) {
    // 100 columns of 8 points: an 800-point-wide grid.
    auto view = shownView(100, 20);
    const double frameWidth = view->width();
    std::vector<uint8_t> bytes = solid(1000, 100, Qt::red);
    view->createImageFromBitmap(view->getTerminal(), bytes, 1000, 100);
    const auto strips = imagesOn(*view, 0);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0]->pixelWidth(), static_cast<int>(frameWidth));
    // Height follows the width: 100 × frame ÷ 1000 points, in 16-point lines.
    const int rows = static_cast<int>(std::ceil(frameWidth / 10 / 16));
    // In a view 800 points wide the image would be 80 points high and take 80 / 16 = 5 rows, 0 to
    // 4, with the cursor on row 5 below them.
    EXPECT_EQ(view->getTerminal().buffer().y(), rows);
    EXPECT_TRUE(imagesOn(*view, rows).empty());

    // 160 columns make a grid of 1280 points, wider than the bitmap, so nothing is shrunk. The
    // width is then the pixel count divided by the display's scale: 500 points at a scale of 2.
    auto wide = shownView(160, 5);
    std::vector<uint8_t> again = solid(1000, 10, Qt::red);
    wide->createImageFromBitmap(wide->getTerminal(), again, 1000, 10);
    EXPECT_EQ(imagesOn(*wide, 0).at(0)->pixelWidth(),
              static_cast<int>(1000 / wide->backingScaleFactor()));
}

TEST(TerminalViewImagesTest, StripsCoverEveryLineAndTheCursorEndsBelowAtItsColumn) {
    auto view = shownView(20, 10);
    // Moves to row 2, column 4 counted from 1, which is row 1, column 3 in the buffer.
    view->feed(std::string_view("\x1b[2;4H"));
    // 3.2 cells of 16 points.
    view->insertImage(QImage(QSize(16, 51), QImage::Format_ARGB32), {},
                      {ImageSizeRequest::Kind::pixels, 51}, false);
    for (int row = 1; row < 5; ++row) {
        const auto strips = imagesOn(*view, row);
        ASSERT_EQ(strips.size(), 1u) << row;
        EXPECT_EQ(strips[0]->col(), 3);
        // The last strip is a full line high too, although just 51 − 48 = 3 points of the image
        // reach into it.
        EXPECT_EQ(strips[0]->pixelHeight(), 16);
        EXPECT_FALSE(strips[0]->kittyPlacement());
    }
    EXPECT_EQ(view->getTerminal().buffer().y(), 5);
    EXPECT_EQ(view->getTerminal().buffer().x(), 3);
}

TEST(TerminalViewImagesTest, SizeRequestsAndRefusedInput) {
    auto view = shownView(20, 5);
    Terminal& terminal = view->getTerminal();
    // cells(10) by auto on a 2:1 image: 80 points wide, 40 high, 3 lines.
    view->insertImage(QImage(QSize(200, 100), QImage::Format_ARGB32),
                      {ImageSizeRequest::Kind::cells, 10}, {}, true);
    // Ten cells of 8 points are 80 points; the height left on auto follows the 2:1 shape.
    EXPECT_EQ(imagesOn(*view, 0).at(0)->pixelWidth(), 80);
    EXPECT_EQ(terminal.buffer().y(), 3);

    // A byte count that does not match the size inserts nothing.
    view->feed(std::string_view("\x1b[H"));
    std::vector<uint8_t> shortBytes = solid(10, 10, Qt::red);
    // Leaves 399 bytes where 10 × 10 pixels need 400.
    shortBytes.pop_back();
    view->createImageFromBitmap(terminal, shortBytes, 10, 10);
    std::vector<uint8_t> none;
    // These sides need 2^62 bytes. In 32-bit arithmetic that product wraps to 0 and would match
    // the empty vector, so the size has to be worked out in a wider type.
    view->createImageFromBitmap(terminal, none, 1 << 30, 1 << 30);
    EXPECT_EQ(terminal.buffer().y(), 0);
    // This call gives no pixel dimensions, so they have to come from the data, and bare pixel
    // bytes carry none.
    view->createImage(terminal, std::span<const uint8_t>(shortBytes), {}, {}, true);
    EXPECT_EQ(terminal.buffer().y(), 0);

    // A huge request is cut to a bounded number of lines.
    view->insertImage(QImage(QSize(4, 4), QImage::Format_ARGB32), {},
                      {ImageSizeRequest::Kind::cells, 2'000'000'000}, false);
    EXPECT_LE(terminal.buffer().lines().count(), terminal.buffer().lines().maxLength());
    // Index 3 is the fourth of the view's five rows. Rows are counted from yBase because the image
    // has pushed older lines off the screen.
    EXPECT_EQ(imagesOn(*view, terminal.buffer().yBase() + 3).size(), 1u);
}

TEST(TerminalViewImagesTest, ScalingLetterboxesAndAspectFitCentres) {
    QImage source(200, 100, QImage::Format_ARGB32);
    source.fill(Qt::red);
    // 200 × 100 fits into 100 × 100 at half size, as 100 × 50, which leaves 25 transparent rows
    // above and below. The samples at 10 and 90 fall in those bars, the ones at 30 and 70 in the
    // image.
    const QImage wide = TerminalView::scaleImage(source, QSizeF(100, 100));
    ASSERT_EQ(wide.size(), QSize(100, 100));
    EXPECT_EQ(wide.pixelColor(50, 10).alpha(), 0);
    EXPECT_EQ(wide.pixelColor(50, 30), QColor(Qt::red));
    EXPECT_EQ(wide.pixelColor(50, 70), QColor(Qt::red));
    EXPECT_EQ(wide.pixelColor(50, 90).alpha(), 0);
    // Turned by 90 degrees the bars lie left and right: the image covers x from 25 to 75.
    const QImage tall =
        TerminalView::scaleImage(source.transformed(QTransform().rotate(90)), QSizeF(100, 100));
    EXPECT_EQ(tall.pixelColor(10, 50).alpha(), 0);
    EXPECT_EQ(tall.pixelColor(30, 50), QColor(Qt::red));

    EXPECT_EQ(TerminalView::kittyAspectFitRect({200, 100}, QRectF(0, 0, 100, 100)),
              QRectF(0, 25, 100, 50));
    // A width of zero has no aspect to keep, so the target rectangle comes back unchanged.
    EXPECT_EQ(TerminalView::kittyAspectFitRect({0, 100}, QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4));
}

TEST(TerminalViewImagesTest, KittyPlacementRecordsAndMovesTheCursor) {
    auto view = shownView(20, 10);
    const std::vector<uint8_t> red = solid(16, 32, Qt::red);
    view->feed(kittyCommand("a=T,q=2,f=32,s=16,v=32,i=3,p=4", red));
    // Placements are filed under the image id and the placement id, here i=3 and p=4.
    const auto& record = view->getTerminal().kittyGraphicsState.placementsByKey.at({3, 4});
    // 16 pixels over 8-point cells give 2 columns, and 32 pixels over 16-point lines give 2 rows.
    EXPECT_EQ(record.cols, 2);
    EXPECT_EQ(record.rows, 2);
    const auto strips = imagesOn(*view, 1);
    ASSERT_EQ(strips.size(), 1u);
    ASSERT_TRUE(strips[0]->kittyPlacement());
    EXPECT_EQ(strips[0]->kittyPlacement()->kittyImageId, 3u);
    EXPECT_EQ(strips[0]->kittyPlacement()->kittyRows, 2);
    // Right of and below the image.
    EXPECT_EQ(view->getTerminal().buffer().x(), 2);
    EXPECT_EQ(view->getTerminal().buffer().y(), 2);
    // C=1 leaves the cursor where it was.
    view->feed(std::string_view("\x1b[6;5H"));
    view->feed(kittyCommand("a=T,q=2,C=1,f=32,s=16,v=32,i=5", red));
    EXPECT_EQ(view->getTerminal().buffer().x(), 4);
    EXPECT_EQ(view->getTerminal().buffer().y(), 5);
}

// A placeholder cell of image 7 showing the given row and column of its placement.
std::string placeholder(int row, int col) {
    // Looks the table up backwards, from the index to its combining mark. An index with no mark
    // gives an empty string, and the cell then leaves that number unnamed.
    const auto diacritic = [](int index) {
        for (const auto& [scalar, value] : KittyPlaceholder::diacriticIndex()) {
            if (value == index) {
                return QString::fromUcs4(&scalar, 1).toStdString();
            }
        }
        return std::string();
    };
    const char32_t mark = 0x10EEEE;
    // The order matters: the first mark names the row, the second the column.
    return QString::fromUcs4(&mark, 1).toStdString() + diacritic(row) + diacritic(col);
}

// Placeholder cells after the first name no column and take the next: a paint of one of them
// alone shows its own slice, read along the cells before it.
TEST(ImageDrawingTest, APaintOfOneContinuedPlaceholderShowsItsSlice) {
    // 6 × 1 cells: red on the left half, blue on the right.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x) {
            pixels.insert(pixels.end(),
                          {uint8_t(x < 24 ? 255 : 0), 0, uint8_t(x < 24 ? 0 : 255), 255});
        }
    }
    auto view = shownView();
    view->feed(kittyCommand("a=t,q=2,f=32,s=48,v=16,i=7", pixels));
    view->feed(kittyCommand("a=p,q=2,U=1,i=7,c=6,r=1"));
    // The text colour carries the image id: palette colour 7 stands for image 7. The first cell
    // names row 0 and column 0, and the five added below are bare.
    std::string row = "\x1b[38;5;7m" + placeholder(0, 0);
    const char32_t mark = 0x10EEEE;
    for (int col = 1; col < 6; ++col) {
        row += QString::fromUcs4(&mark, 1).toStdString();
    }
    feedAndGrab(*view, row + "\x1b[m");
    // x = 40 is column 5, the last of the six. Its slice is blue; if the count began at the
    // clipped cell, it would be slice 0, which is red.
    const QRect cell(40, 0, 8, 16);
    QImage image(view->size(), QImage::Format_RGB32);
    // Magenta is neither half of the image, so a cell that was not painted at all fails as well.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setClipRect(cell);
    view->drawTerminalContents(cell, painter, view->getTerminal().buffer().yDisp());
    painter.end();
    EXPECT_TRUE(near(pixelAt(image, 44, 8), Qt::blue))
        << pixelAt(image, 44, 8).name().toStdString();
}

// The drawing tests run on the QPainter path and on the GPU in both buffering modes.
class ImageDrawingGuiTest : public ::testing::TestWithParam<DrawingPath> {
protected:
    // Opens a 20 by 5 view, 160 by 80 points, on the drawing path the test is being run with.
    std::unique_ptr<TerminalView> viewOn() { return testing::viewOn(GetParam(), 20, 5); }
};

TEST_P(ImageDrawingGuiTest, ChafaSixelCoversItsCells) {
    QTemporaryDir dir;
    QImage red(80, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath("red.png");
    ASSERT_TRUE(red.save(path));
    QProcess chafa;
    // 10 × 3 cells of 8 × 16 points are 80 × 48, the size of the picture.
    chafa.start("chafa", {"-f", "sixels", "-s", "10x3", "--animate=off", path});
    ASSERT_TRUE(chafa.waitForFinished(20000));
    const QByteArray sixel = chafa.readAllStandardOutput();
    ASSERT_TRUE(sixel.startsWith("\x1bP"));
    auto view = viewOn();
    const QImage shot = feedAndGrabOn(*view, sixel.toStdString());
    EXPECT_TRUE(near(pixelAt(shot, 4, 4), Qt::red));
    EXPECT_TRUE(near(pixelAt(shot, 60, 20), Qt::red));
    // x = 140 is column 17, well to the right of the ten columns the image covers.
    EXPECT_FALSE(near(pixelAt(shot, 140, 4), Qt::red));
}

TEST_P(ImageDrawingGuiTest, KittyLayersAroundTheText) {
    const std::vector<uint8_t> red = solid(16, 16, Qt::red);
    // A negative z puts the image below the text, where the white blocks hide it; z = 0 puts it
    // above them.
    for (const auto& [z, expectRed] : {std::pair{"-1", false}, std::pair{"0", true}}) {
        auto view = viewOn();
        // Full blocks under the image's first cell.
        view->feed(std::string_view("\x1b[97m\u2588\u2588\x1b[m\x1b[H"));
        const QImage shot = feedAndGrabOn(
            *view, kittyCommand(std::string("a=T,q=2,f=32,s=16,v=16,i=9,z=") + z, red));
        EXPECT_EQ(near(pixelAt(shot, 4, 8), Qt::red), expectRed) << z;
    }
}

TEST_P(ImageDrawingGuiTest, KittyPixelOffsetsMoveTheImageRightAndDown) {
    auto view = viewOn();
    // The 8 × 8 image is shifted by 4 and 6, so it covers x from 4 to 11 and y from 6 to 13. The
    // samples lie left of it, above it, inside it and in its last row.
    const QImage shot = feedAndGrabOn(
        *view, kittyCommand("a=T,q=2,f=32,s=8,v=8,i=4,X=4,Y=6", solid(8, 8, Qt::red)));
    EXPECT_FALSE(near(pixelAt(shot, 2, 8), Qt::red));
    EXPECT_FALSE(near(pixelAt(shot, 6, 3), Qt::red));
    EXPECT_TRUE(near(pixelAt(shot, 6, 8), Qt::red));
    EXPECT_TRUE(near(pixelAt(shot, 10, 13), Qt::red));
}

TEST_P(ImageDrawingGuiTest, PlaceholderCellsShowTheirSlices) {
    // 2 × 1 cells: red on the left, blue on the right.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            pixels.insert(pixels.end(),
                          {uint8_t(x < 16 ? 255 : 0), 0, uint8_t(x < 16 ? 0 : 255), 255});
        }
    }
    auto view = viewOn();
    view->feed(kittyCommand("a=t,q=2,f=32,s=32,v=16,i=7", pixels));
    view->feed(kittyCommand("a=p,q=2,U=1,i=7,c=2,r=1"));
    // Each of the two cells shows 16 of the image's 32 pixel columns, so the first is all red and
    // the second all blue.
    const QImage shot =
        feedAndGrabOn(*view, "\x1b[38;5;7m" + placeholder(0, 0) + placeholder(0, 1) + "\x1b[m");
    EXPECT_TRUE(near(pixelAt(shot, 4, 8), Qt::red));
    EXPECT_TRUE(near(pixelAt(shot, 12, 8), Qt::blue));
}

TEST_P(ImageDrawingGuiTest, KittyImageSentAgainUnderItsIdShowsItsNewPixels) {
    // 8 × 16 pixels: the first 64 bytes (two rows) stay red, the rest turns from red to blue.
    const auto picture = [](QColor lower) {
        // With 64 equal bytes at the front, a comparison of just the start of the data would take
        // both pictures for the same one.
        std::vector<uint8_t> pixels = solid(8, 2, Qt::red);
        const std::vector<uint8_t> rest = solid(8, 14, lower);
        pixels.insert(pixels.end(), rest.begin(), rest.end());
        return pixels;
    };
    auto view = viewOn();
    view->feed(kittyCommand("a=t,q=2,f=32,s=8,v=16,i=7", picture(Qt::red)));
    view->feed(kittyCommand("a=p,q=2,U=1,i=7,c=1,r=1"));
    const QImage before = feedAndGrabOn(*view, "\x1b[38;5;7m" + placeholder(0, 0) + "\x1b[m");
    EXPECT_TRUE(near(pixelAt(before, 4, 12), Qt::red));
    // Sends the image data again and nothing else. The placement and the cell stay as they are, so
    // the redraw has to come from the new data.
    const QImage after =
        feedAndGrabOn(*view, kittyCommand("a=t,q=2,f=32,s=8,v=16,i=7", picture(Qt::blue)));
    // The upper part must stay red: the new picture replaces the old one pixel for pixel and is
    // not simply blue all over.
    EXPECT_TRUE(near(pixelAt(after, 4, 1), Qt::red));
    EXPECT_TRUE(near(pixelAt(after, 4, 12), Qt::blue))
        << pixelAt(after, 4, 12).name().toStdString();
}

// Runs each drawing test once per path, and the path's name becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(Paths, ImageDrawingGuiTest,
                         ::testing::Values(DrawingPath::qpainter, DrawingPath::gpuPerRow,
                                           DrawingPath::gpuPerFrame),
                         testing::pathName);

} // namespace
} // namespace kestrix
