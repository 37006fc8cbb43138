#include "PelicarteKit/account/GatewaySession.h"

#include "PelicarteCore/telemetry/TelemetryReporter.h"
#include "PelicarteKit/account/CredentialPersistenceError.h"
#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/events/AppEventBus.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QPointer>

namespace pelicarte {

namespace {

const QString signingIn = QStringLiteral("Signing in…");
const QString signedIn = QStringLiteral("Signed in.");
const QString failurePrefix = QStringLiteral("Sign-in couldn't be completed: ");

std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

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

IdentityClient::AuthError isolatedRotationError() {
    return IdentityClient::AuthError::network(
        QStringLiteral("disabled by isolated GatewaySession initializer"));
}

std::shared_ptr<GatewayKeyStore> systemStore() {
    return std::make_shared<GatewayKeyStore>(GatewayKeyStore::production());
}

} // namespace

GatewaySession::LoadDependencies GatewaySession::LoadDependencies::production() {
    return over(systemStore());
}

GatewaySession::LoadDependencies
GatewaySession::LoadDependencies::over(std::shared_ptr<GatewayKeyStore> store) {
    return {
        .anyApiKey = [store] { return nonEmpty(store->loadCredentialRecord().apiKey); },
        .userId = [store] { return store->loadCredentialRecord().userId; },
        .keyId = [store] { return store->loadCredentialRecord().keyId; },
        .clientLifecycle = [store] { return store->prepareClientLifecycle(); },
        .pendingSignOutPreparation = [store] { return store->preparePendingSignOut(); },
        .pendingSignOut = [store]() -> std::optional<GatewayClientLifecycle> {
            const auto record = store->loadCredentialRecord();
            if (!record.pendingSignOutGeneration)
                return std::nullopt;
            return GatewayClientLifecycle{record.clientInstanceId,
                                          *record.pendingSignOutGeneration};
        },
        .sessionCookie = [store] { return nonEmpty(store->loadCredentialRecord().sessionCookie); },
    };
}

GatewaySession::GatewaySession(QObject* parent) : GatewaySession(systemStore(), parent) {}

GatewaySession::GatewaySession(std::shared_ptr<GatewayKeyStore> store, QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    installProductionOperations(std::move(store));
    restoreStoredState();
}

GatewaySession::GatewaySession(bool restore, LoadDependencies loadDependencies, QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {
    installProductionOperations(systemStore());
    applyLoadDependencies(std::move(loadDependencies));
    if (!restore) {
        installIsolatedOperations();
        return;
    }
    restoreStoredState();
}

GatewaySession::~GatewaySession() {
    if (m_mintTask)
        m_mintTask->cancel();
}

void GatewaySession::installProductionOperations(std::shared_ptr<GatewayKeyStore> store) {
    QNetworkAccessManager* const network = m_network;
    useStore(std::move(store),
             [network] { return IdentityServiceConnection::configured(network); });
    reportSignInFailure = [](const TelemetryEvent& event) { TelemetryReporter::post(event); };
}

void GatewaySession::useStore(std::shared_ptr<GatewayKeyStore> store,
                              std::function<IdentityServiceConnection()> identity) {
    rotateGatewayKey = [identity](IdentityClient::RotateRequest request) {
        return IdentityClient::rotateGatewayKey(std::move(request), identity());
    };
    revokeGatewayKey = [identity](IdentityClient::KeyRevocation revocation) {
        return IdentityClient::revokeKey(std::move(revocation), identity());
    };
    revokeClientInstance = [identity](IdentityClient::ClientInstanceRevocation revocation) {
        return IdentityClient::revokeClientInstance(std::move(revocation), identity());
    };
    applyLoadDependencies(LoadDependencies::over(store));
    completePendingSignOut = [store](qint64 generation) {
        const auto record = store->loadCredentialRecord();
        if (record.pendingSignOutGeneration != generation)
            return false;
        return store->updateCredentialRecord([generation](GatewayCredentialRecord& stored) {
            stored.pendingSignOutGeneration.reset();
            if (stored.generation == generation)
                stored.sessionCookie.reset();
        });
    };
    saveGatewayKey = [store](const IdentityClient::MintResult& result) {
        return store->updateCredentialRecord([&result](GatewayCredentialRecord& record) {
            record.apiKey = result.apiKey;
            record.keyId = result.keyId;
            record.userId = result.userId;
            record.pendingSignOutGeneration.reset();
        });
    };
    clearGatewayCredential = [store] {
        store->updateCredentialRecord([](GatewayCredentialRecord& record) {
            record.apiKey.reset();
            record.keyId.reset();
            record.userId.reset();
        });
    };
    saveIdentitySessionCookie = [store](const QString& cookie) {
        if (cookie.isEmpty())
            return false;
        return store->updateCredentialRecord(
            [&cookie](GatewayCredentialRecord& record) { record.sessionCookie = cookie; });
    };
    clearIdentitySessionCookie = [store] {
        store->updateCredentialRecord(
            [](GatewayCredentialRecord& record) { record.sessionCookie.reset(); });
    };
}

void GatewaySession::applyLoadDependencies(LoadDependencies dependencies) {
    loadAnyApiKey = std::move(dependencies.anyApiKey);
    loadStoredUserId = std::move(dependencies.userId);
    loadStoredKeyId = std::move(dependencies.keyId);
    prepareClientLifecycle = std::move(dependencies.clientLifecycle);
    preparePendingSignOut = std::move(dependencies.pendingSignOutPreparation);
    loadPendingSignOut = std::move(dependencies.pendingSignOut);
    loadIdentitySessionCookie = std::move(dependencies.sessionCookie);
}

void GatewaySession::installIsolatedOperations() {
    const auto nothing = [] { return std::optional<QString>(); };
    const auto noLifecycle = [] { return std::optional<GatewayClientLifecycle>(); };
    rotateGatewayKey =
        [](IdentityClient::RotateRequest) -> QCoro::Task<IdentityClient::MintResult> {
        throw isolatedRotationError();
        co_return IdentityClient::MintResult{};
    };
    revokeGatewayKey = [](IdentityClient::KeyRevocation) -> QCoro::Task<> { co_return; };
    revokeClientInstance = [](IdentityClient::ClientInstanceRevocation) -> QCoro::Task<> {
        co_return;
    };
    loadAnyApiKey = loadStoredUserId = loadStoredKeyId = loadIdentitySessionCookie = nothing;
    preparePendingSignOut = loadPendingSignOut = noLifecycle;
    prepareClientLifecycle = [] {
        return std::optional(
            GatewayClientLifecycle{QStringLiteral("pelicarte-test-installation"), 1});
    };
    completePendingSignOut = [](qint64) { return true; };
    saveIdentitySessionCookie = [](const QString&) { return true; };
    saveGatewayKey = [](const IdentityClient::MintResult&) { return false; };
    clearGatewayCredential = clearIdentitySessionCookie = [] {};
    reportSignInFailure = [](const TelemetryEvent&) {};
}

void GatewaySession::restoreStoredState() {
    if (const auto key = loadAnyApiKey()) {
        apiKey.set(key);
        userId.set(loadStoredUserId());
        statusMessage.set(signedIn);
    }
    sessionCookie.set(loadIdentitySessionCookie());
    retryPendingSignOutIfNeeded();
}

QString GatewaySession::deviceLabel() {
    const QString host = QHostInfo::localHostName();
    return host.isEmpty() ? QStringLiteral("this computer") : host;
}

AccountDisplayState GatewaySession::accountState() const {
    return accountDisplayState(isSignedIn(), sessionExpired.get());
}

void GatewaySession::applySessionCookie(const QString& cookie) {
    if (isMinting.get() || m_rejectedExpiredSessionCookie == cookie)
        return;
    const bool keyHeld = isSignedIn();
    const bool newCookie = sessionCookie.get() != cookie;
    const bool expired = sessionExpired.get();
    const bool throttleOpen =
        !m_lastExpiredRemintFailureAt ||
        m_lastExpiredRemintFailureAt->secsTo(clock()) >= remintThrottleSeconds;
    const bool proceed = (!keyHeld || newCookie) ? (newCookie || !expired || throttleOpen)
                                                 : (expired && throttleOpen);
    if (!proceed)
        return;
    m_rejectedExpiredSessionCookie.reset();
    if (!saveIdentitySessionCookie(cookie)) {
        sessionCookie.set(std::nullopt);
        mintFailed.set(true);
        statusMessage.set(failurePrefix + QStringLiteral("your secure session couldn't be saved."));
        return;
    }
    sessionCookie.set(cookie);
    mint(cookie);
}

void GatewaySession::mint(const QString& cookie) {
    statusMessage.set(signingIn);
    mintFailed.set(false);
    mintNeedsFreshSignIn.set(false);
    isMinting.set(true);
    const std::optional<QString> previousKeyId = loadStoredKeyId();
    const auto lifecycle = prepareClientLifecycle();
    if (!lifecycle) {
        isMinting.set(false);
        mintFailed.set(true);
        statusMessage.set(failurePrefix +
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
    const auto rotate = rotateGatewayKey;
    const auto revoke = revokeGatewayKey;
    IdentityClient::RotateRequest request{.sessionCookie = cookie,
                                          .deviceLabel = deviceLabel(),
                                          .clientInstanceId = lifecycle.instanceId,
                                          .clientInstanceGeneration = lifecycle.generation,
                                          .previousKeyId = previousKeyId};
    IdentityClient::MintResult result;
    std::exception_ptr failure;
    try {
        auto rotation = rotate(std::move(request));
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
    const IdentityClient::KeyRevocation newKey{result.keyId, cookie};
    if (!isCurrent(attempt) || cancellation.isCancelled()) {
        // A key nobody will use: take it back.
        revokeInBackground(newKey);
        if (isCurrent(attempt))
            finishMintTask();
        co_return;
    }
    if (!saveGatewayKey(result)) {
        clearGatewayCredential();
        try {
            auto revocation = revoke(newKey);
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
    apiKey.set(result.apiKey);
    userId.set(result.userId);
    statusMessage.set(signedIn);
    mintFailed.set(false);
    mintNeedsFreshSignIn.set(false);
    sessionExpired.set(false);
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
        clearIdentitySessionCookie();
        m_rejectedExpiredSessionCookie = cookie;
        sessionCookie.set(std::nullopt);
        mintNeedsFreshSignIn.set(true);
        statusMessage.set(failurePrefix +
                          QStringLiteral("Your Norvanta Identity session expired. Sign in "
                                         "again to continue."));
    } else {
        mintNeedsFreshSignIn.set(false);
        if (sessionExpired.get())
            m_lastExpiredRemintFailureAt = clock();
        statusMessage.set(failurePrefix + facts.description);
    }
    mintFailed.set(true);
    reportSignInFailure(TelemetryEvent::make(
        TelemetryEvent::EventType::signInFailure, QStringLiteral("signin"),
        QStringLiteral("Sign-in couldn't be completed"), facts.technicalDetail,
        QStringLiteral("login"), {{QStringLiteral("error_code"), facts.code}}, clock()));
    finishMintTask();
}

void GatewaySession::finishMintTask() {
    isMinting.set(false);
    m_mintTask.reset();
}

void GatewaySession::invalidateMintAttempt() {
    ++m_mintAttemptGeneration;
    if (m_mintTask) {
        m_mintTask->cancel();
        m_mintTask.reset();
    }
    isMinting.set(false);
}

void GatewaySession::revokeInBackground(IdentityClient::KeyRevocation revocation) {
    [](auto revoke, IdentityClient::KeyRevocation key) -> QCoro::Task<> {
        try {
            auto pending = revoke(std::move(key));
            co_await std::move(pending);
        } catch (...) {
            // The key expires on its own; nothing else to do.
        }
    }(revokeGatewayKey, std::move(revocation));
}

void GatewaySession::retryMint() {
    if (!isMinting.get() && sessionCookie.get())
        mint(*sessionCookie.get());
}

void GatewaySession::recoverFromMintFailure() {
    if (mintNeedsFreshSignIn.get())
        startFreshSignInAfterExpiredSession();
    else
        retryMint();
}

void GatewaySession::startFreshSignInAfterExpiredSession() {
    invalidateMintAttempt();
    clearIdentitySessionCookie();
    sessionCookie.set(std::nullopt);
    mintFailed.set(false);
    mintNeedsFreshSignIn.set(false);
    statusMessage.set(QStringLiteral("Sign in again to continue."));
    Q_EMIT AppEventBus::shared().reloadSignIn();
}

void GatewaySession::noteSessionExpired() {
    if (isSignedIn() && !sessionExpired.get())
        sessionExpired.set(true);
}

void GatewaySession::signOut() {
    const std::optional<QString> cookie = sessionCookie.get();
    if (!cookie) {
        invalidateMintAttempt();
        clearGatewayCredential();
        clearIdentitySessionCookie();
        publishSignedOutState();
        return;
    }
    const auto pending = preparePendingSignOut();
    if (!pending) {
        statusMessage.set(QStringLiteral("Sign-out couldn't be saved securely. Please try again."));
        return;
    }
    invalidateMintAttempt();
    publishSignedOutState();
    submitPendingSignOut(*pending, *cookie);
}

void GatewaySession::publishSignedOutState() {
    apiKey.set(std::nullopt);
    userId.set(std::nullopt);
    sessionCookie.set(std::nullopt);
    m_rejectedExpiredSessionCookie.reset();
    statusMessage.set(QStringLiteral("Signed out."));
    mintFailed.set(false);
    mintNeedsFreshSignIn.set(false);
    sessionExpired.set(false);
    m_lastExpiredRemintFailureAt.reset();
}

QCoro::Task<> GatewaySession::submitPendingSignOut(GatewayClientLifecycle lifecycle,
                                                   QString cookie) {
    const auto revoke = revokeClientInstance;
    const auto complete = completePendingSignOut;
    bool confirmed = false;
    try {
        auto revocation = revoke({lifecycle.instanceId, lifecycle.generation, cookie});
        co_await std::move(revocation);
        confirmed = true;
    } catch (...) {
        // Stays pending for the next launch.
    }
    if (confirmed)
        complete(lifecycle.generation);
}

void GatewaySession::retryPendingSignOutIfNeeded() {
    const auto pending = loadPendingSignOut();
    if (!pending)
        return;
    const auto cookie = loadIdentitySessionCookie();
    if (!cookie)
        return;
    sessionCookie.set(std::nullopt);
    submitPendingSignOut(*pending, *cookie);
}

} // namespace pelicarte
