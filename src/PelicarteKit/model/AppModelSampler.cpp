// The model's wiring of the status sampling: what a published sample sets off in the other
// features, and the hand-off of a sweep's rows.
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AccountResume.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/SteeringTriggers.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

namespace {

bool isStandingDoSomethingForMe(const SessionStateKey& key) {
    return key.sessionName == QLatin1String(DoSomethingForMe::doSomethingForMeSessionName) &&
           key.socketName == QLatin1String(TokenAccounts::doSomethingForMeSocketName);
}

} // namespace

std::unique_ptr<StatusSampling> AppModel::Wiring::makeStatusSampling(AppModel& model) {
    StatusSampling::FollowUps followUps{
        .ensureWaitingSummary =
            [&model](const SessionStateKey& key, AwaitingState state) {
                model.steeringTriggers().ensureWaitingDecisionSummary(key.serverId, key.sessionName,
                                                                      key.socketName, state);
            },
        .clearWaitingSummary =
            [&model](const SessionStateKey& key) {
                model.steeringTriggers().clearWaitingDecisionSummary(key.serverId, key.sessionName,
                                                                     key.socketName);
            },
        .evictWaitingState =
            [&model](const SessionStateKey& key) {
                model.steeringTriggers().evictWaitingDecisionState(key);
            },
        .rateLimited =
            [&model](const SessionStateKey& key) {
                model.accountResume().considerAutoResumeInPlace(key,
                                                                AutoResumeTrigger::rateLimited);
            },
        .isStandingTaskSession = isStandingDoSomethingForMe,
        .watchedTaskSession =
            [&model] { return model.doSomethingForMe().doSomethingForMeWatchKey; },
        .stopWatchingTask =
            [&model] {
                model.doSomethingForMe().doSomethingForMeWatchKey.reset();
                model.doSomethingForMe().doSomethingForMeWatcherMemory = {};
                model.sessionNotifications().removeDeliveredNotification(
                    QLatin1String(SessionNotifications::doSomethingForMeNotificationId));
            },
        .followWatchedTask =
            [&model](const SessionStateKey& key, std::optional<AwaitingState> current,
                     const QString& rawTail) {
                if (const auto event = DoSomethingForMeWatcher().step(
                        model.doSomethingForMe().doSomethingForMeWatcherMemory, current))
                    model.sessionNotifications().emitDoSomethingForMeUpdate(*event, key, rawTail);
            },
        .notifyActivity =
            [&model](SessionActivityNotifier::Event event, const SessionStateKey& key,
                     const QString& rawTail) {
                model.sessionNotifications().emitSessionActivityNotification(event, key, rawTail);
            },
        .considerSteering =
            [&model](const SessionStateKey& key, std::optional<AwaitingState> state,
                     const QString& cleanedTail) {
                model.steering().considerSteering(key, state, cleanedTail);
            },
        .notePaneTitle =
            [&model](const SessionStateKey& key, const QString& paneTitle) {
                const QString title = SessionLabels::cleanAssistantTitle(paneTitle);
                if (!title.isEmpty() && title != key.sessionName)
                    model.sessionTitles().recordLiveSessionTitle(key.serverId, key.sessionName,
                                                                 key.socketName, title);
            },
        .serverRebooted =
            [&model](const QUuid& serverId, qsizetype droppedCount) {
                model.sessionNotifications().emitServerRebootNotification(serverId, droppedCount);
            },
    };
    return std::make_unique<StatusSampling>(
        StatusSampling::Sources{.model = &model,
                                .clock = model.m_dependencies.clock,
                                .directory = model.m_sessionDirectory.get(),
                                .windows = model.m_sessionWindows.get(),
                                .savedServers = model.m_savedServers.get()},
        std::move(followUps));
}

} // namespace pelicarte
