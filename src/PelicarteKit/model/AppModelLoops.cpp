// The model's background work, its observers and its teardown.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/BackgroundWork.h"
#include "PelicarteKit/model/DetachedConversations.h"
#include "PelicarteKit/model/SessionDiscovery.h"
#include "PelicarteKit/model/Steering.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace pelicarte {

// The follow-ups look up discovery and detached conversations on the model each time they run, so
// those may be created after this call. The pointers in Sources are read now and must be set
// already. The model has to outlive the result.
std::unique_ptr<BackgroundWork> AppModel::Wiring::makeBackgroundWork(AppModel& model) {
    BackgroundWork::FollowUps followUps{
        .refreshSessions =
            [&model](QUuid serverId, AppModelTaskScope scope) {
                return model.sessionDiscovery().refreshSessions(serverId, std::move(scope));
            },
        .sampleSessionStatuses =
            [&model](QUuid serverId, AppModelTaskScope scope) {
                return model.sessionDiscovery().sampleSessionStatuses(serverId, std::move(scope));
            },
        .refreshAllDetachedClaudeSessions =
            [&model] { return model.detachedConversations().refreshAllDetachedClaudeSessions(); },
        .refreshAllDeputyDirectories =
            [&model] { return model.sessionDiscovery().refreshAllDeputyDirectories(); },
        .rebuildDetachedClaudeSessions =
            [&model] { model.detachedConversations().rebuildDetachedClaudeSessions(); },
    };
    // The recoveryTriggers callback holds its own copy of the handle instead of the model, and
    // calls get() on it at each use.
    return std::make_unique<BackgroundWork>(
        BackgroundWork::Sources{
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .connections = model.m_serverConnections.get(),
            .recoveryTriggers =
                [triggers = model.m_dependencies.recoveryTriggers] { return triggers.get(); },
            .clock = model.m_dependencies.clock,
            .log = Wiring::logOf(model),
            .loopSleep = model.m_dependencies.loopSleep,
        },
        std::move(followUps));
}

// Nothing the model started outlives it.
void AppModel::tearDownBackgroundWork() {
    // The loops are stopped before the lifetime token is cancelled, which reaches work started
    // through backgroundCancellation. The disconnect does nothing if installObservers found no
    // application and the connection was never made.
    backgroundWork().stop();
    m_lifetime.cancel();
    disconnect(m_liveDebugTerminateObserver);
}

// The returned token ends with the model's lifetime or with the caller's stop, whichever is
// cancelled first. The link runs one way: cancelling the result does not cancel stop. The callback
// holds its own copy because it can run long after this method has returned.
CancellationToken AppModel::backgroundCancellation(const CancellationToken& stop) const {
    const CancellationToken work = m_lifetime.child();
    stop.onCancel([work] { work.cancel(); });
    return work;
}

// ---- Observers installed at construction ----

void AppModel::applySteeringKeyAvailability(const std::optional<QString>& apiKey, bool expired) {
    // A missing key and an empty one are alike, and an expired session makes even a present key
    // unavailable. The property is set only when the answer changes.
    const bool available = !apiKey.value_or(QString()).isEmpty() && !expired;
    if (available != steering().hasSteeringAPIKey.get())
        steering().hasSteeringAPIKey.set(available);
}

void AppModel::installObservers() {
    GatewaySession& session = *m_dependencies.gatewaySession;
    // Every delivery is queued to a later turn of the event loop, never inside the change.
    const auto later = [this](auto call) {
        // With the model as context object, Qt drops a queued call if the model is destroyed
        // before its turn comes.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    // Each of the two observers carries its own new value and reads the other one when the queued
    // call runs, so a change to both in the same turn still ends with the current pair.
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
    // The cached picture is loaded before the key is observed, because a delivered key starts the
    // refresh.
    profileAvatar().loadCachedProfileAvatar();
    session.apiKey.subscribe(this, [this, later](const std::optional<QString>& key) {
        // The key is compared and recorded at once, outside the queued call, so two deliveries of
        // the same key in one turn start a single refresh. While nothing is recorded, the delivery
        // goes through.
        if (m_lastAvatarApiKey && *m_lastAvatarApiKey == key)
            return;
        m_lastAvatarApiKey = key;
        later([this] {
            // The QPointer turns null if the avatar object is gone before the task body runs, and
            // the refresh is then skipped.
            TaskHandle::start([avatar = QPointer<ProfileAvatar>(&profileAvatar())](
                                  CancellationToken) -> QCoro::Task<void> {
                if (avatar)
                    co_await avatar->refreshProfileAvatar();
            });
        });
    });
    liveDebugSupport().installSession();
    backgroundWork().installRosterDebounce();
    // There may be no application object. The connection is kept so that teardown can undo it.
    if (QCoreApplication* application = QCoreApplication::instance())
        m_liveDebugTerminateObserver =
            connect(application, &QCoreApplication::aboutToQuit, &liveDebugSupport(),
                    &LiveDebugSupport::stopLiveDebug);
}

} // namespace pelicarte
