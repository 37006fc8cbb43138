// Live debug: the state snapshot support reads, the changes it proposes, and the gates that
// starting a session and approving a change pass through.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AccountState.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/DiagnosticsBundle.h"
#include "PelicarteCore/model/BundleInfo.h"
#include "PelicarteCore/services/LiveDebugQuery.h"
#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QPointer>
#include <QSysInfo>

namespace pelicarte {

namespace {

constexpr std::chrono::seconds signInWaitLimit{120};
constexpr std::chrono::milliseconds signInPollInterval{250};
constexpr const char* liveDebugCategory = "live-debug";
constexpr const char* liveDebugStartReason =
    "Turn on Live Debug so Norvanta support can read this app's status and logs.";

QString authMethodLabel(const ServerAuthMethod& method) {
    if (method.kind == ServerAuthMethod::Kind::systemSSHConfig)
        return QStringLiteral("SSH config (") + method.payload + QLatin1Char(')');
    return ServerAuthMethod::kindName(method.kind);
}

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

QString bundleText(const QVariantMap& entries, const char* key) {
    const QVariant value = entries.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

// The proposal a waiting change came from, as far as its outcome names it.
LiveDebugMutationProposal proposalOf(const PendingLiveDebugMutation& pending) {
    LiveDebugMutationProposal proposal;
    proposal.id = pending.id;
    proposal.session = pending.session;
    return proposal;
}

} // namespace

QString AppModel::appVersionString(const QVariantMap& bundleEntries) {
    return bundleText(bundleEntries, "CFBundleShortVersionString") + QStringLiteral(" (") +
           bundleText(bundleEntries, "CFBundleVersion") + QLatin1Char(')');
}

QList<DiagnosticsServerSummary> AppModel::serverSummaries() const {
    QList<DiagnosticsServerSummary> summaries;
    for (const Server& server : sessionDirectory().servers.get())
        summaries.append({server.id, server.displayName, server.hostname, int(server.port),
                          server.username, authMethodLabel(server.authMethod), server.isDefault,
                          server.lastConnectedAt});
    return summaries;
}

// What the report tells of this installation: version, system, device, key and servers.
AppStateSnapshot AppModel::reportFacts() const {
    AppStateSnapshot facts;
    facts.appVersion = appVersionString(BundleInfo::entries());
    facts.platform = QStringLiteral("linux");
    facts.osVersion = QSysInfo::prettyProductName();
    facts.deviceName = deviceName();
    const QString& publicKey = account().devicePublicKeyOpenSSH.get();
    if (!publicKey.isEmpty())
        facts.deviceKeyFingerprint = DeviceKey::fingerprintSHA256(publicKey);
    facts.servers = serverSummaries();
    return facts;
}

AppStateSnapshot AppModel::liveDebugSnapshot() const {
    AppStateSnapshot snapshot = reportFacts();
    snapshot.connectionState = connectionStateWord(connectionLoops().connectionState.get().kind());

    QHash<QUuid, QString> names;
    for (const DiagnosticsServerSummary& server : std::as_const(snapshot.servers))
        names.insert(server.id, server.displayName);
    const StatusSampling& sampling = statusSampling();
    const QHash<SessionStateKey, AwaitingState>& states = sampling.sessionStates.get();
    const QHash<SessionStateKey, QString>& dirs = sampling.sessionWorkingDirs.get();
    const QString unknownServer = QStringLiteral("(unknown server)");
    snapshot.sessions.reserve(states.size());
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const SessionStateKey& key = it.key();
        const auto dir = dirs.constFind(key);
        snapshot.sessions.append({names.value(key.serverId, unknownServer), key.sessionName,
                                  SessionStatus::rawValue(it.value()),
                                  dir == dirs.cend() ? std::nullopt : std::optional<QString>(*dir),
                                  sampling.sessionRunningSubagentCounts.get().value(key, 0)});
    }

    const QDateTime now = m_dependencies.clock();
    snapshot.logText = withoutOwnSecrets(log().formattedText());
    snapshot.diagnosticsBundleText = diagnosticsBundleOf(snapshot, now);
    if (m_liveDebugStartedAt)
        snapshot.uptimeSeconds = std::max<qint64>(0, m_liveDebugStartedAt->msecsTo(now) / 1000);
    return snapshot;
}

void AppModel::handleLiveDebugProposal(const LiveDebugMutationProposal& proposal) {
    Published<std::optional<PendingLiveDebugMutation>>& pending =
        connectionLoops().pendingLiveDebugMutation;
    if (pending.get()) {
        m_liveDebug->sendMutationOutcome(LiveDebugMutationOutcome::busy(proposal));
        return;
    }
    const LiveDebugMutationPlanner::Result result =
        LiveDebugMutationPlanner::plan(proposal, serverSummaries());
    if (const auto* invalid = std::get_if<LiveDebugMutationPlanner::Invalid>(&result)) {
        m_liveDebug->sendMutationOutcome(
            LiveDebugMutationOutcome::invalid(proposal, invalid->reason));
        return;
    }
    pending.set(PendingLiveDebugMutation{proposal.id, proposal.session,
                                         std::get<LiveDebugMutationPlanner::Plan>(result)});
}

// Whether the server still exists but its setting no longer reads what the user was shown as
// "Now": the change is planned afresh against the saved servers and the two befores compared.
bool AppModel::liveDebugSettingChanged(const PendingLiveDebugMutation& pending) const {
    const LiveDebugMutationPlanner::Plan& shown = pending.plan;
    if (!savedServer(shown.serverId))
        return false;
    LiveDebugMutationProposal proposal = proposalOf(pending);
    proposal.type = QString::fromLatin1(liveDebugMutationProposalType);
    proposal.v = liveDebugProtocolVersion;
    proposal.kind = liveDebugMutationKindNames.name(shown.kind);
    proposal.serverId = shown.serverId.toString(QUuid::WithoutBraces);
    proposal.stringValue = shown.newStringValue;
    proposal.intValue = shown.newPort;
    const LiveDebugMutationPlanner::Result replanned =
        LiveDebugMutationPlanner::plan(proposal, serverSummaries());
    const auto* plan = std::get_if<LiveDebugMutationPlanner::Plan>(&replanned);
    return !plan || plan->before != shown.before;
}

bool AppModel::applyLiveDebugPlan(const LiveDebugMutationPlanner::Plan& plan) {
    const Server* saved = savedServer(plan.serverId);
    if (!saved)
        return false;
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
        makeDefault(server.id);
        return true;
    }
    updateServer(server);
    return true;
}

QCoro::Task<void> AppModel::approvePendingLiveDebugMutation() {
    const std::optional<PendingLiveDebugMutation> waiting =
        connectionLoops().pendingLiveDebugMutation.get();
    if (!waiting)
        co_return;
    const QPointer<AppModel> self(this);
    const bool confirmed = co_await confirmOwner(waiting->plan.description,
                                                 QStringLiteral("Approving the support change \"") +
                                                     waiting->plan.summary + QStringLiteral("\""));
    if (!self || !confirmed)
        co_return;
    // The session may have ended or another decision landed while the owner was asked; the
    // session's end clears the change a turn later, so its identity is checked here too.
    const std::optional<PendingLiveDebugMutation>& now =
        connectionLoops().pendingLiveDebugMutation.get();
    if (!now || now->id != waiting->id || !m_liveDebug->isActive() ||
        m_liveDebug->sessionId() != waiting->session)
        co_return;
    const LiveDebugMutationProposal proposal = proposalOf(*waiting);
    if (liveDebugSettingChanged(*waiting)) {
        LiveDebugMutationOutcome changed = LiveDebugMutationOutcome::expired(proposal);
        changed.detail = QStringLiteral("the setting changed since it was proposed");
        m_liveDebug->sendMutationOutcome(changed);
    } else if (applyLiveDebugPlan(waiting->plan)) {
        log().info(QLatin1String(liveDebugCategory),
                   QStringLiteral("applied support change: ") + waiting->plan.summary);
        m_liveDebug->sendMutationOutcome(
            LiveDebugMutationOutcome::applied(proposal, waiting->plan));
    } else {
        m_liveDebug->sendMutationOutcome(LiveDebugMutationOutcome::expired(proposal));
    }
    connectionLoops().pendingLiveDebugMutation.set(std::nullopt);
}

void AppModel::denyPendingLiveDebugMutation() {
    const std::optional<PendingLiveDebugMutation> waiting =
        connectionLoops().pendingLiveDebugMutation.get();
    if (!waiting)
        return;
    log().info(QLatin1String(liveDebugCategory),
               QStringLiteral("declined support change: ") + waiting->plan.summary);
    m_liveDebug->sendMutationOutcome(
        LiveDebugMutationOutcome::denied(proposalOf(*waiting), waiting->plan));
    connectionLoops().pendingLiveDebugMutation.set(std::nullopt);
}

QCoro::Task<AppModel::LiveDebugStartOutcome> AppModel::startLiveDebug() {
    const QPointer<AppModel> self(this);
    if (!co_await liveDebugEnsureSignedIn() || !self)
        co_return LiveDebugStartOutcome::notSignedIn;
    GatewaySession& gateway = *m_dependencies.gatewaySession;
    std::optional<QString> stored = gateway.sessionCookie.get();
    if (!stored && gateway.loadIdentitySessionCookie)
        stored = gateway.loadIdentitySessionCookie();
    const QString cookie = stored.value_or(QString());
    if (cookie.isEmpty())
        co_return LiveDebugStartOutcome::notSignedIn;
    if (!co_await confirmOwner(QLatin1String(liveDebugStartReason),
                               QStringLiteral("Starting Live Debug")) ||
        !self)
        co_return LiveDebugStartOutcome::notAuthorized;
    m_liveDebugStartedAt = m_dependencies.clock();
    m_liveDebug->start(cookie);
    co_return LiveDebugStartOutcome::started;
}

QCoro::Task<bool> AppModel::liveDebugEnsureSignedIn() {
    if (m_dependencies.gatewaySession->apiKey.get())
        co_return true;
    m_dependencies.showSignIn(*m_dependencies.gatewaySession);
    co_return co_await waitForSignIn();
}

// Polls the key four times a second until the deadline; a model that goes away answers false.
QCoro::Task<bool> AppModel::waitForSignIn() {
    const QPointer<AppModel> self(this);
    const std::shared_ptr<GatewaySession> session = m_dependencies.gatewaySession;
    const std::function<QDateTime()> clock = m_dependencies.clock;
    const LoopSleep sleep = m_dependencies.loopSleep;
    const QDateTime deadline = clock().addSecs(signInWaitLimit.count());
    while (clock() < deadline) {
        if (session->apiKey.get())
            co_return true;
        co_await sleep(signInPollInterval, CancellationToken());
        if (!self)
            co_return false;
    }
    co_return session->apiKey.get().has_value();
}

} // namespace pelicarte
