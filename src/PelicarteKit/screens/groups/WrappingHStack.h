#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pelicarte {

// A flow layout: children left to right at their ideal sizes, a new line whenever the next child
// would pass the width. Nothing is cached: every pass measures the children again.
class WrappingHStack : public QLayout {
    Q_OBJECT

public:
    struct Arrangement {
        QSizeF size;
        // One per child in child order, from the layout's top-left corner.
        QList<QRectF> frames;
    };

    // Breaks a line only when a child would pass maxWidth, never when it just reaches it; the
    // first child of a line stays at x 0 however wide it is.
    static Arrangement computeLayout(qreal maxWidth, const QList<QSizeF>& subviews,
                                     qreal horizontalSpacing, qreal verticalSpacing);

    WrappingHStack(qreal horizontalSpacing, qreal verticalSpacing, QWidget* parent = nullptr);
    ~WrappingHStack() override;

    // The arranged size for a width; an open width puts every child on one line.
    QSizeF sizeThatFits(std::optional<qreal> width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& bounds) override;

private:
    QList<QLayoutItem*> shownItems() const;
    QList<QSizeF> idealSizes(const QList<QLayoutItem*>& items) const;

    qreal m_horizontalSpacing;
    qreal m_verticalSpacing;
    QList<QLayoutItem*> m_items;
};

} // namespace pelicarte
