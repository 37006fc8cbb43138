#pragma once

#include <QColor>
#include <QFrame>

class QVBoxLayout;

namespace pelicarte {

// A full-width connection notice: a tinted block with 10-point rounded corners, its items
// stacked at the leading edge.
class ConnectionNoticeFrame : public QFrame {
    Q_OBJECT

public:
    ConnectionNoticeFrame(const QColor& tint, qreal opacity, QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }

protected:
    QVBoxLayout& stack() const { return *m_stack; }
    // A line of a symbol and a text in the headline font.
    void addHeadline(const QString& symbolName, const QString& text);
    void addSecondaryText(const QString& text);
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
    qreal m_opacity;
    QVBoxLayout* m_stack;
};

} // namespace pelicarte
