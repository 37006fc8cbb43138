/*
 * Lays children out in lines through one pure function, computeLayout, which serves the size
 * queries and setGeometry alike, so the height promised for a width matches the lines placed.
 * Items that report themselves empty, such as hidden widgets, take no room. The layout owns its
 * items until takeAt hands one out.
 */
#include "PelicarteKit/screens/groups/WrappingHStack.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelicarte {

// Width 100, spacings 10 and 5, children 40x20, 50x30 and 30x10: the second ends exactly at 100
// and stays, the third wraps to y 35, and the size is 100 by 45.
WrappingHStack::Arrangement WrappingHStack::computeLayout(qreal maxWidth,
                                                          const QList<QSizeF>& subviews,
                                                          qreal horizontalSpacing,
                                                          qreal verticalSpacing) {
    Arrangement arrangement;
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal widestLine = 0;
    for (const QSizeF& size : subviews) {
        // The test on x keeps a child wider than the whole line from opening an empty line above
        // itself.
        if (x > 0 && x + size.width() > maxWidth) {
            widestLine = std::max(widestLine, x - horizontalSpacing);
            y += lineHeight + verticalSpacing;
            x = 0;
            lineHeight = 0;
        }
        arrangement.frames.append(QRectF(QPointF(x, y), size));
        x += size.width() + horizontalSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    // x includes a spacing after the last child, taken off here. With no children the difference
    // is not positive, and widestLine keeps the width at 0.
    arrangement.size = QSizeF(std::max(widestLine, x - horizontalSpacing), y + lineHeight);
    return arrangement;
}

WrappingHStack::WrappingHStack(qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent)
    : QLayout(parent), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrappingHStack::~WrappingHStack() {
    qDeleteAll(m_items);
}

void WrappingHStack::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* WrappingHStack::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // From here the caller owns the item; the destructor deletes just what is still in the list.
    return m_items.takeAt(index);
}

QList<QLayoutItem*> WrappingHStack::shownItems() const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            shown.append(item);
    return shown;
}

QList<QSizeF> WrappingHStack::idealSizes(const QList<QLayoutItem*>& items) const {
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem* item : items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

QSizeF WrappingHStack::sizeThatFits(std::optional<qreal> width) const {
    // No child passes an infinite width, so no line breaks.
    const qreal maxWidth = width.value_or(std::numeric_limits<qreal>::infinity());
    return computeLayout(maxWidth, idealSizes(shownItems()), m_horizontalSpacing, m_verticalSpacing)
        .size;
}

int WrappingHStack::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const qreal inner = width - margins.left() - margins.right();
    // Rounded up, so that a fractional height does not cut off the last line.
    return int(std::ceil(sizeThatFits(inner).height())) + margins.top() + margins.bottom();
}

QSize WrappingHStack::sizeHint() const {
    const QMargins margins = contentsMargins();
    return sizeThatFits(std::nullopt).toSize().grownBy(margins);
}

QSize WrappingHStack::minimumSize() const {
    // As narrow as the widest child; the height follows the width granted.
    QSizeF widest;
    for (const QSizeF& size : idealSizes(shownItems()))
        widest = widest.expandedTo(size);
    return widest.toSize().grownBy(contentsMargins());
}

void WrappingHStack::setGeometry(const QRect& bounds) {
    QLayout::setGeometry(bounds);
    const QRect inner = bounds.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = shownItems();
    const Arrangement arrangement =
        computeLayout(inner.width(), idealSizes(items), m_horizontalSpacing, m_verticalSpacing);
    // Frames match items by index because both come from the same shownItems() list. They start at
    // 0, 0 and are moved inside the margins here.
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setGeometry(arrangement.frames[i].translated(inner.topLeft()).toAlignedRect());
}

} // namespace pelicarte
