/*
 * Keeps the full text apart from the displayed one and cuts it afresh whenever the text or the
 * width changes.
 */
#include "PelicarteKit/sessions/ElidingLabel.h"

#include <QFontMetrics>

namespace pelicarte {

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidingLabel::setFullText(const QString& text) {
    if (text == m_fullText)
        return;
    m_fullText = text;
    elide();
    updateGeometry();
}

QSize ElidingLabel::sizeHint() const {
    // Measured on the full text: a hint taken from the cut text would keep the label from growing
    // back.
    return {fontMetrics().horizontalAdvance(m_fullText) + 2, QLabel::sizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMMM")),
            QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::elide() {
    const QString line = QString(m_fullText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The floor of four "M" widths keeps some text even when the label is narrower.
    setText(fontMetrics().elidedText(line, m_mode, qMax(width(), minimumSizeHint().width())));
}

} // namespace pelicarte
