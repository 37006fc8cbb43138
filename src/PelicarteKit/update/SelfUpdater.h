#pragma once

#include "PelicarteKit/update/UpdateAbortError.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/services/UpdateChecker.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

namespace pelicarte {

class UpdateReadyObserver;

// The application's own updater: checks the maker's manifest at start and every six hours,
// downloads a newer build into a private folder with its detached signature, checks both, and
// reports it ready. The install replaces the running executable atomically; pressed from the
// banner it relaunches the new one after this process quits, at quit it only replaces.
// GUI thread only.
class SelfUpdater : public QObject {
    Q_OBJECT

public:
    struct Config {
        QUrl manifestURL;
        QString currentVersion;
        std::optional<QString> currentBuild;
        // Made with mode 0700 when missing; one that cannot be made or written aborts.
        QString downloadsFolder;
        QString executable;
        QStringList arguments;
        QByteArray publicKey;
        qint64 maxPayloadBytes = qint64(512) * 1024 * 1024;
        double timeout = 60;
        std::chrono::milliseconds checkInterval = std::chrono::hours(6);
        // The relaunch waits for this process to end.
        qint64 relaunchAfterPid = 0;

        // This process: the settings' server, the bundle's version and build, /proc/self/exe and
        // its arguments, the built-in key, $XDG_DATA_HOME/Pelicarte/Updates.
        static Config forThisProcess();
    };

    static constexpr qint64 maxSignatureBytes = 4096;
    // Why a build without an update key neither checks nor installs.
    static QString updatesOffReason();

    SelfUpdater(UpdateReadyObserver& delegate, Config config, QObject* parent = nullptr);
    ~SelfUpdater() override;

    // The first check now, then one every checkInterval; with no key only the abort is logged.
    void start();
    // A check unless one runs; its manifest outcome comes with checkFinished (at once, failed,
    // when updates are off).
    void checkForUpdates();
    // Only a key of the right size can verify a payload: without one nothing is fetched.
    bool updatesEnabled() const;
    bool canCheckForUpdates() const { return !m_checkRunning && !m_readyPayload; }
    bool hasReadyUpdate() const { return m_readyPayload.has_value(); }

    // The ready update's install action: replace, then relaunch after quitting (unless the
    // delegate postpones it while the user decides something).
    void installAndRelaunch();
    // At quit: a ready update is put in place without a relaunch.
    void installOnQuit();

Q_SIGNALS:
    void checkFinished(const pelicarte::UpdateCheckOutcome& outcome);
    // The new version is started and waits for this process to end: the application quits.
    void relaunchWaitsForQuit();
    void canCheckForUpdatesChanged(bool canCheck);

private:
    QCoro::Task<void> runCheck();
    QCoro::Task<std::optional<UpdateAbortError>> download(AppReleaseManifest manifest);
    std::optional<UpdateAbortError> keepPayload(const QByteArray& payload);
    std::optional<UpdateAbortError> putInPlace();
    void relaunch();
    void abort(const UpdateAbortError& error);

    UpdateReadyObserver& m_delegate;
    const Config m_config;
    QTimer m_periodicCheck;
    TaskHandle m_checking;
    bool m_checkRunning = false;
    std::optional<QString> m_readyPayload; // the verified download
};

} // namespace pelicarte
