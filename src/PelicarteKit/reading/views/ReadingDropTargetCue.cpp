/*
 * Lays out a capsule with an icon and a caption once, and paints the dashed frame around it in
 * each paint event. The capsule's colours are fixed at construction from the light flag, while the
 * border's accent is read from the palette at every paint. The widget does not follow its parent's
 * size, so its owner has to set the geometry.
 */
#include "PelicarteKit/reading/views/ReadingDropTargetCue.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/SymbolLabel.h"
#include "PelicarteKit/reading/views/ReadingColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr int cueBorderWidth = 2;
constexpr qreal cueDash = 8;
constexpr qreal cueGap = 6;

} // namespace

ReadingDropTargetCue::ReadingDropTargetCue(bool isLight, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dropTargetCue"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto* const column = new QVBoxLayout(this);
    // The capsule's top sits 12 points below the overlay's top edge.
    column->setContentsMargins(0, 12, 0, 0);
    auto* const capsule = new QWidget(this);
    capsule->setObjectName(QStringLiteral("dropTargetCapsule"));
    capsule->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QColor material = ReadingColors::thinMaterial(isLight);
    // The selector by object name keeps the background off the icon and label inside. HexArgb
    // carries the material's alpha into the style sheet. The radius is half a text line plus the
    // row's vertical margin of 5, so a 16 high line gives 13; change the two together.
    capsule->setStyleSheet(QStringLiteral("#dropTargetCapsule { background: %1; border-radius: "
                                          "%2px; }")
                               .arg(material.name(QColor::HexArgb))
                               .arg(capsule->fontMetrics().height() / 2 + 5));
    auto* const row = new QHBoxLayout(capsule);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(4);
    const QColor text = ReadingColors::primaryText(isLight);
    row->addWidget(symbolLabel(QStringLiteral("paperclip"), 12, text, capsule));
    auto* const label = new QLabel(tr("Drop to attach"), capsule);
    label->setTextFormat(Qt::PlainText);
    QFont caption = label->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    caption.setWeight(QFont::DemiBold);
    label->setFont(caption);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, text);
    label->setPalette(colours);
    row->addWidget(label);
    // The alignment keeps the capsule at its own size instead of stretching it across the overlay.
    column->addWidget(capsule, 0, Qt::AlignTop | Qt::AlignHCenter);
    column->addStretch(1);
}

void ReadingDropTargetCue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An inner border: the line lies wholly inside the inset rectangle.
    const qreal half = cueBorderWidth / 2.0;
    // With an inset of 6 and half a line of 1, a 400 by 300 widget gets a path from 7,7 that is
    // 386 by 286, and the stroke covers 6 to 8 on the left.
    const QRectF frame =
        QRectF(rect()).adjusted(inset + half, inset + half, -inset - half, -inset - half);
    QPen pen(IconCatalogue::accent(palette()), cueBorderWidth);
    // Dash lengths count in line widths.
    pen.setDashPattern({cueDash / cueBorderWidth, cueGap / cueBorderWidth});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The path runs through the middle of the line, so its radius is 11 for the outer edge to come
    // out at 12.
    painter.drawRoundedRect(frame, cornerRadius - half, cornerRadius - half);
}

} // namespace pelicarte
