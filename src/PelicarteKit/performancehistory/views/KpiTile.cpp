/*
 * Draws one count as a card: symbol and title on the first line, the large figure below, then an
 * optional comparison that wraps. heightForWidth and paintEvent add up the same paddings, gaps and
 * font heights separately, so a change to one must be made in the other. setFigures decides
 * whether new data only needs a repaint or also a new layout.
 */
#include "PelicarteKit/performancehistory/views/KpiTile.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/performancehistory/views/PerformanceStyle.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace pelicarte {

namespace {

constexpr int tilePadding = 12;
constexpr int tileLineGap = 4;
constexpr int tileHeaderGap = 6;

} // namespace

KpiTile::KpiTile(QString title, QString systemImage, QColor accent, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_systemImage(std::move(systemImage)),
      m_accent(std::move(accent)) {
    // The height is fixed to what heightForWidth asks, so a layout doesn't stretch the tile
    // vertically.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives the tile its accessible name before the first real figures arrive.
    setFigures(0, std::nullopt);
}

void KpiTile::setFigures(qint64 liveValue, std::optional<QString> comparison) {
    // Compared before the move below empties `comparison`. Only this text can change the height,
    // as the figure stays on one line; a new count alone just repaints.
    const bool resized = comparison != m_comparison;
    m_liveValue = liveValue;
    m_comparison = std::move(comparison);
    setAccessibleName(m_title + QStringLiteral(": ") + QString::number(liveValue));
    setAccessibleDescription(m_comparison.value_or(QString()));
    if (resized)
        updateGeometry();
    update();
}

void KpiTile::setAccent(const QColor& accent) {
    m_accent = accent;
    update();
}

QSize KpiTile::sizeHint() const {
    // The same 160 as KpiGrid::minimumColumnWidth, so the hint describes a tile in the narrowest
    // column.
    return {160, heightForWidth(160)};
}

// The comparison line wraps at the tile's inner width rather than losing its end.
QRect KpiTile::comparisonBounds(int width) const {
    // A tile 160 wide leaves 160 - 24 = 136 for the text. The floor of 1 keeps the wrapping width
    // positive for tiles of 24 or less.
    const int inner = std::max(1, width - 2 * tilePadding);
    return QFontMetrics(PerformanceStyle::caption2(font()))
        .boundingRect(QRect(0, 0, inner, 0), Qt::AlignLeft | Qt::TextWordWrap,
                      m_comparison.value_or(QString()));
}

int KpiTile::heightForWidth(int width) const {
    const int header = QFontMetrics(PerformanceStyle::caption(font())).height();
    int height = tilePadding + header + tileLineGap +
                 QFontMetrics(PerformanceStyle::figure(font())).height();
    // Without a comparison both its line and the gap above it are left out, so tiles with and
    // without one differ in height.
    if (m_comparison)
        height += tileLineGap + comparisonBounds(width).height();
    return height + tilePadding;
}

QRect KpiTile::titleRect() const {
    const QRect content = rect().adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const int headerHeight = QFontMetrics(PerformanceStyle::caption(font())).height();
    // The symbol is a square as high as the caption line, so the title starts after that height
    // and a gap. With a caption 14 high that is 12 + 14 + 6 = 32.
    const int titleLeft = content.left() + headerHeight + tileHeaderGap;
    return {titleLeft, content.top(), content.right() - titleLeft, headerHeight};
}

// A title too long for the tile is elided; its tooltip then gives it whole.
void KpiTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Measures with the font and rectangle that paintEvent elides with, so the tooltip and the
    // shortened title follow the same test.
    const bool fits = QFontMetrics(PerformanceStyle::caption(font())).horizontalAdvance(m_title) <=
                      titleRect().width();
    setToolTip(fits ? QString() : m_title);
}

void KpiTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PerformanceStyle::paintCard(painter, rect(), palette(), 0.08);
    const QRect content = rect().adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const QFont caption = PerformanceStyle::caption(font());
    const QRect title = titleRect();
    IconCatalogue::paint(painter,
                         QRectF(content.left(), content.top(), title.height(), title.height()),
                         m_systemImage, m_accent);
    painter.setFont(caption);
    painter.setPen(SettingsStyle::secondary(palette()));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(caption).elidedText(m_title, Qt::ElideRight, title.width()));

    const QFont figure = PerformanceStyle::figure(font());
    const int figureTop = content.top() + title.height() + tileLineGap;
    const int figureHeight = QFontMetrics(figure).height();
    painter.setFont(figure);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(content.left(), figureTop, content.width(), figureHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_liveValue));
    if (!m_comparison)
        return;
    painter.setFont(PerformanceStyle::caption2(font()));
    painter.setPen(SettingsStyle::secondary(palette()));
    // For tiles wider than their padding, content.width() equals the width comparisonBounds wraps
    // at, so the lines break where they were measured.
    painter.drawText(QRect(content.left(), figureTop + figureHeight + tileLineGap, content.width(),
                           comparisonBounds(width()).height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *m_comparison);
}

} // namespace pelicarte
