/*
 * Runs sign-in, key renewal and sign-out, and publishes the outcome as values. A cookie passed to
 * applySessionCookie goes through mint and runMint, which prepare the store and ask the identity
 * service for a key, then through keepMintedKey, which stores the key before publishing it. Apart
 * from the first read at launch, store access goes through changeStore, one change at a time.
 * After a wait, a mint publishes its result only if the session still exists and its attempt
 * number still matches, since a sign-out or a newer mint may have overtaken it.
 */
#include "PelicarteKit/account/GatewaySession.h"

#include "PelicarteCore/concurrency/BlockingCall.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/persistence/SecretStoreError.h"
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
const QString lockedNow = QStringLiteral("your keyring is locked. Unlock it and try again.");

struct ErrorFacts {
    QString description;
    QString technicalDetail;
    QString code; // stable "domain#code"
};

// Rethrows the stored exception to find its type. The handler for std::exception must stay last,
// as it would otherwise take CredentialPersistenceError, which derives from it.
ErrorFacts factsOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const IdentityClient::AuthError& auth) {
        const int kind = static_cast<int>(auth.kind());
        // Indexed by the numeric value of AuthError::Kind, so its order and length must follow
        // that enum.
        static const char* const names[] = {"network", "server", "invalidResponse", "unauthorized"};
        QString detail = QStringLiteral("IdentityClient.AuthError.") + QLatin1String(names[kind]);
        if (auth.kind() == IdentityClient::AuthError::Kind::server)
            detail += QStringLiteral("(status: %1, %2)").arg(auth.status()).arg(auth.message());
        else if (!auth.message().isEmpty())
            detail += QStringLiteral("(%1)").arg(auth.message());
        return {auth.errorDescription(), detail,
                QStringLiteral("IdentityClient.AuthError#%1").arg(kind)};
    } catch (const SecretStoreError& store) {
        return {store.isLocked() ? lockedNow : store.description(),
                QStringLiteral("SecretStoreError(%1)").arg(store.status()),
                QStringLiteral("SecretStoreError#%1").arg(store.status())};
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

QCoro::Task<> GatewaySession::restoreStoredState() {
    if (std::exchange(m_restoreStarted, true))
        co_return;
    const QPointer<GatewaySession> alive(this);
    const quint64 attempt = m_mintAttemptGeneration;
    std::optional<GatewayStoredState> stored;
    std::exception_ptr failure;
    // Captures the shared credentials and not this, so the read can finish after the session is
    // gone.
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
    // The cookie of a pending sign-out is used for the revocation but not published, so retryMint
    // cannot sign in with it. Without a cookie the revocation cannot be asked for, and the
    // sign-out stays pending.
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

QCoro::Task<std::optional<QString>> GatewaySession::storedSessionCookie() {
    // In its turn, so it reads what the changes asked for before it left.
    return changeStore(
        [](GatewayCredentialStoring& credentials) { return credentials.loadSessionCookie(); });
}

QString GatewaySession::deviceLabel() {
    const QString host = QHostInfo::localHostName();
    return host.isEmpty() ? QStringLiteral("this computer") : host;
}

AccountDisplayState GatewaySession::accountState() const {
    return accountDisplayState(isSignedIn(), m_sessionExpired.get());
}

// Decides whether a cookie is worth a mint. Nothing happens while one is running or when this
// cookie was already refused as expired, which keeps a repeated offer from looping through the
// same refusal.
void GatewaySession::applySessionCookie(const QString& cookie) {
    if (m_isMinting.get() || m_rejectedExpiredSessionCookie == cookie)
        return;
    const bool keyHeld = isSignedIn();
    const bool newCookie = m_sessionCookie.get() != cookie;
    const bool expired = m_sessionExpired.get();
    // Open when no renewal has failed, or when the last failure is at least remintThrottleSeconds
    // old. failMint notes the time only while the session is marked expired.
    const bool throttleOpen =
        !m_lastExpiredRemintFailureAt ||
        m_lastExpiredRemintFailureAt->secsTo(m_sources.clock->now()) >= remintThrottleSeconds;
    // A cookie that differs from the current one is tried at once. The same cookie without a key
    // is tried unless the session is expired and throttled. With a key it is tried only to renew
    // an expired session: key held, same cookie, not expired gives expired && throttleOpen =
    // false, so nothing is minted.
    const bool proceed = (!keyHeld || newCookie) ? (newCookie || !expired || throttleOpen)
                                                 : (expired && throttleOpen);
    if (!proceed)
        return;
    m_rejectedExpiredSessionCookie.reset();
    mint(cookie, true);
}

// Runs call on the credentials in a blocking call once its turn has come, and passes on its result
// or exception. An unwanted change ends in CancellationError without touching the store.
template <typename Call, typename Wanted>
auto GatewaySession::changeStore(Call call, Wanted wanted)
    -> QCoro::Task<decltype(call(std::declval<GatewayCredentialStoring&>()))> {
    // Local copies, since this may be gone after the first wait; from there on only locals and the
    // two callables are used.
    const std::shared_ptr<TakingTurns> turns = m_storeTurns;
    const std::shared_ptr<GatewayCredentialStoring> credentials = m_sources.credentials;
    auto taking = turns->take();
    // The turn is held until the coroutine ends, so it covers the blocking call. As a temporary it
    // would be given back before the store was touched.
    const TakingTurns::Turn turn = co_await std::move(taking);
    // Asked after the wait and not before it, as a change ahead in the queue can make this one
    // unwanted.
    if (!wanted())
        throw CancellationError();
    auto changing =
        awaitBlockingCall([credentials, call = std::move(call)] { return call(*credentials); });
    co_return co_await std::move(changing);
}

template <typename Call>
auto GatewaySession::changeStore(Call call)
    -> QCoro::Task<decltype(call(std::declval<GatewayCredentialStoring&>()))> {
    return changeStore(std::move(call), [] { return true; });
}

template <typename Call> void GatewaySession::changeStoreLater(Call call) {
    // The task comes in as a parameter, which lives in the coroutine's frame; a capture would die
    // with the lambda object at the end of this statement.
    [](QCoro::Task<> change) -> QCoro::Task<> {
        try {
            co_await std::move(change);
        } catch (...) {
            // Best effort: what stays stored is read again, and dealt with, on the next launch.
        }
    }(changeStore(std::move(call)));
}

// Callers have checked that no mint runs. The state and the token are set before runMint starts,
// so a second cookie arriving meanwhile finds m_isMinting true and is ignored.
void GatewaySession::mint(const QString& cookie, bool saveCookie) {
    m_statusMessage.set(signingIn);
    m_mintFailed.set(false);
    m_mintNeedsFreshSignIn.set(false);
    m_isMinting.set(true);
    const quint64 attempt = ++m_mintAttemptGeneration;
    const CancellationToken cancellation;
    m_mintTask = cancellation;
    runMint(attempt, cancellation, cookie, saveCookie);
}

// The token and cookie are taken by value because the coroutine can outlive the caller's
// arguments. A retry passes saveCookie as false, since its cookie is stored already.
QCoro::Task<> GatewaySession::runMint(quint64 attempt, CancellationToken cancellation,
                                      QString cookie, bool saveCookie) {
    MintPreparation prepared;
    try {
        // The lifecycle first: a keyring left locked answers it, so nothing else asks again.
        auto preparing = whileAlive(
            this, changeStore([cookie, saveCookie](GatewayCredentialStoring& credentials) {
                MintPreparation made;
                made.cookieSaved = !saveCookie || credentials.saveSessionCookie(cookie);
                if (made.cookieSaved) {
                    made.lifecycle = credentials.prepareClientLifecycle();
                    made.previousKeyId = credentials.loadKeyId();
                }
                return made;
            }));
        prepared = co_await std::move(preparing);
    } catch (const CancellationError&) {
        co_return;
    } catch (...) {
        if (isCurrent(attempt)) {
            // Forgetting the cookie lets the same one count as new when it is offered again. A
            // retry keeps it, so retryMint can use it once more.
            if (saveCookie)
                m_sessionCookie.set(std::nullopt);
            failPreparation(factsOf(std::current_exception()).description);
        }
        co_return;
    }
    if (!isCurrent(attempt) || !startRequest(prepared, cookie))
        co_return;
    // The session may be destroyed while a request is in flight: hold it weakly.
    const QPointer<GatewaySession> self(this);
    const std::shared_ptr<GatewayKeyIssuing> identity = m_sources.identity;
    GatewayKeyIssuing::RotateRequest request{.sessionCookie = cookie,
                                             .deviceLabel = deviceLabel(),
                                             .clientInstanceId = prepared.lifecycle->instanceId,
                                             .clientInstanceGeneration =
                                                 prepared.lifecycle->generation,
                                             .previousKeyId = prepared.previousKeyId};
    GatewayKeyIssuing::MintResult result;
    std::exception_ptr failure;
    try {
        auto rotation = identity->rotateGatewayKey(std::move(request));
        result = co_await std::move(rotation);
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken attempt ends in silence, because the minting state may now belong to a newer
    // one. A cancelled one clears that state without showing a failure.
    if (failure) {
        if (!self || !self->isCurrent(attempt))
            co_return;
        if (cancellation.isCancelled())
            self->finishMintTask();
        else
            self->failMint(failure, cookie);
        co_return;
    }
    // The attempt is not checked here: an overtaken request has still made a key, and
    // keepMintedKey takes it back.
    if (self)
        self->keepMintedKey(attempt, cancellation, cookie, result);
}

// False, with the failure shown, when the mint could not be prepared.
bool GatewaySession::startRequest(const MintPreparation& prepared, const QString& cookie) {
    if (!prepared.cookieSaved) {
        m_sessionCookie.set(std::nullopt);
        failPreparation(QStringLiteral("your secure session couldn't be saved."));
        return false;
    }
    // Published before the lifecycle is checked, so that retryMint has a cookie to start from if
    // that check fails.
    m_sessionCookie.set(cookie);
    if (!prepared.lifecycle) {
        failPreparation(QStringLiteral("secure credential state couldn't be prepared."));
        return false;
    }
    return true;
}

void GatewaySession::failPreparation(const QString& reason) {
    m_isMinting.set(false);
    m_mintTask.reset();
    m_mintFailed.set(true);
    m_statusMessage.set(failurePrefix + reason);
}

// Stores the key first and publishes it after, so that no sign-in is shown which the next launch
// could not restore. A key that is overtaken or cannot be stored is revoked.
QCoro::Task<> GatewaySession::keepMintedKey(quint64 attempt, CancellationToken cancellation,
                                            QString cookie, GatewayKeyIssuing::MintResult result) {
    const QPointer<GatewaySession> self(this);
    const std::shared_ptr<GatewayKeyIssuing> identity = m_sources.identity;
    const GatewayKeyIssuing::KeyRevocation newKey{result.keyId, cookie};
    // self comes first, so a destroyed session is not asked. The same test runs when the store
    // turn comes and again after the write.
    const auto wanted = [self, attempt, cancellation] {
        return self && self->isCurrent(attempt) && !cancellation.isCancelled();
    };
    bool stored = false;
    // Kept for later because the failure path awaits a revocation, and co_await is not allowed
    // inside a catch block.
    std::exception_ptr failure;
    try {
        // Asked again in its turn: a sign-out stored before it must not get the key back.
        auto storing = changeStore(
            [result](GatewayCredentialStoring& store) {
                // A false answer can also mean that the text was written but did not read back the
                // same, so whatever is left of the key is cleared.
                if (store.saveGatewayKey(result))
                    return true;
                store.clearGatewayCredential();
                return false;
            },
            wanted);
        stored = co_await std::move(storing);
    } catch (const CancellationError&) {
        // No longer wanted when its turn came.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!wanted()) {
        // A key nobody will use: take it back.
        revokeInBackground(newKey);
        if (isCurrent(attempt))
            finishMintTask();
        co_return;
    }
    // m_isMinting stays true while the revocation is awaited, so neither applySessionCookie nor
    // retryMint starts another mint before this failure is shown.
    if (!stored) {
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
            failMint(failure ? failure : std::make_exception_ptr(CredentialPersistenceError()),
                     cookie);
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
    // Emitted after the key, user and flags are set, so listeners that read them find the
    // signed-in state.
    Q_EMIT AppEventBus::shared().didSignIn();
    finishMintTask();
}

// Tells a refused cookie from other failures. A refusal needs a new sign-in, so the cookie is
// dropped; after another failure it stays and retryMint can use it.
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
        changeStoreLater([](GatewayCredentialStoring& store) { store.clearSessionCookie(); });
        m_rejectedExpiredSessionCookie = cookie;
        m_sessionCookie.set(std::nullopt);
        m_mintNeedsFreshSignIn.set(true);
        m_statusMessage.set(failurePrefix +
                            QStringLiteral("Your Norvanta Identity session expired. Sign in "
                                           "again to continue."));
    } else {
        m_mintNeedsFreshSignIn.set(false);
        // Starts the throttle of applySessionCookie. Without the expired mark, a failure leaves no
        // time behind and the next offer is not held back.
        if (m_sessionExpired.get())
            m_lastExpiredRemintFailureAt = m_sources.clock->now();
        m_statusMessage.set(failurePrefix + facts.description);
    }
    m_mintFailed.set(true);
    m_sources.failures->reportSignInFailure(
        TelemetryEvent::make(TelemetryEvent::EventType::signInFailure, QStringLiteral("signin"),
                             QStringLiteral("Sign-in couldn't be completed"), facts.technicalDetail,
                             QStringLiteral("login"), {{QStringLiteral("error_code"), facts.code}},
                             m_sources.clock->now()));
    finishMintTask();
}

void GatewaySession::finishMintTask() {
    m_isMinting.set(false);
    m_mintTask.reset();
}

// Raising the number makes the running mint fail its isCurrent checks: attempt 3 meets a counter
// of 4. m_isMinting drops at once, so a new mint can start while the old coroutine is still
// waiting to end.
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
        mint(*m_sessionCookie.get(), false);
}

void GatewaySession::recoverFromMintFailure() {
    if (m_mintNeedsFreshSignIn.get())
        startFreshSignInAfterExpiredSession();
    else
        retryMint();
}

// The published key is left in place. m_rejectedExpiredSessionCookie is kept as well, so a refused
// cookie stays ignored during the new sign-in.
void GatewaySession::startFreshSignInAfterExpiredSession() {
    invalidateMintAttempt();
    changeStoreLater([](GatewayCredentialStoring& store) { store.clearSessionCookie(); });
    m_sessionCookie.set(std::nullopt);
    m_mintFailed.set(false);
    m_mintNeedsFreshSignIn.set(false);
    m_statusMessage.set(QStringLiteral("Sign in again to continue."));
    Q_EMIT AppEventBus::shared().reloadSignIn();
}

// Marks the session without dropping the key; the mark is what lets applySessionCookie renew with
// an unchanged cookie.
void GatewaySession::noteSessionExpired() {
    if (isSignedIn() && !m_sessionExpired.get())
        m_sessionExpired.set(true);
}

// Changes the store first and the published state after: if the store cannot record the sign-out,
// the published state stays signed in and the status says why. A second call while one runs does
// nothing.
QCoro::Task<> GatewaySession::signOut() {
    if (std::exchange(m_signingOut, true))
        co_return;
    const QPointer<GatewaySession> alive(this);
    // Without a cookie there is nobody to tell: the sign-out is local only.
    const std::optional<QString> cookie = m_sessionCookie.get();
    std::optional<GatewayClientLifecycle> pending;
    std::exception_ptr failure;
    try {
        auto storing = changeStore([local = !cookie](GatewayCredentialStoring& store) {
            if (!local)
                return store.preparePendingSignOut();
            store.clearGatewayCredential();
            store.clearSessionCookie();
            // Stored: the local sign-out has no lifecycle to confirm.
            return std::optional<GatewayClientLifecycle>(GatewayClientLifecycle{});
        });
        pending = co_await std::move(storing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_signingOut = false;
    if (!pending) {
        m_statusMessage.set(failure ? QStringLiteral("Sign-out couldn't be saved: ") +
                                          factsOf(failure).description
                                    : QStringLiteral("Sign-out couldn't be saved securely. "
                                                     "Please try again."));
        co_return;
    }
    invalidateMintAttempt();
    publishSignedOutState();
    if (cookie)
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

// Asks the identity service to revoke the client instance, after signOut or at launch for a
// sign-out left over. On failure the mark and cookie stay stored, and publishStoredState submits
// them again next time.
QCoro::Task<> GatewaySession::submitPendingSignOut(GatewayClientLifecycle lifecycle,
                                                   QString cookie) {
    // The session may be gone when the revocation returns (the sign-out then stays pending).
    const QPointer<GatewaySession> alive(this);
    const std::shared_ptr<GatewayKeyIssuing> identity = m_sources.identity;
    bool confirmed = false;
    try {
        auto revocation =
            identity->revokeClientInstance({lifecycle.instanceId, lifecycle.generation, cookie});
        co_await std::move(revocation);
        confirmed = true;
    } catch (...) {
        // Stays pending for the next launch.
    }
    // completePendingSignOut compares the generation in its turn, so a confirmation of 8 that
    // arrives after a newer sign-out marked 9 changes nothing.
    if (confirmed && alive)
        alive->changeStoreLater(
            [generation = lifecycle.generation](GatewayCredentialStoring& store) {
                store.completePendingSignOut(generation);
            });
}

} // namespace pelicarte
