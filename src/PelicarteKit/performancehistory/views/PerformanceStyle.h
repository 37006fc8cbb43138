#pragma once

#include <QColor>
#include <QFont>

class QPainter;
class QPalette;
class QRectF;

// What the sections of the performance page share in how they look.
namespace pelicarte::PerformanceStyle {

// Captions: tile titles, legend labels.
QFont caption(const QFont& body);
// The smallest text: the comparison lines of the tiles.
QFont caption2(const QFont& body);
// The figure of a tile: 32 pixels, semibold.
QFont figure(const QFont& body);
// The rounded box behind a tile or message: the secondary colour at the opacity.
void paintCard(QPainter& painter, const QRectF& box, const QPalette& palette, qreal opacity);

} // namespace pelicarte::PerformanceStyle
