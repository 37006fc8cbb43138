/*
 * Keeps the full text apart from the cut text that the QLabel holds, and cuts again whenever the
 * text or the size changes. Size hints are measured from the full text, so a label that was once
 * narrow can still ask for more room. Painting goes through a text layout of its own when some
 * characters need another font, and through QLabel otherwise.
 */
#include "PelicarteKit/screens/sessions/ElidingLabel.h"

#include "Kestrix/view/PresentationFonts.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace pelicarte {

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidingLabel::setFullText(const QString& text) {
    if (text == m_fullText)
        return;
    m_fullText = text;
    // The cache is checked against the font alone, so a new text has to clear it before elide()
    // asks for the widths.
    m_widths.reset();
    elide();
    // The cut text may come out the same as before although the full width, and with it the hint,
    // has changed.
    updateGeometry();
}

QSize ElidingLabel::sizeHint() const {
    return {widths().full + 2, QLabel::sizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const {
    return {widths().shortest, QLabel::minimumSizeHint().height()};
}

const ElidingLabel::Widths& ElidingLabel::widths() const {
    if (!m_widths || m_widths->font != font()) {
        const QFontMetrics metrics = fontMetrics();
        m_widths = Widths{font(), metrics.horizontalAdvance(m_fullText),
                          metrics.horizontalAdvance(QStringLiteral("MMMM"))};
    }
    return *m_widths;
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
    // This is the text already cut by elide(), so the format ranges match what is drawn.
    const QString shown = text();
    const auto formats = kestrix::PresentationFonts::shared().formats(shown, font());
    if (formats.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    QTextLayout layout(shown, font());
    layout.setFormats(formats);
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    layout.endLayout();
    double top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - line.height()) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - line.height();
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    QPainter painter(this);
    painter.setPen(palette().color(group, foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}

void ElidingLabel::elide() {
    const QString line = QString(m_fullText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // If "MMMM" measures 48 and the label is 30 wide, the text is still cut for 48.
    setText(fontMetrics().elidedText(line, m_mode, qMax(width(), widths().shortest)));
}

} // namespace pelicarte
