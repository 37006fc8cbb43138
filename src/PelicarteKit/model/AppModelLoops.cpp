// The model's background loops, its observers and its teardown.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ProfileAvatar.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/LiveDebugSupport.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/Steering.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace pelicarte {

namespace {

constexpr std::chrono::milliseconds detachedRosterDebounceInterval{250};

// A loop's pause: a cancelled sleep ends early and the loop sees the cancellation at its check.
QCoro::Task<void> pause(LoopSleep sleep, std::chrono::nanoseconds interval,
                        CancellationToken cancellation) {
    try {
        co_await sleep(interval, cancellation);
    } catch (const CancellationError&) {
    }
}

QCoro::Task<void> statusSamplerLoop(QPointer<AppModel> model, std::chrono::nanoseconds interval,
                                    LoopSleep sleep, CancellationToken cancellation) {
    while (!cancellation.isCancelled()) {
        QList<QUuid> ids;
        if (model)
            for (const Server& server : model->sessionDirectory().servers.get())
                ids.append(server.id);
        for (const QUuid& id : ids) {
            if (cancellation.isCancelled())
                break;
            if (model)
                co_await model->sampleSessionStatuses(
                    id, AppModelTaskScope().withCancellation(cancellation));
        }
        co_await pause(sleep, interval, cancellation);
    }
}

QCoro::Task<void> intervalLoop(QPointer<AppModel> model, QCoro::Task<void> (AppModel::*pass)(),
                               std::chrono::nanoseconds interval, LoopSleep sleep,
                               CancellationToken cancellation) {
    while (!cancellation.isCancelled()) {
        if (model)
            co_await (model.data()->*pass)();
        co_await pause(sleep, interval, cancellation);
    }
}

void replace(std::optional<TaskHandle>& slot, TaskHandle::Body body) {
    if (slot)
        slot->cancel();
    slot = TaskHandle::start(std::move(body));
}

} // namespace

void AppModel::startStatusSampler(std::chrono::nanoseconds interval) {
    replace(m_statusSamplerTask, [model = QPointer<AppModel>(this), interval,
                                  sleep = m_dependencies.loopSleep](CancellationToken token) {
        return statusSamplerLoop(model, interval, sleep, std::move(token));
    });
}

void AppModel::startDetachedRefreshLoop(std::chrono::nanoseconds interval) {
    startIntervalLoop(m_detachedRefreshTask, interval, &AppModel::refreshAllDetachedClaudeSessions);
}

void AppModel::startDeputyDirectoryRefreshLoop(std::chrono::nanoseconds interval) {
    startIntervalLoop(m_deputyDirectoryRefreshTask, interval,
                      &AppModel::refreshAllDeputyDirectories);
}

void AppModel::startIntervalLoop(std::optional<TaskHandle>& slot, std::chrono::nanoseconds interval,
                                 QCoro::Task<void> (AppModel::*pass)()) {
    replace(slot, [model = QPointer<AppModel>(this), pass, interval,
                   sleep = m_dependencies.loopSleep](CancellationToken token) {
        return intervalLoop(model, pass, interval, sleep, std::move(token));
    });
}

void AppModel::debounce(std::optional<TaskHandle>& slot, std::chrono::nanoseconds interval,
                        void (AppModel::*action)()) {
    replace(slot,
            [model = QPointer<AppModel>(this), interval, action,
             sleep = m_dependencies.loopSleep](CancellationToken token) -> QCoro::Task<void> {
                co_await sleep(interval, token);
                if (model)
                    (model.data()->*action)();
            });
}

// Every loop and pending debounce ends with the model: a loop left running would sleep and wake
// for nothing for the rest of the process.
void AppModel::tearDownBackgroundWork() {
    for (const auto* slot : {&m_deputyDirectoryRefreshTask, &m_statusSamplerTask,
                             &m_detachedRefreshTask, &m_detachedRosterDebounce})
        if (*slot)
            (*slot)->cancel();
    m_lifetime.cancel();
    disconnect(m_liveDebugTerminateObserver);
    for (const QMetaObject::Connection& observer : m_connectivityRecoveryObservers)
        disconnect(observer);
    disconnect(m_wakeRefreshObserver);
}

CancellationToken AppModel::backgroundCancellation(const CancellationToken& stop) const {
    const CancellationToken work = m_lifetime.child();
    stop.onCancel([work] { work.cancel(); });
    return work;
}

// ---- Observers installed at construction ----

void AppModel::applySteeringKeyAvailability(const std::optional<QString>& apiKey, bool expired) {
    const bool available = !apiKey.value_or(QString()).isEmpty() && !expired;
    if (available != steering().hasSteeringAPIKey.get())
        steering().hasSteeringAPIKey.set(available);
}

void AppModel::installObservers() {
    GatewaySession& session = *m_dependencies.gatewaySession;
    // Every delivery is queued to a later turn of the event loop, never inside the change.
    const auto later = [this](auto call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    session.apiKey.subscribe(this, [this, later](const std::optional<QString>& key) {
        later([this, key] {
            applySteeringKeyAvailability(key, m_dependencies.gatewaySession->sessionExpired.get());
        });
    });
    session.sessionExpired.subscribe(this, [this, later](bool expired) {
        later([this, expired] {
            applySteeringKeyAvailability(m_dependencies.gatewaySession->apiKey.get(), expired);
        });
    });
    profileAvatar().loadCachedProfileAvatar();
    session.apiKey.subscribe(this, [this, later](const std::optional<QString>& key) {
        if (m_lastAvatarApiKey && *m_lastAvatarApiKey == key)
            return;
        m_lastAvatarApiKey = key;
        later([this] {
            TaskHandle::start([avatar = QPointer<ProfileAvatar>(&profileAvatar())](
                                  CancellationToken) -> QCoro::Task<void> {
                if (avatar)
                    co_await avatar->refreshProfileAvatar();
            });
        });
    });
    liveDebugSupport().installSession();
    sessionDirectory().sessionsByServerId.subscribe(
        this, [this](const QHash<QUuid, QList<TmuxSession>>&) {
            debounce(m_detachedRosterDebounce, detachedRosterDebounceInterval,
                     &AppModel::rebuildDetachedClaudeSessions);
        });
    if (QCoreApplication* application = QCoreApplication::instance())
        m_liveDebugTerminateObserver =
            connect(application, &QCoreApplication::aboutToQuit, &liveDebugSupport(),
                    &LiveDebugSupport::stopLiveDebug);
}

} // namespace pelicarte
