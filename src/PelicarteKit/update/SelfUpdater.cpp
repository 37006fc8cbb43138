/*
 * Carries an update from check to install. A timer or a caller starts a check; a newer manifest
 * leads to download, signature verification and a file kept in the updates folder, whose path in
 * m_readyPayload marks an update as ready. The delegate then receives an install action, which may
 * be postponed and ends in replacing the executable and starting the waiting relaunch. Quitting
 * takes the shorter way of replacing alone. Coroutines and callbacks hold a QPointer, since the
 * updater may be destroyed while they wait.
 */
#include "PelicarteKit/update/SelfUpdater.h"

#include "PelicarteKit/update/ExecutableReplacement.h"
#include "PelicarteKit/update/UpdateReadyObserver.h"
#include "PelicarteKit/update/UpdateSignature.h"

#include "PelicarteCore/model/BundleInfo.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/services/SameOriginFetch.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <unistd.h>

namespace pelicarte {

namespace {

using UpdateFetchKind = SameOriginFetchResult::Kind;

// Both callers pass a result that is not ok; that case is listed to keep the switch complete and
// shares the general message with unreachable. A 404 is shown as "(404)".
UpdateAbortError payloadFetchError(const SameOriginFetchResult& fetched) {
    switch (fetched.kind) {
    case UpdateFetchKind::tooLarge:
        return UpdateAbortError::make(UpdateAbortError::payloadTooLarge,
                                      QStringLiteral("The update is larger than allowed."));
    case UpdateFetchKind::redirectRefused:
        return UpdateAbortError::make(
            UpdateAbortError::redirectRefused,
            QStringLiteral("The update download was redirected away from its server."));
    case UpdateFetchKind::unexpectedStatus:
        return UpdateAbortError::make(
            UpdateAbortError::downloadFailed,
            QStringLiteral("The update server returned an unexpected response (%1).")
                .arg(fetched.status));
    case UpdateFetchKind::ok:
    case UpdateFetchKind::unreachable:
        break;
    }
    return UpdateAbortError::make(UpdateAbortError::downloadFailed,
                                  QStringLiteral("The update could not be downloaded."));
}

} // namespace

SelfUpdater::Config SelfUpdater::Config::forThisProcess() {
    const QSettings settings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"));
    Config config;
    config.manifestURL = UpdateChecker::defaultManifestURL(settings);
    config.currentVersion = BundleInfo::shortVersion();
    const QString build = BundleInfo::buildNumber();
    // An empty build number leaves currentBuild absent rather than set to an empty string.
    if (!build.isEmpty())
        config.currentBuild = build;
    config.downloadsFolder = AppPaths::applicationSupport() + QStringLiteral("/Updates");
    // Read before a replacement takes place: once the file has been renamed over, /proc/self/exe
    // no longer names the path to install to.
    config.executable = ExecutableReplacement::runningExecutable();
    // The program name is dropped because the relaunch passes the executable's path itself.
    config.arguments = QCoreApplication::arguments().mid(1);
    config.publicKey = UpdateSignature::builtInPublicKey();
    config.relaunchAfterPid = ::getpid();
    return config;
}

SelfUpdater::SelfUpdater(UpdateReadyObserver& delegate, Config config, QObject* parent)
    : QObject(parent), m_delegate(delegate), m_config(std::move(config)) {
    // This sets the interval alone; the timer runs from start() on.
    m_periodicCheck.setInterval(m_config.checkInterval);
    connect(&m_periodicCheck, &QTimer::timeout, this, &SelfUpdater::checkForUpdates);
}

SelfUpdater::~SelfUpdater() {
    m_checking.cancel();
}

QString SelfUpdater::updatesOffReason() {
    return QStringLiteral("Updates are off: this build was made without an update signing key.");
}

bool SelfUpdater::updatesEnabled() const {
    return m_config.publicKey.size() == UpdateSignature::publicKeyBytes;
}

void SelfUpdater::start() {
    if (!updatesEnabled()) {
        abort(UpdateAbortError::make(UpdateAbortError::checkFailed, updatesOffReason()));
        return;
    }
    m_periodicCheck.start();
    checkForUpdates();
}

// Once an update waits nothing newer is looked for: it goes in at the relaunch or the quit.
void SelfUpdater::checkForUpdates() {
    if (!updatesEnabled()) {
        Q_EMIT checkFinished(UpdateCheckOutcome::failed(updatesOffReason()));
        return;
    }
    // A timer tick during a running check, or while a payload waits, ends here without a signal.
    if (!canCheckForUpdates())
        return;
    // Set before the signal, so a slot that calls checkForUpdates again is turned away instead of
    // starting a second check.
    m_checkRunning = true;
    Q_EMIT canCheckForUpdatesChanged(false);
    const QPointer<SelfUpdater> self(this);
    m_checking = TaskHandle::start([self](CancellationToken) -> QCoro::Task<void> {
        if (self)
            co_await self->runCheck();
        if (!self)
            co_return;
        self->m_checkRunning = false;
        // The value is computed afresh: it stays false when the check left a payload ready, and is
        // true after one that found nothing or failed.
        Q_EMIT self->canCheckForUpdatesChanged(self->canCheckForUpdates());
    });
}

QCoro::Task<void> SelfUpdater::runCheck() {
    const QPointer<SelfUpdater> self(this);
    const UpdateChecker checker(m_config.manifestURL, m_config.timeout);
    const UpdateCheckOutcome outcome =
        co_await checker.check(m_config.currentVersion, m_config.currentBuild);
    if (!self)
        co_return;
    // Sent before the download begins, so listeners learn of a newer version even if fetching it
    // fails later.
    Q_EMIT checkFinished(outcome);
    if (outcome.kind == UpdateCheckOutcome::Kind::failed) {
        abort(UpdateAbortError::make(UpdateAbortError::checkFailed, outcome.reason));
        co_return;
    }
    // Being up to date also reaches the delegate as an abort, told apart by its noUpdateFound
    // code.
    if (outcome.kind == UpdateCheckOutcome::Kind::upToDate) {
        abort(UpdateAbortError::make(UpdateAbortError::noUpdateFound,
                                     QStringLiteral("No newer version is offered.")));
        co_return;
    }
    const std::optional<UpdateAbortError> failure = co_await download(*outcome.manifest);
    // An absent failure means either success or that the updater was destroyed during the
    // download, so self is tested first.
    if (self && failure)
        abort(*failure);
}

// The manifest is taken by value because the coroutine still reads it after its suspensions, when
// a caller's object could be gone.
QCoro::Task<std::optional<UpdateAbortError>> SelfUpdater::download(AppReleaseManifest manifest) {
    const QPointer<SelfUpdater> self(this);
    // Strict parsing rejects a malformed address instead of repairing it. Plain http and an https
    // address without a host are refused before anything is fetched.
    const QUrl url(manifest.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return UpdateAbortError::make(UpdateAbortError::insecureAddress,
                                         QStringLiteral("The update is not offered over HTTPS."));
    const SameOriginFetchResult payload =
        co_await fetchWithinOrigin(url, m_config.maxPayloadBytes, m_config.timeout);
    if (!self)
        co_return std::nullopt;
    if (payload.kind != UpdateFetchKind::ok)
        co_return payloadFetchError(payload);
    // The signature is expected beside the payload: a file named app.bin needs app.bin.sig.
    const SameOriginFetchResult signature = co_await fetchWithinOrigin(
        QUrl(manifest.url + QStringLiteral(".sig")), maxSignatureBytes, m_config.timeout);
    if (!self)
        co_return std::nullopt;
    // A redirect keeps its own error; other failures, an oversized signature among them, count as
    // a missing signature.
    if (signature.kind == UpdateFetchKind::redirectRefused)
        co_return payloadFetchError(signature);
    if (signature.kind != UpdateFetchKind::ok)
        co_return UpdateAbortError::make(UpdateAbortError::signatureMissing,
                                         QStringLiteral("The update's signature is missing."));
    // A manifest without a build uses its version instead, so version 1.4 alone is checked with
    // build 1.4. The signer has to apply the same fallback or verification fails.
    const QString build = manifest.build.value_or(manifest.version);
    const std::optional<QByteArray> decoded = UpdateSignature::decodeSignatureFile(signature.body);
    const QByteArray message = UpdateSignature::signedMessage(
        QCryptographicHash::hash(payload.body, QCryptographicHash::Sha256), manifest.version,
        build);
    // Verification works on the bytes in memory and comes before keepPayload, so a payload that
    // fails it is not written to the folder.
    if (!decoded || !UpdateSignature::verify(m_config.publicKey, *decoded, message))
        co_return UpdateAbortError::make(UpdateAbortError::signatureInvalid,
                                         QStringLiteral("The update's signature is not valid."));
    if (std::optional<UpdateAbortError> failure = keepPayload(payload.body))
        co_return failure;
    // Version 1.4 with build 210 reports "210" and shows "1.4"; without a build, "1.4" is already
    // the build and no display version is passed.
    const std::optional<QString> displayVersion =
        manifest.build ? std::optional<QString>(manifest.version) : std::nullopt;
    m_delegate.automaticUpdateDidBecomeReady(build, displayVersion, [self] {
        if (self)
            self->installAndRelaunch();
    });
    co_return std::nullopt;
}

std::optional<UpdateAbortError> SelfUpdater::keepPayload(const QByteArray& payload) {
    const QString& folder = m_config.downloadsFolder;
    const auto unwritable = [&folder] {
        return UpdateAbortError::make(
            UpdateAbortError::folderUnwritable,
            QStringLiteral("The update folder %1 cannot be written.").arg(folder));
    };
    // Only a real folder of ours that nobody else may enter: never one planted by another user.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()) ||
        AppPaths::usableControlMasterDirectory(folder, ::getuid()).isEmpty())
        return unwritable();
    QTemporaryFile file(folder + QStringLiteral("/update-XXXXXX"));
    // With automatic removal the file would vanish when this method returns, long before the
    // install. The failure branch therefore has to remove it by hand.
    file.setAutoRemove(false);
    // The flush is part of the test because a full disk may show up just when buffered bytes are
    // written out.
    if (!file.open() || file.write(payload) != payload.size() || !file.flush()) {
        file.remove();
        return unwritable();
    }
    // Set last, once the file is complete; from here on canCheckForUpdates is false and the
    // install methods have something to do.
    m_readyPayload = file.fileName();
    return std::nullopt;
}

void SelfUpdater::installAndRelaunch() {
    if (!m_readyPayload)
        return;
    const QPointer<SelfUpdater> self(this);
    // When the delegate postpones, this method returns and the relaunch depends on the delegate
    // running the closure later; otherwise it follows at once.
    if (m_delegate.shouldPostponeApplicationRelaunch([self] {
            if (self)
                self->relaunch();
        }))
        return;
    relaunch();
}

void SelfUpdater::relaunch() {
    if (const std::optional<UpdateAbortError> failure = putInPlace()) {
        abort(*failure);
        return;
    }
    // The new executable is already in place here, so if starting the helper fails, the next
    // manual start still runs the new version.
    m_delegate.updaterWillRelaunchApplication();
    if (!ExecutableReplacement::relaunchAfterExit(m_config.executable, m_config.arguments,
                                                  m_config.relaunchAfterPid)) {
        abort(UpdateAbortError::make(UpdateAbortError::relaunchFailed,
                                     QStringLiteral("The new version could not be started.")));
        return;
    }
    Q_EMIT relaunchWaitsForQuit();
}

// Does nothing after a relaunch has already used up the payload, so quitting on
// relaunchWaitsForQuit does not install twice.
void SelfUpdater::installOnQuit() {
    if (!m_readyPayload)
        return;
    if (const std::optional<UpdateAbortError> failure = putInPlace())
        abort(*failure);
}

std::optional<UpdateAbortError> SelfUpdater::putInPlace() {
    if (!m_readyPayload)
        return UpdateAbortError::make(UpdateAbortError::installFailed,
                                      QStringLiteral("No update is ready."));
    // The path is cleared before the attempt, so a payload is tried once: after a failure
    // hasReadyUpdate is false and a later check may download it again.
    const QString payloadFile = *std::exchange(m_readyPayload, std::nullopt);
    const std::optional<QString> failure =
        ExecutableReplacement::replace(m_config.executable, payloadFile);
    // The bytes have been copied by now or the attempt has failed; either way the download is no
    // longer needed.
    QFile::remove(payloadFile);
    if (failure)
        return UpdateAbortError::make(
            UpdateAbortError::installFailed,
            QStringLiteral("The update could not be installed (%1).").arg(*failure));
    return std::nullopt;
}

void SelfUpdater::abort(const UpdateAbortError& error) {
    m_delegate.updaterDidAbort(error);
}

} // namespace pelicarte
