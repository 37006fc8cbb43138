#pragma once

#include <QColor>
#include <QLabel>

namespace pelicarte {

// A small label on a capsule of its own colour at a given opacity; the base of the row badges.
class CapsuleBadge : public QLabel {
    Q_OBJECT

public:
    explicit CapsuleBadge(QWidget* parent = nullptr);

    // Text in the colour, on the colour at the opacity; bold when semibold.
    void setTint(const QColor& color, qreal backgroundOpacity, bool semibold);
    QColor tint() const { return m_tint; }
    void setPadding(int horizontal, int vertical);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    qreal m_opacity = 0.15;
};

} // namespace pelicarte
