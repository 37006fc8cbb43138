/*
 * Renders the tour's illustrations off screen and checks them by their pixels: which ones follow
 * the accent colour, how large some are, and where certain colours fall. picture() sets the
 * palette itself, so results can be compared between calls, and namedColoursDown() reduces one
 * pixel column to a list of colours. Exact colour comparison is used throughout, so blended edge
 * pixels count as something else.
 */
#include "PelicarteKit/welcome/WelcomeTourIllustrationView.h"

#include "support/OnboardingScreenshots.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Kind = WelcomeTourIllustration;
using View = WelcomeTourIllustrationView;

const QColor surface(Qt::white);
const QColor accentA(0x2A, 0x6F, 0xDB);
const QColor accentB(0xD9, 0x2A, 0x6F);

// The highlight, base, window and text colours are set here so that the desktop's theme does not
// decide them. Converting to RGB32 gives all images one format, which QImage's equality needs to
// compare them by colour.
QImage picture(Kind kind, const QColor& accent) {
    View view(kind);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::Window, surface);
    palette.setColor(QPalette::Text, Qt::black);
    view.setPalette(palette);
    view.resize(view.sizeHint());
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colours of the runs of exactly-named colours down one column, in order.
QList<QColor> namedColoursDown(const QImage& image, int x) {
    const QColor named[] = {View::green, View::orange, View::blue,
                            View::red,   View::purple, View::pink};
    QList<QColor> runs;
    QColor previous;
    for (int y = 0; y < image.height(); ++y) {
        QColor found;
        for (const QColor& colour : named)
            if (image.pixelColor(x, y) == colour)
                found = colour;
        if (found.isValid() && found != previous)
            runs << found;
        // Also reset by a pixel of no named colour, which ends the run. Orange, orange, a blend,
        // green gives orange, green; orange, a gap, orange gives orange twice.
        previous = found;
    }
    return runs;
}

// Every picture is its own, drawn the same each time; an accent change recolours exactly the
// pictures with accent elements.
TEST(WelcomeTourIllustrationView, AccentRecoloursOnlyAccentElements) {
    const QSet<Kind> fixedColours = {Kind::statusDots, Kind::workspaces, Kind::manyAssistants,
                                     Kind::allSet};
    QList<QImage> pictures;
    for (int i = 0; i <= int(Kind::allSet); ++i) {
        const Kind kind = Kind(i);
        const QImage first = picture(kind, accentA);
        testing::keepScreenshot(first, QStringLiteral("tour-picture-%1").arg(i + 1));
        EXPECT_EQ(first, picture(kind, accentA)) << i;
        // Compares two truths, so it fails both when a fixed picture changes with the accent and
        // when an accent picture does not.
        EXPECT_EQ(first == picture(kind, accentB), fixedColours.contains(kind)) << i;
        for (const QImage& other : std::as_const(pictures))
            EXPECT_NE(first, other) << i;
        // Added only after the comparison, so no picture meets itself and each pair is compared
        // once.
        pictures << first;
    }
}

TEST(WelcomeTourIllustrationView, SymbolStacksKeepTheirFixedSize) {
    EXPECT_EQ(View(Kind::appLogo).sizeHint(), QSize(120, 254));
    EXPECT_EQ(View(Kind::autoSteer).sizeHint(), QSize(120, 254));
    EXPECT_EQ(View(Kind::allSet).sizeHint(), QSize(160, 160));
}

// The badges' dots, top to bottom: orange, green, blue, purple, then pink for the fifth.
TEST(WelcomeTourIllustrationView, AssistantBadgesTakeTheirColoursByPosition) {
    const QImage image = picture(Kind::manyAssistants, accentA);
    EXPECT_EQ(namedColoursDown(image, 14 + 5),
              (QList<QColor>{View::orange, View::green, View::blue, View::purple, View::pink}));
}

// Down the rows' left padding only the second row differs from the card surface.
TEST(WelcomeTourIllustrationView, OnlyTheSecondSessionRowIsHighlighted) {
    const QImage image = picture(Kind::manySessions, accentA);
    QList<std::pair<int, int>> tinted;
    for (int y = 12; y < image.height() - 12; ++y) {
        if (image.pixelColor(16, y) == surface)
            continue;
        // A row that does not follow directly on the last one opens a new run. Rows 60, 61, 62
        // give {60, 62}; a further row 70 would start {70, 70} and break the count of one below.
        if (tinted.isEmpty() || tinted.last().second != y - 1)
            tinted.append({y, y});
        tinted.last().second = y;
    }
    ASSERT_EQ(tinted.size(), 1);
    // Takes off 12 pixels of padding at both ends and four gaps of 8 between five rows. A height
    // of 256 would give rows of 40, with the second from 12 + 40 + 8 = 60 to 99.
    const int rowHeight = (image.height() - 24 - 4 * 8) / 5;
    EXPECT_NEAR(tinted.first().first, 12 + rowHeight + 8, 1);
    EXPECT_NEAR(tinted.first().second, 12 + 2 * rowHeight + 8 - 1, 1);
}

} // namespace
} // namespace pelicarte
