#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/livedebug/LiveDebugSessionMaking.h"
#include "PelicarteKit/livedebug/LiveDebugSupportAsking.h"
#include "PelicarteKit/livedebug/PendingLiveDebugMutation.h"
#include "PelicarteKit/livedebug/PendingLiveDebugMutationReading.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/diagnostics/DiagnosticsServerSummary.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class CredentialGateAsking;
class DiagnosticLog;
class DiagnosticsReading;
class GatewaySessionAsking;
class GatewaySessionReading;
class LiveDebugSessioning;
class ServerConnectionsReading;
class SignInOpening;
class Sleeping;
struct Server;
class SavedServersAsking;
class SavedServersReading;
class StatusSamplingReading;

// Live debug with support: the one session of the run, the state snapshot support reads, the
// changes it proposes, and the gates that starting a session and approving a change pass through.
class LiveDebugSupport : public QObject,
                         public PendingLiveDebugMutationReading,
                         public LiveDebugSupportAsking {
    Q_OBJECT

public:
    // The published values are the model's children. An approved change edits the saved servers;
    // the owner confirms each sensitive step through the credential gate.
    struct Sources {
        QObject* model = nullptr;
        const SavedServersReading& savedServers;
        SavedServersAsking& savedServersAsking;
        CredentialGateAsking& credentialGate;
        // The problem report's facts, its scrubbed log and text included, and the servers'
        // summaries.
        const DiagnosticsReading& diagnostics;
        const ServerConnectionsReading& serverConnections;
        const StatusSamplingReading& statusSampling;
        std::shared_ptr<const GatewaySessionReading> gatewaySession;
        std::shared_ptr<GatewaySessionAsking> gatewaySessionAsking;
        LiveDebugSessionMaking& sessionFactory;
        const Clock& clock;
        Sleeping& loopSleep;
        // Asked when starting needs a sign-in first.
        SignInOpening& signIn;
        DiagnosticLog& log;
    };

    explicit LiveDebugSupport(Sources sources);
    ~LiveDebugSupport() override;

    // The one change proposed by support that waits for the user; dropped when live debug ends.
    const Published<std::optional<PendingLiveDebugMutation>>&
    pendingLiveDebugMutation() const override {
        return m_pendingLiveDebugMutation;
    }

    // Makes the one session of the run, stopped when the application quits; when it ends, its
    // start time and any change awaiting the user's approval go with it.
    void installSession();
    LiveDebugSessioning& liveDebug() const override { return *m_liveDebug; }
    const std::optional<QDateTime>& liveDebugStartedAt() const { return m_liveDebugStartedAt; }

    // Support's proposed changes wait for the user; approval asks the owner first and applies
    // the change only when the same proposal still waits.
    QCoro::Task<LiveDebugStartOutcome> startLiveDebug() override;
    void stopLiveDebug() override;
    AppStateSnapshot liveDebugSnapshot() const;
    void handleLiveDebugProposal(const LiveDebugMutationProposal& proposal);
    QCoro::Task<void> approvePendingLiveDebugMutation() override;
    void denyPendingLiveDebugMutation() override;
    // True when a key is held, else after the sign-in window brings one within 120 s.
    QCoro::Task<bool> liveDebugEnsureSignedIn();

private:
    class GuardedSnapshots;

    QCoro::Task<bool> waitForSignIn();
    // Applies an approved change to its saved server; false when the server is gone.
    bool applyLiveDebugPlan(const LiveDebugMutationPlanner::Plan& plan);
    bool liveDebugSettingChanged(const PendingLiveDebugMutation& pending) const;

    // First, since the published values are built on its model.
    const Sources m_sources;
    Published<std::optional<PendingLiveDebugMutation>> m_pendingLiveDebugMutation{m_sources.model,
                                                                                  {}};
    std::optional<QDateTime> m_liveDebugStartedAt;
    std::unique_ptr<LiveDebugSessioning> m_liveDebug;
};

} // namespace pelicarte
