#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace pelicarte {

// The span of the trend chart and of the started and ended totals.
enum class TrendWindow { lastHour, lastDay };

namespace TrendWindows {

// Every case, in the picker's order.
QList<TrendWindow> all();
QString rawValue(TrendWindow window);
QString title(TrendWindow window);
qint64 seconds(TrendWindow window);
// The oldest moment the window still holds: now minus its span, itself included.
QDateTime cutOff(TrendWindow window, const QDateTime& now);

} // namespace TrendWindows

} // namespace pelicarte
