#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QAction;

namespace pelicarte {

// The symbols of menu entries, from the icon catalogue (numbered circles such as "4.circle",
// "4.circle.fill" included). An entry keeps its symbol's name in "symbolName".
namespace MenuSymbols {

QIcon icon(const QString& symbolName, const QColor& color);
void set(QAction& action, const QString& symbolName);

} // namespace MenuSymbols

} // namespace pelicarte
