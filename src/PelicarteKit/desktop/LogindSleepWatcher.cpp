/*
 * Subscribes to logind's sleep signal on construction and passes on only its second half as
 * woke().
 */
#include "PelicarteKit/desktop/LogindSleepWatcher.h"

namespace pelicarte {

LogindSleepWatcher::LogindSleepWatcher(QDBusConnection bus, QObject* parent) : QObject(parent) {
    m_watching = bus.isConnected() &&
                 bus.connect(QStringLiteral("org.freedesktop.login1"),
                             QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"),
                             QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWatcher::prepareForSleep(bool starting) {
    // The signal comes twice per sleep, with true before and false after, so true is ignored.
    if (!starting)
        Q_EMIT woke();
}

} // namespace pelicarte
