#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/diagnostics/TelemetryEvent.h"
#include "PelicarteKit/account/AccountDisplayState.h"
#include "PelicarteKit/account/GatewayClientLifecycle.h"
#include "PelicarteKit/account/IdentityClient.h"
#include "PelicarteKit/events/Published.h"

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class GatewayKeyStore;

// The user's signed-in state for the whole application: restored from the secret store record at
// start, turned from a reported identity cookie into a personal gateway key (minting), marked
// expired after a 401, and ended by sign-out. GUI thread only; every secret store, network and
// telemetry effect goes through the replaceable operations below.
class GatewaySession : public QObject {
    Q_OBJECT

public:
    using TextLoader = std::function<std::optional<QString>()>;
    using LifecycleLoader = std::function<std::optional<GatewayClientLifecycle>()>;

    struct LoadDependencies {
        TextLoader anyApiKey;
        TextLoader userId;
        TextLoader keyId;
        LifecycleLoader clientLifecycle;
        LifecycleLoader pendingSignOutPreparation;
        LifecycleLoader pendingSignOut;
        TextLoader sessionCookie;

        static LoadDependencies production();
        // The seven loads over a given credential store.
        static LoadDependencies over(std::shared_ptr<GatewayKeyStore> store);
    };

    // The production object: restores the stored state and finishes a pending sign-out.
    explicit GatewaySession(QObject* parent = nullptr);
    // With restoreStoredState false, an isolated object that touches neither the secret store nor
    // the network.
    GatewaySession(bool restoreStoredState, LoadDependencies loadDependencies,
                   QObject* parent = nullptr);
    ~GatewaySession() override;

    // Published state.
    Published<std::optional<QString>> apiKey;
    Published<std::optional<QString>> userId;
    Published<QString> statusMessage;
    Published<bool> isMinting{false};
    Published<bool> mintFailed{false};
    Published<bool> mintNeedsFreshSignIn{false};
    Published<bool> sessionExpired{false};
    Published<std::optional<QString>> sessionCookie;

    // The operations, in their production form unless replaced.
    std::function<QCoro::Task<IdentityClient::MintResult>(IdentityClient::RotateRequest)>
        rotateGatewayKey;
    std::function<QCoro::Task<>(IdentityClient::KeyRevocation)> revokeGatewayKey;
    TextLoader loadAnyApiKey;
    TextLoader loadStoredUserId;
    TextLoader loadStoredKeyId;
    LifecycleLoader prepareClientLifecycle;
    LifecycleLoader preparePendingSignOut;
    LifecycleLoader loadPendingSignOut;
    std::function<bool(qint64 generation)> completePendingSignOut;
    std::function<QCoro::Task<>(IdentityClient::ClientInstanceRevocation)> revokeClientInstance;
    std::function<bool(const IdentityClient::MintResult&)> saveGatewayKey;
    std::function<void()> clearGatewayCredential;
    std::function<bool(const QString& cookie)> saveIdentitySessionCookie;
    TextLoader loadIdentitySessionCookie;
    std::function<void()> clearIdentitySessionCookie;
    std::function<void(const TelemetryEvent&)> reportSignInFailure;

    // Points every secret store and network operation at the given store and identity service.
    void useStore(std::shared_ptr<GatewayKeyStore> store,
                  std::function<IdentityServiceConnection()> identity);

    // The present time, for the re-mint throttle; replaceable by tests.
    std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc;

    bool isSignedIn() const { return apiKey.get().has_value(); }
    AccountDisplayState accountState() const;

    // Every cookie report of the sign-in page, repeats included; decides whether to mint.
    void applySessionCookie(const QString& cookie);
    void retryMint();
    void recoverFromMintFailure();
    void startFreshSignInAfterExpiredSession();

    void noteSessionExpired();
    void signOut();
    void retryPendingSignOutIfNeeded();

    // The computer's name as the key's label: the host name, else "this computer".
    static QString deviceLabel();

    static constexpr int remintThrottleSeconds = 60;

private:
    void installProductionOperations();
    void installIsolatedOperations();
    void applyLoadDependencies(LoadDependencies dependencies);
    void restoreStoredState();

    void mint(const QString& cookie);
    QCoro::Task<> runMint(quint64 attempt, CancellationToken cancellation, QString cookie,
                          GatewayClientLifecycle lifecycle, std::optional<QString> previousKeyId);
    void failMint(const std::exception_ptr& error, const QString& cookie);
    void finishMintTask();
    bool isCurrent(quint64 attempt) const { return attempt == m_mintAttemptGeneration; }
    void invalidateMintAttempt();
    void revokeInBackground(IdentityClient::KeyRevocation revocation);

    void publishSignedOutState();
    QCoro::Task<> submitPendingSignOut(GatewayClientLifecycle lifecycle, QString cookie);

    QNetworkAccessManager* m_network = nullptr;
    std::optional<CancellationToken> m_mintTask;
    quint64 m_mintAttemptGeneration = 0;
    std::optional<QString> m_rejectedExpiredSessionCookie;
    std::optional<QDateTime> m_lastExpiredRemintFailureAt;
};

} // namespace pelicarte
