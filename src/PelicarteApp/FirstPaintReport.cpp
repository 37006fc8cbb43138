/*
 * Watches a window's events until the first paint, prints one line, then detaches.
 */
#include "PelicarteApp/FirstPaintReport.h"

#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace pelicarte {

bool FirstPaintReport::isRequested() {
    return qEnvironmentVariable(environmentKey) == QLatin1String("1");
}

FirstPaintReport::FirstPaintReport(QWidget* window) : QObject(window) {
    window->installEventFilter(this);
}

bool FirstPaintReport::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const auto* const window = static_cast<QWidget*>(watched);
        // Widened before multiplying: 12 s and 345 ns print as 12000000345.
        std::printf("first-paint %lld %dx%d\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                    window->width(), window->height());
        // Piped output is usually buffered, so the flush delivers the line at once.
        std::fflush(stdout);
        // deleteLater() waits for the event loop; removing the filter now keeps another paint from
        // printing again.
        watched->removeEventFilter(this);
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pelicarte
