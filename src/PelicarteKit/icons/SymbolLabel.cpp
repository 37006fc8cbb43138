/*
 * Builds a fixed-size label showing one catalogue symbol in the given colour, with its name kept
 * as a property.
 */
#include "PelicarteKit/icons/SymbolLabel.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QLabel>

namespace pelicarte {

QLabel* symbolLabel(const QString& symbolName, int pixelSize, const QColor& colour,
                    QWidget* parent) {
    auto* const symbol = new QLabel(parent);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setProperty("symbolName", symbolName);
    symbol->setPixmap(IconCatalogue::icon(symbolName, colour, pixelSize).pixmap(pixelSize));
    symbol->setFixedSize(pixelSize, pixelSize);
    symbol->setAccessibleName(QString());
    // Clicks go through to the widget underneath, so the symbol doesn't block its row.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    return symbol;
}

} // namespace pelicarte
