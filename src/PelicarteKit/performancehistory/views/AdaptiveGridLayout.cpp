/*
 * Lays items out in equal columns whose number follows the width, and reports the height that
 * results. One walk, arrange, serves both: heightForWidth runs it without placing anything and
 * setGeometry runs it to move the items, so measured and drawn heights agree.
 */
#include "PelicarteKit/performancehistory/views/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace pelicarte {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing,
                                       QWidget* parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_columnSpacing(columnSpacing),
      m_rowSpacing(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    qDeleteAll(m_items);
}

// A row of n columns needs n minimum widths but n - 1 gaps, hence the extra spacing added to the
// width. With a minimum of 150 and a spacing of 10, a width of 480 gives 490 / 160 = 3; a width of
// 100 gives 0, raised to 1.
int AdaptiveGridLayout::columnsFor(int width) const {
    return std::max(1, (width + m_columnSpacing) / (m_minimumColumnWidth + m_columnSpacing));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

// Ownership passes to the caller, as the destructor deletes just the items still in the list.
QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// The height follows the width given (heightForWidth); alone, the grid asks for one column's width
// and the height of its current width, so that a parent never reserves the one-column height.
QSize AdaptiveGridLayout::sizeHint() const {
    const int width = std::max(geometry().width(), m_minimumColumnWidth);
    return {m_minimumColumnWidth, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const {
    return {m_minimumColumnWidth, 0};
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle, which sizeHint reads back through geometry().
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool place) const {
    const int columns = columnsFor(rect.width());
    // Rounds down: 3 columns in a width of 490 with a spacing of 10 get 470 / 3 = 156 each, and 2
    // pixels stay free on the right.
    const int cellWidth = std::max(1, (rect.width() - (columns - 1) * m_columnSpacing) / columns);
    int top = rect.top();
    for (qsizetype rowStart = 0; rowStart < m_items.size(); rowStart += columns) {
        const qsizetype rowEnd = std::min(rowStart + columns, m_items.size());
        int rowHeight = 0;
        for (qsizetype index = rowStart; index < rowEnd; ++index) {
            const QLayoutItem* item = m_items[index];
            rowHeight =
                std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(cellWidth)
                                                              : item->sizeHint().height());
        }
        if (place)
            for (qsizetype index = rowStart; index < rowEnd; ++index)
                m_items[index]->setGeometry(
                    QRect(rect.left() + int(index - rowStart) * (cellWidth + m_columnSpacing), top,
                          cellWidth, rowHeight));
        // Spacing goes between rows only, so an empty grid is 0 high.
        top += rowHeight + (rowEnd < m_items.size() ? m_rowSpacing : 0);
    }
    return top - rect.top();
}

} // namespace pelicarte
