// Connectivity recovery, the wake-from-sleep refresh and the settings sync at launch.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/SessionExpiry.h"
#include "PelicarteKit/account/SettingsSyncFetching.h"
#include "PelicarteKit/events/RecoveryTriggerSources.h"
#include "PelicarteKit/model/AccountState.h"
#include "PelicarteKit/model/CloudBackup.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"

#include <QPointer>

namespace pelicarte {

namespace {

constexpr qint64 recoveryThrottleMs = 1500;
const QString wakeRefreshCategory = QStringLiteral("wake-refresh");

} // namespace

void AppModel::installConnectivityRecoveryTriggers() {
    const RecoveryTriggerSources* sources = m_dependencies.recoveryTriggers.get();
    m_connectivityRecoveryObservers = {
        connect(sources, &RecoveryTriggerSources::applicationActivated, this,
                &AppModel::signalConnectivityRecovery),
        connect(sources, &RecoveryTriggerSources::machineWoke, this,
                &AppModel::signalConnectivityRecovery),
        // Only a change from unusable to usable counts; the first report only records.
        connect(
            sources, &RecoveryTriggerSources::networkPathChanged, this,
            [this](bool satisfied) {
                const std::optional<bool> previous =
                    std::exchange(m_lastNetworkPathWasSatisfied, satisfied);
                if (previous == false && satisfied)
                    signalConnectivityRecovery();
            },
            Qt::QueuedConnection),
    };
}

// At most one signal per 1.5 s: a trigger inside the window is dropped, not deferred.
void AppModel::signalConnectivityRecovery() {
    const QDateTime now = m_dependencies.clock();
    if (m_lastRecoveryTickAt && m_lastRecoveryTickAt->msecsTo(now) < recoveryThrottleMs)
        return;
    m_lastRecoveryTickAt = now;
    connectionLoops().connectivityRecoveryTick.set(static_cast<qint64>(
        static_cast<quint64>(connectionLoops().connectivityRecoveryTick.get()) + 1));
}

void AppModel::installWakeFromSleepRefresh() {
    disconnect(m_wakeRefreshObserver);
    m_wakeRefreshObserver = connect(
        m_dependencies.recoveryTriggers.get(), &RecoveryTriggerSources::machineWoke, this, [this] {
            TaskHandle::start([model = QPointer<AppModel>(this)](
                                  CancellationToken cancellation) -> QCoro::Task<void> {
                if (model)
                    co_await model->refreshAllServersAfterWake(std::move(cancellation));
            });
        });
}

QCoro::Task<void> AppModel::refreshAllServersAfterWake() {
    return refreshAllServersAfterWake(CancellationToken());
}

QCoro::Task<void> AppModel::refreshAllServersAfterWake(CancellationToken cancellation) {
    const QList<Server> list = sessionDirectory().servers.get();
    for (const Server& server : list) {
        if (cancellation.isCancelled())
            co_return;
        if (automaticRetriesPaused(server.id))
            continue;
        if (wakeRefreshSessionsOverride)
            co_await whileAlive(this, wakeRefreshSessionsOverride(server.id));
        else
            co_await whileAlive(
                this,
                refreshSessions(server.id, AppModelTaskScope().withCancellation(cancellation)));
        if (cancellation.isCancelled())
            co_return;
        const ServerPresentationProjection projection = presentationProjection(server.id);
        if (const auto& diagnostic = projection.failureDiagnostic()) {
            log().warning(wakeRefreshCategory,
                          QStringLiteral("Post-wake refresh of ") + server.displayName +
                              QStringLiteral(" failed: ") + diagnostic->userFacingMessage);
            log().warning(wakeRefreshCategory,
                          TelemetryEvents::line(
                              FleetEventType::wakeRefreshFailed, wakeRefreshCategory,
                              {{QStringLiteral("server"), server.displayName},
                               {QStringLiteral("category"), caseName(diagnostic->category)}}));
        }
        if (cancellation.isCancelled())
            co_return;
        if (wakeSampleSessionStatusesOverride)
            co_await whileAlive(this, wakeSampleSessionStatusesOverride(server.id));
        else
            co_await whileAlive(
                this, sampleSessionStatuses(server.id,
                                            AppModelTaskScope().withCancellation(cancellation)));
    }
}

// ---- Settings sync at launch ----

QCoro::Task<void> AppModel::autoSyncFromCloudOnLaunch() {
    const QString apiKey = m_dependencies.gatewaySession->apiKey.get().value_or(QString());
    const std::shared_ptr<SettingsSyncFetching> client = m_dependencies.settingsSyncClient;
    if (apiKey.isEmpty() || !client)
        co_return;
    std::optional<SettingsSyncSnapshot> snapshot;
    const QPointer<AppModel> alive(this);
    std::exception_ptr failure;
    try {
        snapshot = co_await whileAlive(this, client->fetch(apiKey));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        if (httpStatusForSessionExpiry(failure) == sessionExpiryHTTPStatus)
            m_dependencies.gatewaySession->noteSessionExpired();
        co_return;
    }
    const std::optional<SettingsSyncPayload>& payload = snapshot->payload;
    // A backup written by a newer version is left alone.
    if (payload && payload->schemaVersion > SettingsSyncPayload::currentSchemaVersion)
        co_return;
    cloudBackup().storeCloudSyncVersion(snapshot->version);
    if (!payload)
        co_return;
    mergeSyncedWorkspaces(payload->workspaces);
    mergeTagsAdditively(payload->tags);
    mergeCannedPromptsAdditively(payload->cannedPrompts);
    mergeSteeringPromptsAdditively(payload->steeringPrompts);
    cloudBackup().markCloudSynced();
}

} // namespace pelicarte
