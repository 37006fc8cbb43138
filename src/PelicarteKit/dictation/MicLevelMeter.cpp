/*
 * Draws a rounded level bar whose state is just the last level given. setLevel stores a new level
 * and schedules a repaint, and paintEvent then works out both the width and the colour of the fill
 * from it.
 */
#include "PelicarteKit/dictation/MicLevelMeter.h"

#include <QPainter>

#include <algorithm>

namespace pelicarte {

MicLevelMeter::MicLevelMeter(QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double MicLevelMeter::fillShare(double level) {
    // A level of 0.25 fills 0.55 of the width, and anything from about 0.46 up fills it all.
    return std::clamp(level * 2.2, 0.0, 1.0);
}

void MicLevelMeter::setLevel(double level) {
    if (level == m_level)
        return;
    m_level = level;
    update();
}

QColor MicLevelMeter::fillColor() const {
    return m_level > silenceLevel ? QColor(52, 199, 89) : QColor(142, 142, 147);
}

QSize MicLevelMeter::sizeHint() const {
    return {140, height};
}

void MicLevelMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height / 2.0;
    QColor track = palette().color(QPalette::Text);
    track.setAlphaF(0.12f);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const qreal filled = width() * fillShare(m_level);
    if (filled <= 0)
        return;
    painter.setBrush(fillColor());
    // A fill narrower than the height is widened to it, keeping the ends round: 3 pixels become 5.
    painter.drawRoundedRect(QRectF(0, 0, std::max(filled, qreal(height)), height), radius, radius);
}

} // namespace pelicarte
