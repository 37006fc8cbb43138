#pragma once

class QColor;
class QLabel;
class QString;
class QWidget;

namespace pelicarte {

// A decorative symbol of the catalogue, pixelSize square; the text beside it says it all.
QLabel* symbolLabel(const QString& symbolName, int pixelSize, const QColor& colour,
                    QWidget* parent);

} // namespace pelicarte
