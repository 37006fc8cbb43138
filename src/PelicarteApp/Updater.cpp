#include "PelicarteApp/Updater.h"

#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/update/ApplicationUpdateSurroundings.h"
#include "PelicarteKit/update/SelfUpdater.h"
#include "PelicarteKit/update/UpdateCheckDialog.h"
#include "PelicarteKit/update/UpdateReadyCallbackAdapter.h"
#include "PelicarteKit/update/UpdateReadyObserver.h"

#include <QCoreApplication>
#include <QPointer>

namespace pelicarte::Updater {

namespace {

SelfUpdater* madeUpdater = nullptr;

UpdateReadyObserver& updateReadyObserver() {
    static UpdateReadyCallbackAdapter* const callbacks =
        new UpdateReadyCallbackAdapter(UpdateReadyModel::shared());
    ApplicationUpdateSurroundings& application = ApplicationUpdateSurroundings::shared();
    static UpdateReadyObserver* const observer =
        new UpdateReadyObserver(*callbacks, {.decisions = application,
                                             .notificationCenter = *qApp,
                                             .timers = DelayedActionScheduling::timers(),
                                             .clock = application,
                                             .systemLog = application});
    return *observer;
}

} // namespace

SelfUpdater& updaterController() {
    if (!madeUpdater) {
        madeUpdater = new SelfUpdater(updateReadyObserver(), SelfUpdater::Config::forThisProcess());
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, madeUpdater,
                         &SelfUpdater::installOnQuit);
        QObject::connect(madeUpdater, &SelfUpdater::relaunchWaitsForQuit, qApp,
                         &QCoreApplication::quit);
        madeUpdater->start();
    }
    return *madeUpdater;
}

void startUpdaterOnLaunch() {
    updaterController();
}

void checkForUpdatesInteractive() {
    SelfUpdater& updater = updaterController();
    auto* const dialog = new UpdateCheckDialog();
    QObject::connect(&updater, &SelfUpdater::checkFinished, dialog, &UpdateCheckDialog::showOutcome,
                     Qt::SingleShotConnection);
    dialog->show();
    updater.checkForUpdates();
}

bool canCheckForUpdatesInteractive() {
    return !madeUpdater || madeUpdater->canCheckForUpdates();
}

} // namespace pelicarte::Updater
