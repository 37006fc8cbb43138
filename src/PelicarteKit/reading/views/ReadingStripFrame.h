#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace pelicarte {

// A full-width strip of the readable overlay: a translucent fill and, for the highlighted
// strips, a 3-point bar of the accent along the leading edge. The bar is painted, not a widget,
// so it is never exposed as an element.
class ReadingStripFrame : public QWidget {
    Q_OBJECT

public:
    ReadingStripFrame(QColor fill, std::optional<QColor> bar, QWidget* parent = nullptr,
                      qreal cornerRadius = 0);

    QColor fill() const { return m_fill; }
    std::optional<QColor> bar() const { return m_bar; }

    static constexpr int barWidth = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    std::optional<QColor> m_bar;
    qreal m_cornerRadius;
};

} // namespace pelicarte
