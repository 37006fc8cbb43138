#pragma once

#include <QLabel>

namespace pelicarte {

// One symbol of the icon catalogue drawn as plain text at a pixel size, in one colour.
class SymbolGlyph : public QLabel {
    Q_OBJECT

public:
    SymbolGlyph(const QString& symbolName, qreal pixelSize, const QColor& color,
                QWidget* parent = nullptr);

    // The widget's font at a scale of its point size and a weight: the views' text styles.
    static QFont scaledFont(QFont font, qreal scale, int weight = QFont::Normal);
};

} // namespace pelicarte
