/*
 * Draws a rounded, tinted strip with a symbol and one line telling how old the shown status is.
 * setSince() fills both the label and the accessible name from message(), which shares shortTime()
 * with asOf(), so both texts give the time alike.
 */
#include "PelicarteKit/ui/StaleSnapshotBanner.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace pelicarte {

StaleSnapshotBanner::StaleSnapshotBanner(QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)) {
    // The layout may change the width but keeps the height at the size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto* const symbol = new QLabel(this);
    // Read once here, so the symbol keeps this colour if the palette changes later.
    const QColor tint = palette().color(QPalette::WindowText);
    symbol->setPixmap(
        IconCatalogue::icon(QStringLiteral("wifi.exclamationmark"), tint, 16).pixmap(16, 16));
    row->addWidget(symbol);
    row->addWidget(m_text, 1);
}

void StaleSnapshotBanner::setSince(const QDateTime& since) {
    m_text->setText(message(since));
    setAccessibleName(m_text->text());
}

QString StaleSnapshotBanner::message(const QDateTime& since) {
    return tr("Showing a snapshot from %1 — reconnecting…").arg(shortTime(since));
}

QString StaleSnapshotBanner::shortTime(const QDateTime& since) {
    // Converts to local time first: 14:05 UTC reads as 16:05 two hours east, in the locale's short
    // form. The date is dropped.
    return QLocale().toString(since.toLocalTime().time(), QLocale::ShortFormat);
}

QString StaleSnapshotBanner::asOf(const QDateTime& since) {
    return tr("(as of %1)").arg(shortTime(since));
}

void StaleSnapshotBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    // An alpha of 31 of 255 is about 12%, so the background shows through.
    painter.fillPath(path, QColor(0xFF, 0x95, 0x00, 31));
}

// Empty until setSince() has been called.
QString StaleSnapshotBanner::text() const {
    return m_text->text();
}

} // namespace pelicarte
