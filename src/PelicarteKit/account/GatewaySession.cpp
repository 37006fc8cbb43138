#include "PelicarteKit/account/GatewaySession.h"

#include "PelicarteCore/concurrency/BlockingCall.h"
#include "PelicarteCore/persistence/SecretStoreError.h"
#include "PelicarteCore/telemetry/TelemetryReporter.h"
#include "PelicarteKit/account/CredentialPersistenceError.h"
#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/account/IdentityClient.h"
#include "PelicarteKit/events/AppEventBus.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QPointer>

namespace pelicarte {

namespace {

const QString signingIn = QStringLiteral("Signing in…");
const QString signedIn = QStringLiteral("Signed in.");
const QString failurePrefix = QStringLiteral("Sign-in couldn't be completed: ");
const QString keyringLocked =
    QStringLiteral("Your keyring is locked, so your sign-in couldn't be read. Unlock the keyring "
                   "and start Pelicarte again, or sign in.");
const QString unreadableStore = QStringLiteral("Your sign-in couldn't be read from your keyring: ");

struct ErrorFacts {
    QString description;
    QString technicalDetail;
    QString code; // stable "domain#code"
};

ErrorFacts factsOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const IdentityClient::AuthError& auth) {
        const int kind = static_cast<int>(auth.kind());
        static const char* const names[] = {"network", "server", "invalidResponse", "unauthorized"};
        QString detail = QStringLiteral("IdentityClient.AuthError.") + QLatin1String(names[kind]);
        if (auth.kind() == IdentityClient::AuthError::Kind::server)
            detail += QStringLiteral("(status: %1, %2)").arg(auth.status()).arg(auth.message());
        else if (!auth.message().isEmpty())
            detail += QStringLiteral("(%1)").arg(auth.message());
        return {auth.errorDescription(), detail,
                QStringLiteral("IdentityClient.AuthError#%1").arg(kind)};
    } catch (const CredentialPersistenceError& persistence) {
        return {persistence.errorDescription(), QStringLiteral("CredentialPersistenceError"),
                QStringLiteral("GatewaySession.CredentialPersistenceError#0")};
    } catch (const std::exception& other) {
        const QString text = QString::fromLocal8Bit(other.what());
        return {text, text, QStringLiteral("std::exception#0")};
    }
}

std::shared_ptr<GatewayKeyStore> systemStore() {
    return std::make_shared<GatewayKeyStore>(GatewayKeyStore::production());
}

} // namespace

GatewaySession::GatewaySession(QObject* parent) : GatewaySession(systemStore(), parent) {}

GatewaySession::GatewaySession(std::shared_ptr<GatewayKeyStore> store, QObject* parent)
    : QObject(parent), m_sources{std::move(store), std::make_shared<IdentityClient>(
                                                       new QNetworkAccessManager(this))} {}

GatewaySession::GatewaySession(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)) {}

GatewaySession::~GatewaySession() {
    if (m_mintTask)
        m_mintTask->cancel();
}

void GatewaySession::postToTelemetry(const TelemetryEvent& event) {
    TelemetryReporter::post(event);
}

QCoro::Task<> GatewaySession::restoreStoredState() {
    if (std::exchange(m_restoreStarted, true))
        co_return;
    const QPointer<GatewaySession> alive(this);
    const quint64 attempt = m_mintAttemptGeneration;
    std::optional<GatewayStoredState> stored;
    std::exception_ptr failure;
    auto reading = awaitBlockingCall(
        [credentials = m_sources.credentials] { return credentials->loadStoredState(); });
    try {
        stored = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A sign-in or sign-out while the keyring was asked is newer than what it held.
    if (!alive || !isCurrent(attempt) || isSignedIn())
        co_return;
    if (failure)
        reportUnreadableStore(failure);
    else
        publishStoredState(*stored);
}

void GatewaySession::publishStoredState(const GatewayStoredState& stored) {
    if (stored.apiKey) {
        m_apiKey.set(stored.apiKey);
        m_userId.set(stored.userId);
        m_statusMessage.set(signedIn);
    }
    if (stored.pendingSignOut && stored.sessionCookie) {
        submitPendingSignOut(*stored.pendingSignOut, *stored.sessionCookie);
        return;
    }
    m_sessionCookie.set(stored.sessionCookie);
}

void GatewaySession::reportUnreadableStore(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SecretStoreError& store) {
        m_statusMessage.set(store.isLocked() ? keyringLocked
                                             : unreadableStore + store.description());
    } catch (const std::exception& other) {
        m_statusMessage.set(unreadableStore + QString::fromUtf8(other.what()));
    }
}

QCoro::Task<std::optional<QString>> GatewaySession::storedSessionCookie() const {
    return awaitBlockingCall(
        [credentials = m_sources.credentials] { return credentials->loadSessionCookie(); });
}

QString GatewaySession::deviceLabel() {
    const QString host = QHostInfo::localHostName();
    return host.isEmpty() ? QStringLiteral("this computer") : host;
}

AccountDisplayState GatewaySession::accountState() const {
    return accountDisplayState(isSignedIn(), m_sessionExpired.get());
}

void GatewaySession::applySessionCookie(const QString& cookie) {
    if (m_isMinting.get() || m_rejectedExpiredSessionCookie == cookie)
        return;
    const bool keyHeld = isSignedIn();
    const bool newCookie = m_sessionCookie.get() != cookie;
    const bool expired = m_sessionExpired.get();
    const bool throttleOpen =
        !m_lastExpiredRemintFailureAt ||
        m_lastExpiredRemintFailureAt->secsTo(clock()) >= remintThrottleSeconds;
    const bool proceed = (!keyHeld || newCookie) ? (newCookie || !expired || throttleOpen)
                                                 : (expired && throttleOpen);
    if (!proceed)
        return;
    m_rejectedExpiredSessionCookie.reset();
    if (!m_sources.credentials->saveSessionCookie(cookie)) {
        m_sessionCookie.set(std::nullopt);
        m_mintFailed.set(true);
        m_statusMessage.set(failurePrefix +
                            QStringLiteral("your secure session couldn't be saved."));
        return;
    }
    m_sessionCookie.set(cookie);
    mint(cookie);
}

void GatewaySession::mint(const QString& cookie) {
    m_statusMessage.set(signingIn);
    m_mintFailed.set(false);
    m_mintNeedsFreshSignIn.set(false);
    m_isMinting.set(true);
    GatewayCredentialStoring& credentials = *m_sources.credentials;
    const std::optional<QString> previousKeyId = credentials.loadKeyId();
    const auto lifecycle = credentials.prepareClientLifecycle();
    if (!lifecycle) {
        m_isMinting.set(false);
        m_mintFailed.set(true);
        m_statusMessage.set(failurePrefix +
                            QStringLiteral("secure credential state couldn't be prepared."));
        return;
    }
    const quint64 attempt = ++m_mintAttemptGeneration;
    const CancellationToken cancellation;
    m_mintTask = cancellation;
    runMint(attempt, cancellation, cookie, *lifecycle, previousKeyId);
}

QCoro::Task<> GatewaySession::runMint(quint64 attempt, CancellationToken cancellation,
                                      QString cookie, GatewayClientLifecycle lifecycle,
                                      std::optional<QString> previousKeyId) {
    // The session may be destroyed while a request is in flight: hold it weakly.
    const QPointer<GatewaySession> self(this);
    const std::shared_ptr<GatewayKeyIssuing> identity = m_sources.identity;
    GatewayKeyIssuing::RotateRequest request{.sessionCookie = cookie,
                                             .deviceLabel = deviceLabel(),
                                             .clientInstanceId = lifecycle.instanceId,
                                             .clientInstanceGeneration = lifecycle.generation,
                                             .previousKeyId = previousKeyId};
    GatewayKeyIssuing::MintResult result;
    std::exception_ptr failure;
    try {
        auto rotation = identity->rotateGatewayKey(std::move(request));
        result = co_await std::move(rotation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self || !self->isCurrent(attempt))
            co_return;
        if (cancellation.isCancelled())
            self->finishMintTask();
        else
            self->failMint(failure, cookie);
        co_return;
    }
    if (!self)
        co_return;
    const GatewayKeyIssuing::KeyRevocation newKey{result.keyId, cookie};
    if (!isCurrent(attempt) || cancellation.isCancelled()) {
        // A key nobody will use: take it back.
        revokeInBackground(newKey);
        if (isCurrent(attempt))
            finishMintTask();
        co_return;
    }
    if (!m_sources.credentials->saveGatewayKey(result)) {
        m_sources.credentials->clearGatewayCredential();
        try {
            auto revocation = identity->revokeKey(newKey);
            co_await std::move(revocation);
        } catch (...) {
            // The failure to store is what the user sees; the key expires on its own.
        }
        if (!self || !isCurrent(attempt))
            co_return;
        if (cancellation.isCancelled())
            finishMintTask();
        else
            failMint(std::make_exception_ptr(CredentialPersistenceError()), cookie);
        co_return;
    }
    m_rejectedExpiredSessionCookie.reset();
    m_lastExpiredRemintFailureAt.reset();
    m_apiKey.set(result.apiKey);
    m_userId.set(result.userId);
    m_statusMessage.set(signedIn);
    m_mintFailed.set(false);
    m_mintNeedsFreshSignIn.set(false);
    m_sessionExpired.set(false);
    Q_EMIT AppEventBus::shared().didSignIn();
    finishMintTask();
}

void GatewaySession::failMint(const std::exception_ptr& error, const QString& cookie) {
    const ErrorFacts facts = factsOf(error);
    bool refused = false;
    try {
        std::rethrow_exception(error);
    } catch (const IdentityClient::AuthError& auth) {
        refused = auth.kind() == IdentityClient::AuthError::Kind::unauthorized;
    } catch (...) {
    }
    if (refused) {
        m_sources.credentials->clearSessionCookie();
        m_rejectedExpiredSessionCookie = cookie;
        m_sessionCookie.set(std::nullopt);
        m_mintNeedsFreshSignIn.set(true);
        m_statusMessage.set(failurePrefix +
                            QStringLiteral("Your Norvanta Identity session expired. Sign in "
                                           "again to continue."));
    } else {
        m_mintNeedsFreshSignIn.set(false);
        if (m_sessionExpired.get())
            m_lastExpiredRemintFailureAt = clock();
        m_statusMessage.set(failurePrefix + facts.description);
    }
    m_mintFailed.set(true);
    reportSignInFailure(TelemetryEvent::make(
        TelemetryEvent::EventType::signInFailure, QStringLiteral("signin"),
        QStringLiteral("Sign-in couldn't be completed"), facts.technicalDetail,
        QStringLiteral("login"), {{QStringLiteral("error_code"), facts.code}}, clock()));
    finishMintTask();
}

void GatewaySession::finishMintTask() {
    m_isMinting.set(false);
    m_mintTask.reset();
}

void GatewaySession::invalidateMintAttempt() {
    ++m_mintAttemptGeneration;
    if (m_mintTask) {
        m_mintTask->cancel();
        m_mintTask.reset();
    }
    m_isMinting.set(false);
}

void GatewaySession::revokeInBackground(GatewayKeyIssuing::KeyRevocation revocation) {
    [](std::shared_ptr<GatewayKeyIssuing> identity,
       GatewayKeyIssuing::KeyRevocation key) -> QCoro::Task<> {
        try {
            auto pending = identity->revokeKey(std::move(key));
            co_await std::move(pending);
        } catch (...) {
            // The key expires on its own; nothing else to do.
        }
    }(m_sources.identity, std::move(revocation));
}

void GatewaySession::retryMint() {
    if (!m_isMinting.get() && m_sessionCookie.get())
        mint(*m_sessionCookie.get());
}

void GatewaySession::recoverFromMintFailure() {
    if (m_mintNeedsFreshSignIn.get())
        startFreshSignInAfterExpiredSession();
    else
        retryMint();
}

void GatewaySession::startFreshSignInAfterExpiredSession() {
    invalidateMintAttempt();
    m_sources.credentials->clearSessionCookie();
    m_sessionCookie.set(std::nullopt);
    m_mintFailed.set(false);
    m_mintNeedsFreshSignIn.set(false);
    m_statusMessage.set(QStringLiteral("Sign in again to continue."));
    Q_EMIT AppEventBus::shared().reloadSignIn();
}

void GatewaySession::noteSessionExpired() {
    if (isSignedIn() && !m_sessionExpired.get())
        m_sessionExpired.set(true);
}

void GatewaySession::signOut() {
    const std::optional<QString> cookie = m_sessionCookie.get();
    if (!cookie) {
        invalidateMintAttempt();
        m_sources.credentials->clearGatewayCredential();
        m_sources.credentials->clearSessionCookie();
        publishSignedOutState();
        return;
    }
    const auto pending = m_sources.credentials->preparePendingSignOut();
    if (!pending) {
        m_statusMessage.set(
            QStringLiteral("Sign-out couldn't be saved securely. Please try again."));
        return;
    }
    invalidateMintAttempt();
    publishSignedOutState();
    submitPendingSignOut(*pending, *cookie);
}

void GatewaySession::publishSignedOutState() {
    m_apiKey.set(std::nullopt);
    m_userId.set(std::nullopt);
    m_sessionCookie.set(std::nullopt);
    m_rejectedExpiredSessionCookie.reset();
    m_statusMessage.set(QStringLiteral("Signed out."));
    m_mintFailed.set(false);
    m_mintNeedsFreshSignIn.set(false);
    m_sessionExpired.set(false);
    m_lastExpiredRemintFailureAt.reset();
}

QCoro::Task<> GatewaySession::submitPendingSignOut(GatewayClientLifecycle lifecycle,
                                                   QString cookie) {
    // The session may be gone when the revocation returns: hold its sources.
    const Sources sources = m_sources;
    bool confirmed = false;
    try {
        auto revocation = sources.identity->revokeClientInstance(
            {lifecycle.instanceId, lifecycle.generation, cookie});
        co_await std::move(revocation);
        confirmed = true;
    } catch (...) {
        // Stays pending for the next launch.
    }
    if (confirmed)
        sources.credentials->completePendingSignOut(lifecycle.generation);
}

} // namespace pelicarte
