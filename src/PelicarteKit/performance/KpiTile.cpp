/*
 * Paints a card with an icon and title, a large number and an optional comparison line. setFigures
 * and setAccent store new values and ask for a repaint. heightForWidth and paintEvent add up the
 * same fonts and gaps separately, so a change to the layout in one needs the same change in the
 * other.
 */
#include "PelicarteKit/performance/KpiTile.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/performance/PerformanceStyle.h"
#include "PelicarteKit/settings/SettingsStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace pelicarte {

namespace {

constexpr int tilePadding = 12;
constexpr int tileLineGap = 4;
constexpr int tileHeaderGap = 6;

} // namespace

KpiTile::KpiTile(QString title, QString systemImage, QColor accent, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_systemImage(std::move(systemImage)),
      m_accent(std::move(accent)) {
    // The fixed vertical policy holds the tile to the height sizeHint reports, which is why a
    // change of that height has to be announced.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFigures(0, std::nullopt);
}

void KpiTile::setFigures(qint64 liveValue, std::optional<QString> comparison) {
    // Compared before m_comparison is overwritten. Only gaining or losing the line changes the
    // height; a new text in it needs no more than a repaint.
    const bool resized = comparison.has_value() != m_comparison.has_value();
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
    return {160, heightForWidth(160)};
}

int KpiTile::heightForWidth(int) const {
    // The width plays no part, as no text wraps. With line heights of 14 and 30 the tile is 12 +
    // 14 + 4 + 30 + 12 = 72 high; a comparison line of 13 adds 4 + 13, giving 89.
    const int header = QFontMetrics(PerformanceStyle::caption(font())).height();
    int height = tilePadding + header + tileLineGap +
                 QFontMetrics(PerformanceStyle::figure(font())).height();
    if (m_comparison)
        height += tileLineGap + QFontMetrics(PerformanceStyle::caption2(font())).height();
    return height + tilePadding;
}

void KpiTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PerformanceStyle::paintCard(painter, rect(), palette(), 0.08);
    const QRect content = rect().adjusted(tilePadding, tilePadding, -tilePadding, -tilePadding);
    const QFont caption = PerformanceStyle::caption(font());
    // The icon is a square as high as the title line, so it grows with the font.
    const int headerHeight = QFontMetrics(caption).height();
    IconCatalogue::paint(painter, QRectF(content.left(), content.top(), headerHeight, headerHeight),
                         m_systemImage, m_accent);
    painter.setFont(caption);
    painter.setPen(SettingsStyle::secondary(palette()));
    const int titleLeft = content.left() + headerHeight + tileHeaderGap;
    painter.drawText(QRect(titleLeft, content.top(), content.right() - titleLeft, headerHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);

    const QFont figure = PerformanceStyle::figure(font());
    const int figureTop = content.top() + headerHeight + tileLineGap;
    const int figureHeight = QFontMetrics(figure).height();
    painter.setFont(figure);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(content.left(), figureTop, content.width(), figureHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_liveValue));
    if (!m_comparison)
        return;
    const QFont small = PerformanceStyle::caption2(font());
    painter.setFont(small);
    painter.setPen(SettingsStyle::secondary(palette()));
    // A comparison too long for the card ends in an ellipsis instead of being cut off.
    painter.drawText(
        QRect(content.left(), figureTop + figureHeight + tileLineGap, content.width(),
              QFontMetrics(small).height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(small).elidedText(*m_comparison, Qt::ElideRight, content.width()));
}

} // namespace pelicarte
