#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TakingTurns.h"
#include "PelicarteCore/diagnostics/TelemetryEvent.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteKit/account/AccountDisplayState.h"
#include "PelicarteKit/account/GatewayClientLifecycle.h"
#include "PelicarteKit/account/GatewayCredentialStoring.h"
#include "PelicarteKit/account/GatewayKeyIssuing.h"
#include "PelicarteKit/account/GatewaySessionAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/account/SignInFailureReporting.h"
#include "PelicarteKit/events/Published.h"

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

class GatewayKeyStore;

// The user's signed-in state for the whole application: restored from the credential store at
// start, turned from a reported identity cookie into a personal gateway key (minting), marked
// expired after a 401, and ended by sign-out. GUI thread only. Every read and change of the store
// runs off the GUI thread, so a locked keyring's prompt never holds a window back; the changes take
// turns in the order they were asked for, and one that meets a keyring left locked says so.
class GatewaySession : public QObject, public GatewaySessionReading, public GatewaySessionAsking {
    Q_OBJECT

public:
    // Where the state is kept, who issues and revokes the keys, where a failed sign-in is
    // reported, and the present time (for the re-mint throttle).
    struct Sources {
        std::shared_ptr<GatewayCredentialStoring> credentials;
        std::shared_ptr<GatewayKeyIssuing> identity;
        std::shared_ptr<SignInFailureReporting> failures = SignInFailureReporting::telemetry();
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    };

    // Each starts signed out until restoreStoredState(). This one works over the system's secret
    // store and the configured identity service.
    explicit GatewaySession(QObject* parent = nullptr);
    // Over the given credential store and the configured identity service.
    explicit GatewaySession(std::shared_ptr<GatewayKeyStore> store, QObject* parent = nullptr);
    explicit GatewaySession(Sources sources, QObject* parent = nullptr);
    ~GatewaySession() override;

    const Published<std::optional<QString>>& apiKey() const override { return m_apiKey; }
    const Published<QString>& statusMessage() const override { return m_statusMessage; }
    const Published<bool>& isMinting() const override { return m_isMinting; }
    const Published<bool>& sessionExpired() const override { return m_sessionExpired; }
    const Published<std::optional<QString>>& sessionCookie() const override {
        return m_sessionCookie;
    }
    const Published<std::optional<QString>>& userId() const { return m_userId; }
    const Published<bool>& mintFailed() const { return m_mintFailed; }
    const Published<bool>& mintNeedsFreshSignIn() const { return m_mintNeedsFreshSignIn; }

    bool isSignedIn() const { return m_apiKey.get().has_value(); }
    AccountDisplayState accountState() const;

    // Every cookie report of the sign-in page, repeats included; decides whether to mint.
    void applySessionCookie(const QString& cookie);
    void retryMint();
    void recoverFromMintFailure();
    void startFreshSignInAfterExpiredSession();

    // Reads the stored state once, off the GUI thread, publishes it and finishes a pending
    // sign-out; what the user did meanwhile (a sign-in, a sign-out) stands. A keyring that stays
    // locked (its prompt dismissed) or cannot be read leaves the session signed out, and the
    // status says why. Later calls return at once.
    QCoro::Task<> restoreStoredState();

    void noteSessionExpired() override;
    // Ends when the sign-out is stored (or could not be: the status says why, and the user stays
    // signed in). A second call while one runs does nothing.
    QCoro::Task<> signOut() override;

    QCoro::Task<std::optional<QString>> storedSessionCookie() override;

    // The computer's name as the key's label: the host name, else "this computer".
    static QString deviceLabel();

    static constexpr int remintThrottleSeconds = 60;

private:
    void publishStoredState(const GatewayStoredState& stored);
    void reportUnreadableStore(const std::exception_ptr& error);

    // What a mint runs under, read and stored before the identity service is asked.
    struct MintPreparation {
        bool cookieSaved = false;
        std::optional<GatewayClientLifecycle> lifecycle;
        std::optional<QString> previousKeyId;
    };

    // Runs call over the credential store off the GUI thread, in its turn among the changes;
    // throws CancellationError, running nothing, when wanted() answers false as the turn comes.
    template <typename Call, typename Wanted>
    auto changeStore(Call call, Wanted wanted)
        -> QCoro::Task<decltype(call(std::declval<GatewayCredentialStoring&>()))>;
    // One wanted whenever its turn comes.
    template <typename Call>
    auto changeStore(Call call)
        -> QCoro::Task<decltype(call(std::declval<GatewayCredentialStoring&>()))>;
    // A change nobody waits for: its failure leaves what is stored as it was.
    template <typename Call> void changeStoreLater(Call call);

    // With saveCookie, stores the reported cookie first.
    void mint(const QString& cookie, bool saveCookie);
    QCoro::Task<> runMint(quint64 attempt, CancellationToken cancellation, QString cookie,
                          bool saveCookie);
    bool startRequest(const MintPreparation& prepared, const QString& cookie);
    QCoro::Task<> keepMintedKey(quint64 attempt, CancellationToken cancellation, QString cookie,
                                GatewayKeyIssuing::MintResult result);
    void failPreparation(const QString& reason);
    void failMint(const std::exception_ptr& error, const QString& cookie);
    void finishMintTask();
    bool isCurrent(quint64 attempt) const { return attempt == m_mintAttemptGeneration; }
    void invalidateMintAttempt();
    void revokeInBackground(GatewayKeyIssuing::KeyRevocation revocation);

    void publishSignedOutState();
    QCoro::Task<> submitPendingSignOut(GatewayClientLifecycle lifecycle, QString cookie);

    const Sources m_sources;
    Published<std::optional<QString>> m_apiKey;
    Published<QString> m_statusMessage;
    Published<bool> m_isMinting{false};
    Published<bool> m_sessionExpired{false};
    Published<std::optional<QString>> m_sessionCookie;
    Published<std::optional<QString>> m_userId;
    Published<bool> m_mintFailed{false};
    Published<bool> m_mintNeedsFreshSignIn{false};
    bool m_restoreStarted = false;
    bool m_signingOut = false;
    const std::shared_ptr<TakingTurns> m_storeTurns = std::make_shared<TakingTurns>();
    std::optional<CancellationToken> m_mintTask;
    quint64 m_mintAttemptGeneration = 0;
    std::optional<QString> m_rejectedExpiredSessionCookie;
    std::optional<QDateTime> m_lastExpiredRemintFailureAt;
};

} // namespace pelicarte
