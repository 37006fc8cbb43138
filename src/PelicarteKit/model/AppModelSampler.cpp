// The model's wiring of the status sampling: what a published sample sets off in the other
// features, and the hand-off of a sweep's rows.
#include "PelicarteKit/model/AccountResume.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionNotifications.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/TokenAccounts.h"

namespace pelicarte {

namespace {

bool isStandingDoSomethingForMe(const SessionStateKey& key) {
    return key.sessionName == QLatin1String(DoSomethingForMe::doSomethingForMeSessionName) &&
           key.socketName == QLatin1String(TokenAccounts::doSomethingForMeSocketName);
}

} // namespace

std::unique_ptr<StatusSampling> AppModel::makeStatusSampling() {
    StatusSampling::FollowUps followUps{
        .ensureWaitingSummary =
            [this](const SessionStateKey& key, AwaitingState state) {
                ensureWaitingDecisionSummary(key.serverId, key.sessionName, key.socketName, state);
            },
        .clearWaitingSummary =
            [this](const SessionStateKey& key) {
                clearWaitingDecisionSummary(key.serverId, key.sessionName, key.socketName);
            },
        .evictWaitingState = [this](const SessionStateKey& key) { evictWaitingDecisionState(key); },
        .rateLimited =
            [this](const SessionStateKey& key) {
                considerAutoResumeInPlace(key, AutoResumeTrigger::rateLimited);
            },
        .resetAutoResume =
            [this](const SessionStateKey& key) { accountResume().resetAutoResumeInPlace(key); },
        .isStandingTaskSession = isStandingDoSomethingForMe,
        .watchedTaskSession = [this] { return doSomethingForMe().doSomethingForMeWatchKey; },
        .stopWatchingTask =
            [this] {
                doSomethingForMe().doSomethingForMeWatchKey.reset();
                doSomethingForMe().doSomethingForMeWatcherMemory = {};
                removeDeliveredNotification(
                    QLatin1String(SessionNotifications::doSomethingForMeNotificationId));
            },
        .followWatchedTask =
            [this](const SessionStateKey& key, std::optional<AwaitingState> current,
                   const QString& rawTail) {
                if (const auto event = DoSomethingForMeWatcher().step(
                        doSomethingForMe().doSomethingForMeWatcherMemory, current))
                    emitDoSomethingForMeUpdate(*event, key, rawTail);
            },
        .notifyActivity =
            [this](SessionActivityNotifier::Event event, const SessionStateKey& key,
                   const QString& rawTail) {
                emitSessionActivityNotification(event, key, rawTail);
            },
        .considerSteering =
            [this](const SessionStateKey& key, std::optional<AwaitingState> state,
                   const QString& cleanedTail) { considerSteering(key, state, cleanedTail); },
        .notePaneTitle =
            [this](const SessionStateKey& key, const QString& paneTitle) {
                const QString title = SessionLabels::cleanAssistantTitle(paneTitle);
                if (!title.isEmpty() && title != key.sessionName)
                    sessionTitles().recordLiveSessionTitle(key.serverId, key.sessionName,
                                                           key.socketName, title);
            },
        .pruneViewModes =
            [this](const QUuid& serverId, const QSet<QString>& liveIdentities,
                   const QSet<QString>& restorableIdentities) {
                sessionViewing().pruneSessionViewModes(serverId, liveIdentities,
                                                       restorableIdentities);
            },
        .serverRebooted =
            [this](const QUuid& serverId, qsizetype droppedCount) {
                emitServerRebootNotification(serverId, droppedCount);
            },
    };
    return std::make_unique<StatusSampling>(
        StatusSampling::Sources{.model = this,
                                .clock = [this] { return m_dependencies.clock(); },
                                .directory = m_sessionDirectory.get(),
                                .windows = m_sessionWindows.get()},
        std::move(followUps));
}

QCoro::Task<void> AppModel::applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                                   std::optional<quint64> authorityEpoch) {
    co_await statusSampling().applyPaneTailsDetached(std::move(tails), serverId, authorityEpoch);
}

void AppModel::stopStatusSampler() {
    if (m_statusSamplerTask)
        m_statusSamplerTask->cancel();
    m_statusSamplerTask.reset();
}

} // namespace pelicarte
