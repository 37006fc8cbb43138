/*
 * Draws a compact card with a symbol on the left and a label above a bold number. sizeHint and
 * paintEvent use the same insets, gaps and font helpers, so the space asked for matches what is
 * painted. setValue stores the number and asks for both a new layout and a repaint.
 */
#include "PelicarteKit/performancehistory/views/StartedEndedTile.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/performancehistory/views/PerformanceStyle.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace pelicarte {

namespace {

constexpr int stripTileHorizontalInset = 14;
constexpr int stripTileVerticalInset = 10;
constexpr int stripTileSymbolGap = 10;
constexpr int stripTileLineGap = 2;

QFont stripTileLabelFont(const QWidget& widget) {
    return SettingsStyle::font(widget.font(), SettingsStyle::TextStyle::caption);
}

QFont stripTileValueFont(const QWidget& widget) {
    return SettingsStyle::font(widget.font(), SettingsStyle::TextStyle::title3, QFont::Bold);
}

// The symbol is as high as the number's line, so it scales with the font. Both the size hint and
// the painting take it from here.
int stripTileSymbolSize(const QWidget& widget) {
    return QFontMetrics(stripTileValueFont(widget)).height();
}

} // namespace

StartedEndedTile::StartedEndedTile(QString label, QColor accent, QString systemImage,
                                   QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_accent(std::move(accent)),
      m_systemImage(std::move(systemImage)) {
    // Fixed both ways, so the tile gets its width from sizeHint rather than from spare space in
    // the layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setValue(0);
}

void StartedEndedTile::setValue(qint64 value) {
    m_value = value;
    setAccessibleName(m_label + QStringLiteral(": ") + QString::number(value));
    // The number's width is part of the size hint, so going from 99 to 100 may need a wider tile.
    updateGeometry();
    update();
}

QSize StartedEndedTile::sizeHint() const {
    const QFontMetrics label(stripTileLabelFont(*this));
    const QFontMetrics value(stripTileValueFont(*this));
    const int textWidth = std::max(label.horizontalAdvance(m_label),
                                   value.horizontalAdvance(QString::number(m_value)));
    // The extra 2 makes room for QRect::right() being one less than left plus width. With a symbol
    // of 20 and text of 90 the tile is 28 + 20 + 10 + 90 + 2 = 150 wide; painting then starts the
    // text at 44, has its right edge at 135 and so gets 91, enough for the 90.
    return {2 * stripTileHorizontalInset + stripTileSymbolSize(*this) + stripTileSymbolGap +
                textWidth + 2,
            2 * stripTileVerticalInset + label.height() + stripTileLineGap + value.height()};
}

void StartedEndedTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PerformanceStyle::paintCard(painter, rect(), palette(), 0.08);
    const QRect content = rect().adjusted(stripTileHorizontalInset, stripTileVerticalInset,
                                          -stripTileHorizontalInset, -stripTileVerticalInset);
    const int symbol = stripTileSymbolSize(*this);
    // Centred on the content's height, so the symbol sits beside the label and number together
    // rather than beside one line.
    IconCatalogue::paint(
        painter, QRectF(content.left(), content.center().y() - symbol / 2.0, symbol, symbol),
        m_systemImage, m_accent);
    const int textLeft = content.left() + symbol + stripTileSymbolGap;
    const QFont label = stripTileLabelFont(*this);
    const int labelHeight = QFontMetrics(label).height();
    painter.setFont(label);
    painter.setPen(SettingsStyle::secondary(palette()));
    painter.drawText(QRect(textLeft, content.top(), content.right() - textLeft, labelHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_label);
    painter.setFont(stripTileValueFont(*this));
    painter.setPen(palette().color(QPalette::WindowText));
    // Aligned to the top, so the number sits right under the label's gap whatever the rectangle's
    // height. At the hinted size that height is the number's line plus 11, which only leaves room
    // below.
    painter.drawText(QRect(textLeft, content.top() + labelHeight + stripTileLineGap,
                           content.right() - textLeft, content.bottom() - labelHeight),
                     Qt::AlignLeft | Qt::AlignTop, QString::number(m_value));
}

} // namespace pelicarte
