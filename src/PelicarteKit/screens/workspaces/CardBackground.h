#pragma once

class QPainter;
class QPalette;
class QRectF;

namespace pelicarte {

// The rounded card of the workspace views: the secondary colour at 6 % behind, a 1-point border
// at 18 % inside the edge; the accent ring while it has the keyboard focus.
namespace CardBackground {

void paint(QPainter& painter, const QRectF& bounds, const QPalette& palette, bool focused);

} // namespace CardBackground

} // namespace pelicarte
