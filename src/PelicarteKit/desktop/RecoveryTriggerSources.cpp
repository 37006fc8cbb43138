/*
 * Gathers three platform sources into one object's signals. system() builds the object, wires
 * application state and sleep to it directly, and leaves reachability to watchReachability().
 */
#include "PelicarteKit/desktop/RecoveryTriggerSources.h"

#include "PelicarteKit/desktop/LogindSleepWatcher.h"

#include <QGuiApplication>
#include <QNetworkInformation>
#include <QTimer>

namespace pelicarte {

namespace {

bool usable(QNetworkInformation::Reachability reachability) {
    // Local, Site and Unknown all count as unusable.
    return reachability == QNetworkInformation::Reachability::Online;
}

void watchReachability(RecoveryTriggerSources* sources) {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    const QNetworkInformation* information = QNetworkInformation::instance();
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, sources,
                     [sources](QNetworkInformation::Reachability reachability) {
                         Q_EMIT sources->networkPathChanged(usable(reachability));
                     });
    // The zero timer delays the first report until the event loop runs, so the caller of system()
    // can connect to the signal first.
    QTimer::singleShot(0, sources, [sources, information] {
        Q_EMIT sources->networkPathChanged(usable(information->reachability()));
    });
}

} // namespace

std::shared_ptr<RecoveryTriggerSources> RecoveryTriggerSources::system() {
    auto sources = std::make_shared<RecoveryTriggerSources>();
    // The lambdas capture the plain pointer: a shared one held by the object's own connections
    // would keep it alive. As their context object, it also ends them when destroyed.
    RecoveryTriggerSources* raw = sources.get();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, raw,
                [raw](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        Q_EMIT raw->applicationActivated();
                });
    auto* sleep = new LogindSleepWatcher(QDBusConnection::systemBus(), raw);
    connect(sleep, &LogindSleepWatcher::woke, raw, &RecoveryTriggerSources::machineWoke);
    watchReachability(raw);
    return sources;
}

} // namespace pelicarte
