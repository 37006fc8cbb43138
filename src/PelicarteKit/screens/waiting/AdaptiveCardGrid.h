#pragma once

#include <QLayout>
#include <QList>

namespace pelicarte {

// The columns of a card grid for one width: as many cells side by side as fit at their minimum
// width, each as wide as the width then allows but never wider than the maximum.
struct CardGridGeometry {
    int columns = 1;
    int cellWidth = 0;
    bool operator==(const CardGridGeometry&) const = default;
};

CardGridGeometry computeGrid(int width, int minCell, int maxCell, int spacing);

// Cards in rows of computeGrid's columns, from the leading edge; a row is as tall as its tallest
// cell, and each cell keeps its own height at the top of its row.
class AdaptiveCardGrid : public QLayout {
    Q_OBJECT

public:
    struct Metrics {
        int minCell;
        int maxCell;
        int spacing;
    };
    // The waiting cards' grid and the workspace cards' grid.
    static constexpr Metrics waitingMetrics{300, 460, 14};
    static constexpr Metrics workspaceMetrics{240, 360, 12};

    explicit AdaptiveCardGrid(Metrics metrics, QWidget* parent = nullptr);
    ~AdaptiveCardGrid() override;

    CardGridGeometry geometryFor(int width) const;
    // The cards, in order; does nothing when they are already so. Widgets left out stay alive
    // (their owner deletes them); Tab then walks the cards in this order.
    void setWidgets(const QList<QWidget*>& widgets);
    // One card placed at index, or moved there from another place; the other cards keep the
    // heights they measured. A card deleted leaves the grid on its own.
    void insertWidget(int index, QWidget* widget);
    void moveWidget(int from, int to);
    QList<QWidget*> widgets() const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& bounds) override;

private:
    static int cellHeight(QLayoutItem& item, int width);
    void chainTabOrder() const;
    // Lays the shown cards out in a width from the origin; returns the height used.
    int arrange(const QRect& bounds, bool apply) const;

    Metrics m_metrics;
    QList<QLayoutItem*> m_items;
};

} // namespace pelicarte
