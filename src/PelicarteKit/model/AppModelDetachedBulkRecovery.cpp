// Reopening many detached conversations, one after another with a pause between them.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/DetachedSessions.h"
#include "PelicarteKit/model/DetachedUpkeep.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/tmux/DetachedLiveCorrelator.h"

#include <QPointer>

namespace pelicarte {

namespace detached_bulk_recovery {

// Puts the progress back to idle however the run ends.
struct ProgressReset {
    // Held weakly because this guard lives in a coroutine frame, which can unwind after the model
    // has been destroyed; the destructor then finds null and touches nothing.
    QPointer<AppModel> model;
    ~ProgressReset() {
        if (!model)
            return;
        DetachedSessions& detached = model->detachedSessions();
        detached.bulkRecoverInFlight.set(false);
        detached.bulkRecoverTotal.set(0);
        detached.bulkRecoverCompleted.set(0);
        detached.bulkRecoverSucceeded.set(0);
    }
};

} // namespace detached_bulk_recovery

QCoro::Task<BulkRecoverResult> AppModel::bulkRecoverDetachedConversations(
    QList<DetachedConversationRef> refs, std::chrono::nanoseconds pacing, AppModelTaskScope scope) {
    DetachedSessions& detached = detachedSessions();
    // A second call during a run gets an empty result at once. Nothing suspends between this test
    // and setting the flag, and the guard is made only afterwards, so a refused call cannot reset
    // the progress of the running one.
    if (detached.bulkRecoverInFlight.get())
        co_return BulkRecoverResult{};
    detached.bulkRecoverInFlight.set(true);
    detached.bulkRecoverTotal.set(refs.size());
    detached.bulkRecoverCompleted.set(0);
    detached.bulkRecoverSucceeded.set(0);
    const detached_bulk_recovery::ProgressReset reset{QPointer<AppModel>(this)};
    // Completed counts failures as well: three conversations with one failure end at completed 3,
    // succeeded 2.
    const auto countHandled = [&](bool succeeded) {
        if (succeeded)
            detached.bulkRecoverSucceeded.set(detached.bulkRecoverSucceeded.get() + 1);
        detached.bulkRecoverCompleted.set(detached.bulkRecoverCompleted.get() + 1);
    };

    BulkRecoverResult result;
    QList<QUuid> touched;
    const auto attempt = detachedUpkeep().recoveryAttempt;
    for (qsizetype position = 0; position < refs.size(); ++position) {
        // Resolved turn by turn rather than up front, so the choice follows servers that failed or
        // recovered during earlier turns.
        const DetachedConversationRef target = bestAvailableDetachedRef(refs.at(position));
        try {
            // There is no pause before the first conversation: three of them at two seconds wait
            // four seconds in total.
            if (position > 0 && pacing.count() > 0)
                co_await whileAlive(this, m_dependencies.loopSleep(pacing, scope.cancellation()));
        } catch (const CancellationError&) {
            // Cancelling hands back what was opened so far and skips the closing refresh.
            co_return result;
        }
        if (!touched.contains(target.serverId))
            touched.append(target.serverId);
        // Looked up after the pause, so a conversation that has come up meanwhile is reported as
        // opened instead of being started twice.
        if (const auto match = DetachedLiveCorrelator::liveMatch(
                target.entry.sessionId,
                sessionDirectory().sessionsByServerId.get().value(target.serverId))) {
            result.opened.append(
                {target.serverId, match->sessionName, match->socketName, target.entry.title});
            countHandled(true);
            continue;
        }
        std::optional<QString> name;
        try {
            if (attempt)
                name = co_await whileAlive(this, attempt(target));
            else
                name = co_await whileAlive(this, recoverDetachedConversation(target, std::nullopt));
        } catch (const CancellationError&) {
            co_return result;
        }
        // An attempt that returns no name is a failure listed by its title; the run goes on with
        // the next conversation.
        if (name)
            result.opened.append({target.serverId, *name, std::nullopt, target.entry.title});
        else
            result.failedTitles.append(target.entry.title);
        countHandled(name.has_value());
    }
    // With the built-in recovery, each touched server is listed again once, however many
    // conversations it held. The run still shows as in flight meanwhile, and a cancellation here
    // does not lose the finished result.
    if (!attempt) {
        try {
            for (const QUuid& serverId : touched)
                co_await whileAlive(this, refreshDetachedClaudeSessions(serverId));
        } catch (const CancellationError&) {
        }
    }
    co_return result;
}

} // namespace pelicarte
