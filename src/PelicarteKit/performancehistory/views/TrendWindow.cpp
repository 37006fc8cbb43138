/*
 * Maps each trend window to its identifier, translated title and length, and derives from that
 * length where the window begins.
 */
#include "PelicarteKit/performancehistory/views/TrendWindow.h"

#include <QCoreApplication>

namespace pelicarte::TrendWindows {

QList<TrendWindow> all() {
    return {TrendWindow::lastHour, TrendWindow::lastDay};
}

QString rawValue(TrendWindow window) {
    return window == TrendWindow::lastHour ? QStringLiteral("lastHour") : QStringLiteral("lastDay");
}

QString title(TrendWindow window) {
    return window == TrendWindow::lastHour
               ? QCoreApplication::translate("PerformanceView", "Last hour")
               : QCoreApplication::translate("PerformanceView", "Last 24 hours");
}

qint64 seconds(TrendWindow window) {
    return window == TrendWindow::lastHour ? 3600 : 86400;
}

QDateTime cutOff(TrendWindow window, const QDateTime& now) {
    // Negated seconds step back in time: for lastHour, 10:30 gives 09:30.
    return now.addSecs(-seconds(window));
}

} // namespace pelicarte::TrendWindows
