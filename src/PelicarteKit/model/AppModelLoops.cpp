// The model's observers.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/model/LiveDebugSupport.h"
#include "PelicarteKit/model/Steering.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace pelicarte {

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
    backgroundWork().installRosterDebounce();
    if (QCoreApplication* application = QCoreApplication::instance())
        m_liveDebugTerminateObserver =
            connect(application, &QCoreApplication::aboutToQuit, &liveDebugSupport(),
                    &LiveDebugSupport::stopLiveDebug);
}

} // namespace pelicarte
