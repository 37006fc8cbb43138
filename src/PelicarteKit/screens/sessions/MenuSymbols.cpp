#include "PelicarteKit/screens/sessions/MenuSymbols.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QAction>
#include <QApplication>

namespace pelicarte {

QIcon MenuSymbols::icon(const QString& symbolName, const QColor& color) {
    return IconCatalogue::icon(symbolName, color);
}

void MenuSymbols::set(QAction& action, const QString& symbolName) {
    const QColor text = qApp ? QApplication::palette().color(QPalette::Text) : QColor(Qt::black);
    action.setIcon(icon(symbolName, text));
    action.setProperty("symbolName", symbolName);
}

} // namespace pelicarte
