/*
 * Places cards in equal columns whose number follows from the width, and reports the height this
 * takes. computeGrid does the column arithmetic, and arrange walks the items once, either to
 * measure for heightForWidth or to place them for setGeometry, so both agree. The layout owns its
 * items but not the widgets in them. Changes to the list call invalidate() so that the parent asks
 * again.
 */
#include "PelicarteKit/screens/waiting/AdaptiveCardGrid.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace pelicarte {

// n cells need n * minCell + (n - 1) * spacing, hence the extra spacing in the division. With 300,
// 460 and 14, a width of 1000 gives 1014 / 314 = 3 columns of (1000 - 28) / 3 = 324; 600 gives one
// column, cut to 460; 200 still gives one, of 200, below the minimum.
CardGridGeometry computeGrid(int width, int minCell, int maxCell, int spacing) {
    const int usable = std::max(width, 0);
    const int columns = std::max(1, (usable + spacing) / (minCell + spacing));
    const int share = (usable - spacing * (columns - 1)) / columns;
    return {columns, std::clamp(share, 0, maxCell)};
}

AdaptiveCardGrid::AdaptiveCardGrid(Metrics metrics, QWidget* parent)
    : QLayout(parent), m_metrics(metrics) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveCardGrid::~AdaptiveCardGrid() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

CardGridGeometry AdaptiveCardGrid::geometryFor(int width) const {
    return computeGrid(width, m_metrics.minCell, m_metrics.maxCell, m_metrics.spacing);
}

void AdaptiveCardGrid::setWidgets(const QList<QWidget*>& widgets) {
    if (widgets == this->widgets())
        return;
    // Deletes only the layout items; the widgets live on, including those missing from the new
    // list.
    qDeleteAll(m_items);
    m_items.clear();
    for (QWidget* const widget : widgets) {
        if (widget->parentWidget() != parentWidget())
            addChildWidget(widget);
        m_items.append(new QWidgetItemV2(widget));
    }
    chainTabOrder();
    invalidate();
}

void AdaptiveCardGrid::insertWidget(int index, QWidget* widget) {
    if (widget->parentWidget() != parentWidget())
        addChildWidget(widget);
    m_items.insert(index, new QWidgetItemV2(widget));
    chainTabOrder();
    invalidate();
}

void AdaptiveCardGrid::moveWidget(int from, int to) {
    m_items.move(from, to);
    chainTabOrder();
    invalidate();
}

// Tab walks the cards in grid order.
void AdaptiveCardGrid::chainTabOrder() const {
    const QList<QWidget*> shown = widgets();
    for (int i = 1; i < shown.size(); ++i)
        QWidget::setTabOrder(shown[i - 1], shown[i]);
}

QList<QWidget*> AdaptiveCardGrid::widgets() const {
    QList<QWidget*> widgets;
    for (QLayoutItem* const item : m_items)
        if (QWidget* const widget = item->widget())
            widgets.append(widget);
    return widgets;
}

void AdaptiveCardGrid::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* AdaptiveCardGrid::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* const item = m_items.takeAt(index);
    invalidate();
    return item;
}

// The grid asks at the cell width and, for its size hint, at the widest cell: a widget's item
// keeps its answers for both until the widget changes, where its own layout keeps only the last.
int AdaptiveCardGrid::cellHeight(QLayoutItem& item, int width) {
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

int AdaptiveCardGrid::arrange(const QRect& bounds, bool apply) const {
    const QMargins margins = contentsMargins();
    const QRect inner = bounds.marginsRemoved(margins);
    const CardGridGeometry grid = geometryFor(inner.width());
    int y = inner.top();
    int rowHeight = 0;
    int column = 0;
    for (QLayoutItem* const item : m_items) {
        // Hidden cards take no column, so the next card moves up into their place.
        if (item->isEmpty())
            continue;
        // The row closes only when another card needs room, so no spacing trails the last one. In
        // two columns 14 apart, heights 100, 140 and 80 give 140 + 14 + 80 = 234.
        if (column == grid.columns) {
            y += rowHeight + m_metrics.spacing;
            rowHeight = 0;
            column = 0;
        }
        const int height = cellHeight(*item, grid.cellWidth);
        if (apply) {
            const int x = inner.left() + column * (grid.cellWidth + m_metrics.spacing);
            item->setGeometry(QRect(x, y, grid.cellWidth, height));
        }
        rowHeight = std::max(rowHeight, height);
        ++column;
    }
    return y + rowHeight - inner.top() + margins.top() + margins.bottom();
}

int AdaptiveCardGrid::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// At maxCell both metrics yield one column, so the hint is the height of all shown cards stacked.
QSize AdaptiveCardGrid::sizeHint() const {
    const int width = m_metrics.maxCell;
    return {width, heightForWidth(width)};
}

// Lets the parent shrink below minCell, where computeGrid still gives one narrower column.
QSize AdaptiveCardGrid::minimumSize() const {
    return {0, 0};
}

void AdaptiveCardGrid::setGeometry(const QRect& bounds) {
    QLayout::setGeometry(bounds);
    arrange(bounds, true);
}

} // namespace pelicarte
