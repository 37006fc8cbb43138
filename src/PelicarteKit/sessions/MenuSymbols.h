#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QAction;

namespace pelicarte {

// The symbols of menu entries: the icon catalogue's, plus the numbered circles ("4.circle",
// "4.circle.fill") that its font lacks. An entry keeps its symbol's name in "symbolName".
namespace MenuSymbols {

QIcon icon(const QString& symbolName, const QColor& color);
void set(QAction& action, const QString& symbolName);

} // namespace MenuSymbols

} // namespace pelicarte
