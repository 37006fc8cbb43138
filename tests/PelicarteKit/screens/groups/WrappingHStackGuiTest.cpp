/*
 * Checks a layout that sets children side by side and starts a new line when the next child would
 * pass the width, first as arithmetic on sizes and then with real widgets. Both tests use gaps of
 * 6 between children and between lines, so the widget test expects the same positions, moved by
 * the origin of the bounds.
 */
#include "PelicarteKit/screens/groups/WrappingHStack.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace pelicarte {
namespace {

struct FlowCase {
    const char* name;
    qreal maxWidth;
    QList<QSizeF> subviews;
    QList<QPointF> origins;
    QSizeF size;
};

TEST(WrappingHStackTest, BreaksLinesOnlyWhenAChildWouldPassTheWidth) {
    const qreal open = std::numeric_limits<qreal>::infinity();
    const QSizeF chip(50, 20);
    // Two chips take 50 + 6 + 50 = 106, which still fits a width of 106; a third would reach 162
    // and goes to y = 20 + 6 = 26. A child wider than the line stands alone without an empty line
    // before it, so width 0 gives y = 0, 26 and 26 + 10 + 6 = 42.
    const QList<FlowCase> cases{
        {"none", 100, {}, {}, {0, 0}},
        {"one", 100, {chip}, {{0, 0}}, {50, 20}},
        {"third passes 120", 120, {chip, chip, chip}, {{0, 0}, {56, 0}, {0, 26}}, {106, 46}},
        {"second reaches 106", 106, {chip, chip, chip}, {{0, 0}, {56, 0}, {0, 26}}, {106, 46}},
        {"open width", open, {chip, chip, chip}, {{0, 0}, {56, 0}, {112, 0}}, {162, 20}},
        {"width 0", 0, {chip, {70, 10}, chip}, {{0, 0}, {0, 26}, {0, 42}}, {70, 62}},
        {"too wide alone", 120, {{150, 20}, chip}, {{0, 0}, {0, 26}}, {150, 46}},
        {"tallest sets line",
         200,
         {{20, 20}, {20, 28}, {200, 10}},
         {{0, 0}, {26, 0}, {0, 34}},
         {200, 44}},
    };
    for (const FlowCase& flow : cases) {
        SCOPED_TRACE(flow.name);
        const WrappingHStack::Arrangement arrangement =
            WrappingHStack::computeLayout(flow.maxWidth, flow.subviews, 6, 6);
        // The loop below indexes the frames by the number of children, so a different count has to
        // stop the test here.
        ASSERT_EQ(arrangement.frames.size(), flow.subviews.size());
        for (qsizetype i = 0; i < flow.subviews.size(); ++i) {
            EXPECT_EQ(arrangement.frames[i].topLeft(), flow.origins[i]) << i;
            EXPECT_EQ(arrangement.frames[i].size(), flow.subviews[i]) << i;
        }
        EXPECT_EQ(arrangement.size, flow.size);
    }
}

// A child with a fixed ideal size.
QWidget* chipOfSize(QWidget& parent, const QSize& size) {
    auto* const widget = new QWidget(&parent);
    widget->setFixedSize(size);
    return widget;
}

TEST(WrappingHStackTest, PlacesChildrenAtTheirIdealSizesAgainstTheGrantedBounds) {
    // The layout is placed by hand, so that no pass of the container's moves the chips.
    QWidget container;
    container.resize(300, 200);
    container.show();
    auto* const layout = new WrappingHStack(6, 6);
    // The layout is not installed on the container, so no widget owns it and the test must delete
    // it.
    const std::unique_ptr<WrappingHStack> owner(layout);
    QList<QWidget*> chips;
    for (int i = 0; i < 3; ++i) {
        chips.append(chipOfSize(container, {50, 20}));
        // A child added to a parent already on screen stays hidden until shown, and a hidden child
        // would take no place.
        chips.last()->show();
        layout->addWidget(chips.last());
    }
    EXPECT_EQ(layout->sizeHint(), QSize(162, 20));
    EXPECT_EQ(layout->heightForWidth(120), 46);

    // The bounds count, not the container's 300: the second chip starts at 10 + 50 + 6 = 66, and
    // the third drops to 20 + 20 + 6 = 46.
    layout->setGeometry(QRect(10, 20, 120, 100));
    EXPECT_EQ(chips[0]->geometry(), QRect(10, 20, 50, 20));
    EXPECT_EQ(chips[1]->geometry(), QRect(66, 20, 50, 20));
    EXPECT_EQ(chips[2]->geometry(), QRect(10, 46, 50, 20));

    // The lines follow the bounds, not an earlier measure; a hidden child takes no place.
    layout->setGeometry(QRect(0, 0, 200, 100));
    EXPECT_EQ(chips[2]->geometry().topLeft(), QPoint(112, 0));
    chips[1]->hide();
    // Without the middle chip the third one ends at 56 + 50 = 106 and just fits. If the hidden
    // chip still counted, it would move to a second line.
    layout->setGeometry(QRect(0, 0, 106, 100));
    EXPECT_EQ(chips[2]->geometry().topLeft(), QPoint(56, 0));
}

} // namespace
} // namespace pelicarte
