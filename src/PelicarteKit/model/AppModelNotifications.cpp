// The model's wiring of the session notices: the labels they show and the automatic resume the
// exit notice raises; the follow-ups of the status publication reach them here.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionNotifications.h"

namespace pelicarte {

std::unique_ptr<SessionNotifications>
AppModel::Wiring::makeSessionNotifications(AppModel& model,
                                           const AppModelDependencies& dependencies) {
    return std::make_unique<SessionNotifications>(
        SessionNotifications::Sources{
            .directory = model.m_sessionDirectory.get(),
            .windows = model.m_sessionWindows.get(),
            .preferences = model.m_preferences.get(),
            .notifications = dependencies.notifications,
            .storageIsEphemeral = dependencies.storageIsEphemeral,
            .displayLabel =
                [&model](const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName) {
                    return model.sessionLabels().displayLabel(serverId, sessionName, socketName,
                                                              std::nullopt);
                }},
        SessionNotifications::FollowUps{
            .considerAutoResume = [&model](const SessionStateKey& key, AutoResumeTrigger trigger) {
                model.considerAutoResumeInPlace(key, trigger);
            }});
}

void AppModel::emitSessionActivityNotification(SessionActivityNotifier::Event event,
                                               const SessionStateKey& key, const QString& rawTail) {
    sessionNotifications().emitSessionActivityNotification(event, key, rawTail);
}

void AppModel::emitDoSomethingForMeUpdate(DoSomethingForMeWatcher::Event event,
                                          const SessionStateKey& key, const QString& rawTail) {
    sessionNotifications().emitDoSomethingForMeUpdate(event, key, rawTail);
}

void AppModel::emitServerRebootNotification(const QUuid& serverId, qsizetype droppedCount) {
    sessionNotifications().emitServerRebootNotification(serverId, droppedCount);
}

void AppModel::removeDeliveredNotification(const QString& identifier) {
    sessionNotifications().removeDeliveredNotification(identifier);
}

} // namespace pelicarte
