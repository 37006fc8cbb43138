/*
 * Draws a tag in one of two styles fixed at construction. The constants below are shared by
 * sizeHint, which measures the pill, and paintEvent, which places the dot and text, so the two
 * must change together or the name gets clipped. The fixed size policy keeps layouts at the
 * measured size.
 */
#include "PelicarteKit/screens/sessions/TagPill.h"

#include <QPainter>
#include <QPainterPath>

namespace pelicarte {

namespace {

constexpr int compactSide = 10;
constexpr int labelledDot = 8;
constexpr int labelledSpacing = 4;
constexpr int labelledInsetX = 6;
constexpr int labelledInsetY = 2;

QFont captionFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

} // namespace

TagPill::TagPill(const Tag& tag, Style style, QWidget* parent)
    : QWidget(parent), m_tag(tag), m_style(style) {
    setObjectName(QStringLiteral("tagPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style == Style::compact) {
        // This style draws no name, so the tooltip and the accessible name carry it.
        setAccessibleName(tr("Tag: ") + tag.name);
        setToolTip(tag.name);
    } else {
        // Set on the widget itself, so measuring and painting use the same smaller font: 10 pt
        // becomes 8.5 pt.
        setFont(captionFont(font()));
        setAccessibleName(tag.name);
    }
}

QColor TagPill::displayColor(TagColor color) {
    // The platform's standard named colours.
    switch (color) {
    case TagColor::red:
        return {0xFF, 0x3B, 0x30};
    case TagColor::orange:
        return {0xFF, 0x95, 0x00};
    case TagColor::yellow:
        return {0xFF, 0xCC, 0x00};
    case TagColor::green:
        return {0x34, 0xC7, 0x59};
    case TagColor::blue:
        return {0x00, 0x7A, 0xFF};
    case TagColor::purple:
        return {0xAF, 0x52, 0xDE};
    case TagColor::gray:
        return {0x8E, 0x8E, 0x93};
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new colour is not handled.
    return Qt::gray;
}

QSize TagPill::sizeHint() const {
    if (m_style == Style::compact)
        return {compactSide, compactSide};
    const QFontMetrics metrics(font());
    // A name 40 wide in a font 14 high gives 6 * 2 + 8 + 4 + 40 = 64 by 2 * 2 + 14 = 18.
    return {labelledInsetX * 2 + labelledDot + labelledSpacing +
                metrics.horizontalAdvance(m_tag.name),
            labelledInsetY * 2 + std::max(labelledDot, metrics.height())};
}

void TagPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor color = displayColor(m_tag.color);
    if (m_style == Style::compact) {
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(0, 0, compactSide, compactSide), 3, 3);
        return;
    }
    QColor tint = color;
    tint.setAlphaF(0.18);
    painter.setBrush(tint);
    const QRectF capsule = rect();
    // A radius of half the height makes the ends full semicircles.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setBrush(color);
    const qreal middle = capsule.height() / 2;
    painter.drawEllipse(
        QRectF(labelledInsetX, middle - labelledDot / 2.0, labelledDot, labelledDot));
    painter.setPen(palette().color(QPalette::WindowText));
    // At a width of 64 the text starts at 18 and gets 64 - 18 - 6 = 40, just what sizeHint
    // measured for it.
    const int textLeft = labelledInsetX + labelledDot + labelledSpacing;
    painter.drawText(QRect(textLeft, 0, width() - textLeft - labelledInsetX, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_tag.name);
}

} // namespace pelicarte
