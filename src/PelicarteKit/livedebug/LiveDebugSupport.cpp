/*
 * Runs a support session end to end: it signs the user in, asks the owner, starts the session,
 * answers its queries with snapshots of the app's state, and puts the changes support proposes
 * before the user. A proposal is planned on arrival and held in one published pending slot, which
 * both approval and denial read and clear. Approval can wait a long time for the owner, so it
 * checks the session and the setting again before anything is written. The session has to be
 * installed before the other session calls, since they use it without a null check. Coroutines
 * hold a QPointer to this object and test it after a wait, before touching members again.
 */
#include "PelicarteKit/livedebug/LiveDebugSupport.h"

#include "PelicarteKit/account/CredentialGateAsking.h"
#include "PelicarteKit/account/GatewaySessionAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/account/SignInOpening.h"
#include "PelicarteKit/diagnostics/DiagnosticsReading.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersAsking.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/services/LiveDebugQuery.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QCoreApplication>
#include <QPointer>

namespace pelicarte {

namespace {

// The session counts in milliseconds, so this converts to 1,800,000 ms, half an hour.
constexpr std::chrono::seconds liveDebugSessionTTL{1800};
constexpr std::chrono::seconds signInWaitLimit{120};
constexpr std::chrono::milliseconds signInPollInterval{250};
constexpr const char* liveDebugCategory = "live-debug";
constexpr const char* liveDebugStartReason =
    "Turn on Live Debug so Norvanta support can read this app's status and logs.";

// There is no default case, so a compiler that checks enum switches can point out a newly added
// kind. The null string after the switch is reached only by a value outside the four cases.
QString connectionStateWord(ConnectionState::Kind kind) {
    switch (kind) {
    case ConnectionState::Kind::connecting:
        return QStringLiteral("connecting");
    case ConnectionState::Kind::connected:
        return QStringLiteral("connected");
    case ConnectionState::Kind::failed:
        return QStringLiteral("failed");
    case ConnectionState::Kind::idle:
        return QStringLiteral("idle");
    }
    return {};
}

// The proposal a waiting change came from, as far as its outcome names it.
LiveDebugMutationProposal proposalOf(const PendingLiveDebugMutation& pending) {
    // Only the id and session are filled in. That is enough to answer support, but not to plan
    // from, so liveDebugSettingChanged adds the remaining fields itself.
    LiveDebugMutationProposal proposal;
    proposal.id = pending.id;
    proposal.session = pending.session;
    return proposal;
}

// What live debug answers from when there is nothing to tell.
AppStateSnapshot snapshotWithoutModel() {
    AppStateSnapshot snapshot;
    snapshot.connectionState = QStringLiteral("idle");
    return snapshot;
}

} // namespace

// The support's snapshots while it lives, an idle one after: the session may outlive it.
class LiveDebugSupport::GuardedSnapshots final : public LiveDebugSnapshotting {
public:
    explicit GuardedSnapshots(const LiveDebugSupport& support) : m_support(&support) {}
    AppStateSnapshot liveDebugSnapshot() const override {
        return m_support ? m_support->liveDebugSnapshot() : snapshotWithoutModel();
    }

private:
    // A QPointer turns null when the QObject it watches is destroyed, which is what lets the
    // session keep asking after the support is gone.
    const QPointer<const LiveDebugSupport> m_support;
};

LiveDebugSupport::LiveDebugSupport(Sources sources) : m_sources(std::move(sources)) {}

LiveDebugSupport::~LiveDebugSupport() = default;

// The session can call back after this object is destroyed, so neither callback holds a bare
// pointer to it: snapshots go through the guarded class and proposals through the QPointer.
void LiveDebugSupport::installSession() {
    const QPointer<LiveDebugSupport> self(this);
    m_liveDebug = m_sources.sessionFactory.makeSession(
        {.sessionTTL = liveDebugSessionTTL,
         .snapshots = std::make_shared<GuardedSnapshots>(*this),
         .onMutationProposal = [self](const LiveDebugMutationProposal& proposal) {
             if (self)
                 self->handleLiveDebugProposal(proposal);
         }});
    // Subscribing delivers the current value at once, so an idle session already queues one
    // harmless reset here.
    m_liveDebug->isActive().subscribe(this, [this](bool active) {
        if (active)
            return;
        // The cleanup runs from the event loop, not inside the notification. Until then the
        // pending change outlives its session, so approval must not take its presence as proof
        // that the session still runs. Qt drops the queued call if this object is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_liveDebugStartedAt.reset();
                m_pendingLiveDebugMutation.set(std::nullopt);
            },
            Qt::QueuedConnection);
    });
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &LiveDebugSupport::stopLiveDebug,
                Qt::UniqueConnection);
}

// Can be called at any time after installation, also on quitting, because stopping an idle session
// does nothing. A pending change is left for the isActive subscriber to clear.
void LiveDebugSupport::stopLiveDebug() {
    m_liveDebug->stop();
    m_liveDebugStartedAt.reset();
}

// Starts from the diagnostics report and lays the connection word, the sessions and the uptime
// over it. The report and the uptime share one reading of the clock, so they agree with each
// other.
AppStateSnapshot LiveDebugSupport::liveDebugSnapshot() const {
    const QDateTime now = m_sources.clock.now();
    AppStateSnapshot snapshot = m_sources.diagnostics.diagnosticsReport(now);
    snapshot.connectionState =
        connectionStateWord(m_sources.serverConnections.connectionState().get().kind());

    QHash<QUuid, QString> names;
    for (const DiagnosticsServerSummary& server : std::as_const(snapshot.servers))
        names.insert(server.id, server.displayName);
    const StatusSamplingReading& sampling = m_sources.statusSampling;
    const QHash<SessionStateKey, AwaitingState>& states = sampling.sessionStates().get();
    const QHash<SessionStateKey, QString>& dirs = sampling.sessionWorkingDirs().get();
    const QString unknownServer = QStringLiteral("(unknown server)");
    snapshot.sessions.reserve(states.size());
    // Sampled states decide which sessions are listed. A session whose server is not in the report
    // keeps its row under the placeholder name, a missing directory stays empty and a missing
    // subagent count becomes 0. Rows follow the hash's order, which is not stable.
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const SessionStateKey& key = it.key();
        const auto dir = dirs.constFind(key);
        snapshot.sessions.append({names.value(key.serverId, unknownServer), key.sessionName,
                                  SessionStatus::rawValue(it.value()),
                                  dir == dirs.cend() ? std::nullopt : std::optional<QString>(*dir),
                                  sampling.sessionRunningSubagentCounts().get().value(key, 0)});
    }

    // Whole seconds, rounded down: 90,500 ms gives 90. The floor of 0 covers a clock set back
    // after the start. Without a start time the report's own value stays.
    if (m_liveDebugStartedAt)
        snapshot.uptimeSeconds = std::max<qint64>(0, m_liveDebugStartedAt->msecsTo(now) / 1000);
    return snapshot;
}

// One change waits at a time. A second proposal is answered as busy at once and does not replace
// what the user is looking at. A valid one gets no answer until the user decides.
void LiveDebugSupport::handleLiveDebugProposal(const LiveDebugMutationProposal& proposal) {
    if (m_pendingLiveDebugMutation.get()) {
        m_liveDebug->sendMutationOutcome(LiveDebugMutationOutcome::busy(proposal));
        return;
    }
    const LiveDebugMutationPlanner::Result result =
        LiveDebugMutationPlanner::plan(proposal, m_sources.diagnostics.serverSummaries());
    if (const auto* invalid = std::get_if<LiveDebugMutationPlanner::Invalid>(&result)) {
        m_liveDebug->sendMutationOutcome(
            LiveDebugMutationOutcome::invalid(proposal, invalid->reason));
        return;
    }
    m_pendingLiveDebugMutation.set(PendingLiveDebugMutation{
        proposal.id, proposal.session, std::get<LiveDebugMutationPlanner::Plan>(result)});
}

// Whether the server still exists but its setting no longer reads what the user was shown as
// "Now": the change is planned afresh against the saved servers and the two befores compared.
bool LiveDebugSupport::liveDebugSettingChanged(const PendingLiveDebugMutation& pending) const {
    const LiveDebugMutationPlanner::Plan& shown = pending.plan;
    // A deleted server does not count as changed. Approval then goes on to applyLiveDebugPlan,
    // which finds no server either and so leads to the plain expired outcome.
    if (!m_sources.savedServers.savedServer(shown.serverId))
        return false;
    LiveDebugMutationProposal proposal = proposalOf(pending);
    proposal.type = QString::fromLatin1(liveDebugMutationProposalType);
    proposal.v = liveDebugProtocolVersion;
    proposal.kind = liveDebugMutationKindNames.name(shown.kind);
    proposal.serverId = shown.serverId.toString(QUuid::WithoutBraces);
    proposal.stringValue = shown.newStringValue;
    proposal.intValue = shown.newPort;
    const LiveDebugMutationPlanner::Result replanned =
        LiveDebugMutationPlanner::plan(proposal, m_sources.diagnostics.serverSummaries());
    const auto* plan = std::get_if<LiveDebugMutationPlanner::Plan>(&replanned);
    // A change that can no longer be planned counts as changed too. For example, if the user was
    // shown port 22 and the saved port has since become 2222, the two befores differ and the
    // approval is not applied.
    return !plan || plan->before != shown.before;
}

// Returns false only when the server is gone. True means the change was handed to the saved
// servers; their calls report nothing back here.
bool LiveDebugSupport::applyLiveDebugPlan(const LiveDebugMutationPlanner::Plan& plan) {
    const Server* saved = m_sources.savedServers.savedServer(plan.serverId);
    if (!saved)
        return false;
    // Edits a copy, so the fields the plan does not name go back as they were. A plan without a
    // value leaves its field unchanged.
    Server server = *saved;
    switch (plan.kind) {
    case LiveDebugMutationKind::setServerHostname:
        server.hostname = plan.newStringValue.value_or(server.hostname);
        break;
    case LiveDebugMutationKind::setServerPort:
        server.port = plan.newPort.value_or(server.port);
        break;
    case LiveDebugMutationKind::setServerUsername:
        server.username = plan.newStringValue.value_or(server.username);
        break;
    case LiveDebugMutationKind::setServerDisplayName:
        server.displayName = plan.newStringValue.value_or(server.displayName);
        break;
    case LiveDebugMutationKind::setDefaultServer:
        // Being the default is not set through a field of the server here, so this case returns
        // before the update below.
        m_sources.savedServersAsking.makeDefault(server.id);
        return true;
    }
    m_sources.savedServersAsking.updateServer(server);
    return true;
}

QCoro::Task<void> LiveDebugSupport::approvePendingLiveDebugMutation() {
    // A copy, because the published slot may be cleared or refilled while the owner is being
    // asked.
    const std::optional<PendingLiveDebugMutation> waiting = m_pendingLiveDebugMutation.get();
    if (!waiting)
        co_return;
    const QPointer<LiveDebugSupport> self(this);
    const bool confirmed = co_await m_sources.credentialGate.confirmOwner(
        waiting->plan.description, QStringLiteral("Approving the support change \"") +
                                       waiting->plan.summary + QStringLiteral("\""));
    // A refusal sends no outcome and leaves the change pending, so the user can still approve or
    // deny it.
    if (!self || !confirmed)
        co_return;
    // The session may have ended or another decision landed while the owner was asked; the
    // session's end clears the change a turn later, so its identity is checked here too.
    const std::optional<PendingLiveDebugMutation>& now = m_pendingLiveDebugMutation.get();
    if (!now || now->id != waiting->id || !m_liveDebug->isActive().get() ||
        m_liveDebug->sessionId() != waiting->session)
        co_return;
    const LiveDebugMutationProposal proposal = proposalOf(*waiting);
    // Has to come before applying, since afterwards the saved value would differ from the shown
    // one through the change itself.
    if (liveDebugSettingChanged(*waiting)) {
        LiveDebugMutationOutcome changed = LiveDebugMutationOutcome::expired(proposal);
        changed.detail = QStringLiteral("the setting changed since it was proposed");
        m_liveDebug->sendMutationOutcome(changed);
    } else if (applyLiveDebugPlan(waiting->plan)) {
        m_sources.log.info(QLatin1String(liveDebugCategory),
                           QStringLiteral("applied support change: ") + waiting->plan.summary);
        m_liveDebug->sendMutationOutcome(
            LiveDebugMutationOutcome::applied(proposal, waiting->plan));
    } else {
        m_liveDebug->sendMutationOutcome(LiveDebugMutationOutcome::expired(proposal));
    }
    // Reached after each of the three outcomes, which frees the slot for support's next proposal.
    m_pendingLiveDebugMutation.set(std::nullopt);
}

// Needs no owner confirmation, as nothing is altered. If the session has already ended, the
// outcome is dropped and the slot is still cleared.
void LiveDebugSupport::denyPendingLiveDebugMutation() {
    const std::optional<PendingLiveDebugMutation> waiting = m_pendingLiveDebugMutation.get();
    if (!waiting)
        return;
    m_sources.log.info(QLatin1String(liveDebugCategory),
                       QStringLiteral("declined support change: ") + waiting->plan.summary);
    m_liveDebug->sendMutationOutcome(
        LiveDebugMutationOutcome::denied(proposalOf(*waiting), waiting->plan));
    m_pendingLiveDebugMutation.set(std::nullopt);
}

QCoro::Task<LiveDebugSupport::LiveDebugStartOutcome> LiveDebugSupport::startLiveDebug() {
    const QPointer<LiveDebugSupport> self(this);
    if (!co_await liveDebugEnsureSignedIn() || !self)
        co_return LiveDebugStartOutcome::notSignedIn;
    // The cookie already published is preferred; the stored one is read only when there is none.
    std::optional<QString> stored = m_sources.gatewaySession->sessionCookie().get();
    if (!stored) {
        auto reading = m_sources.gatewaySessionAsking->storedSessionCookie();
        stored = co_await std::move(reading);
        if (!self)
            co_return LiveDebugStartOutcome::notSignedIn;
    }
    const QString cookie = stored.value_or(QString());
    // A missing cookie and an empty one end the same way, before the owner is bothered with a
    // question.
    if (cookie.isEmpty())
        co_return LiveDebugStartOutcome::notSignedIn;
    if (!co_await m_sources.credentialGate.confirmOwner(QLatin1String(liveDebugStartReason),
                                                        QStringLiteral("Starting Live Debug")) ||
        !self)
        co_return LiveDebugStartOutcome::notAuthorized;
    // Set before the session starts, so a snapshot taken during the start already has an uptime.
    m_liveDebugStartedAt = m_sources.clock.now();
    m_liveDebug->start(cookie);
    co_return LiveDebugStartOutcome::started;
}

QCoro::Task<bool> LiveDebugSupport::liveDebugEnsureSignedIn() {
    // Being signed in is judged by the API key alone, which is why startLiveDebug still has to
    // look for a cookie afterwards.
    if (m_sources.gatewaySession->apiKey().get())
        co_return true;
    m_sources.signIn.openSignIn();
    co_return co_await waitForSignIn();
}

// Polls the key four times a second until the deadline; a service that goes away answers false.
QCoro::Task<bool> LiveDebugSupport::waitForSignIn() {
    const QPointer<LiveDebugSupport> self(this);
    // The coroutine's own share keeps the session reader alive across the sleeps, whatever happens
    // to this object.
    const std::shared_ptr<const GatewaySessionReading> session = m_sources.gatewaySession;
    // The model's, which outlives this: read only while this is alive.
    const Clock& clock = m_sources.clock;
    const QDateTime deadline = clock.now().addSecs(signInWaitLimit.count());
    while (clock.now() < deadline) {
        if (session->apiKey().get())
            co_return true;
        co_await m_sources.loopSleep.sleep(signInPollInterval, CancellationToken());
        if (!self)
            co_return false;
    }
    // One last look for a key that arrived during the final sleep. A check at 119.9 s sleeps past
    // the 120 s deadline, and the loop would end without seeing it.
    co_return session->apiKey().get().has_value();
}

} // namespace pelicarte
