/*
 * Runs the overlay's refresh loop: each pass starts a fetch, races it against a deadline,
 * publishes the result and asks the cadence how long to sleep before the next. The outcome of a
 * pass is what drives the pace, and a missing pause ends the loop. Each fetch carries an id kept
 * beside the active task, and a result is applied only while its id is still the active one.
 * Because the overlay can be destroyed during an await, its members are touched only after the
 * token or the guarded pointer has been checked.
 */
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/reading/views/ReadingRefreshPublication.h"
#include "PelicarteKit/steering/SteeringTriggersAsking.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvent.h"
#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"

namespace pelicarte {

using Outcome = ReadingRefreshCadence::Outcome;

// The old loop is cancelled before its handle is replaced, so a restart does not leave two live
// loops refreshing the same overlay.
void ToolReadingOverlay::startRefreshLoop() {
    if (m_loop)
        m_loop->cancel();
    m_loopKey = identity() + u'|' + QString::number(refreshLoopKick);
    m_loop = TaskHandle::start(
        [this](CancellationToken cancellation) { return runRefreshLoop(std::move(cancellation)); });
}

// The flag is set before the start so that the new loop's first pass finds it.
void ToolReadingOverlay::kickRefreshLoop() {
    ++refreshLoopKick;
    forceFastRefreshAfterLoopRestart = true;
    startRefreshLoop();
}

// `this` is touched only while the loop's token is live: the destructor cancels it first.
QCoro::Task<void> ToolReadingOverlay::runRefreshLoop(CancellationToken cancellation) {
    int timeoutStreak = 0;
    bool firstPass = true;
    while (true) {
        const Outcome outcome = co_await refresh(cancellation);
        // The token is checked before any member is read, since a cancelled loop may belong to an
        // overlay already destroyed.
        if (cancellation.isCancelled())
            co_return;
        Outcome paced = outcome;
        // A restart forces a quick second pass once: a steady first result is paced as fast, but a
        // stop stays a stop. The flag is cleared here so that later passes follow their own
        // outcome.
        if (firstPass && forceFastRefreshAfterLoopRestart) {
            forceFastRefreshAfterLoopRestart = false;
            paced = outcome == Outcome::stop ? Outcome::stop : Outcome::fast;
        }
        firstPass = false;
        // Counts timeouts in a row from the real outcome, not the forced one: timed out, timed
        // out, steady gives 1, 2, 0.
        timeoutStreak = outcome == Outcome::timedOut ? timeoutStreak + 1 : 0;
        requestReadingDecisionSummary();
        captureStuckLoadingIfNeeded();
        const std::optional<std::chrono::seconds> pause =
            ReadingRefreshCadence::pause(paced, timeoutStreak);
        if (!pause)
            co_return;
        co_await m_dependencies.sleep(*pause, cancellation);
        if (cancellation.isCancelled())
            co_return;
    }
}

// Gets its result by racing the shared fetch against the deadline. Every await is followed by a
// check that the overlay still exists, and the work is held in a local so it can be cancelled even
// when the overlay is gone.
QCoro::Task<Outcome> ToolReadingOverlay::refresh(CancellationToken cancellation) {
    // A refresh outliving its overlay touches nothing of it.
    const QPointer<ToolReadingOverlay> alive(this);
    const CancellationToken own = cancellation.child();
    const QUuid refreshID = QUuid::createUuid();
    const SessionStateKey key = ReadingRefreshOwner::normalised(exactKey());
    const std::shared_ptr<ReadingWork> work = co_await startOwnedReadingWork(
        key, *m_dependencies.owner, BeforeLaunch(), *m_dependencies.fetches, exactKey(), own);
    if (!work)
        co_return Outcome::stop;
    if (!alive) {
        work->cancel();
        co_return Outcome::stop;
    }
    // The task and its id are set together and cleared together; the id is how the handlers below
    // tell this refresh from one that replaced it.
    activeReadingTask = work;
    activeReadingTaskID = refreshID;
    const ReadingRefreshRaceResult result = co_await readingRefreshRaceResult(
        work, refreshDeadline, DeadlineWait(), m_dependencies.sleep, own);
    if (result.isTimedOut() || !alive)
        work->cancel();
    // This has to come before the cancelled and timed-out branches, which both write to members.
    if (!alive)
        co_return Outcome::stop;
    if (result.isCancelled() || own.isCancelled()) {
        work->cancel();
        abandon(refreshID);
        co_return Outcome::stop;
    }
    if (result.isTimedOut()) {
        handleTimeout(refreshID);
        co_return Outcome::timedOut;
    }
    co_return handleCompletion(std::get<ReadingRefreshRaceResult::Completed>(result.value).state,
                               refreshID);
}

// Clears the active task only if it is still this refresh's. After a restart the id may be that of
// a newer refresh, whose task must stay.
void ToolReadingOverlay::abandon(const QUuid& refreshID) {
    if (activeReadingTaskID != refreshID)
        return;
    activeReadingTask.reset();
    activeReadingTaskID.reset();
}

// A timeout counts as a tick but leaves the content, the pill and the loaded flag alone. An
// overlay that has only timed out therefore still counts as loading for the stuck check.
void ToolReadingOverlay::handleTimeout(const QUuid& refreshID) {
    if (activeReadingTaskID != refreshID)
        return;
    activeReadingTask.reset();
    activeReadingTaskID.reset();
    ++refreshTicks;
    ++timedOutTicks;
    m_services.readingViewRecords.recordReadingOverlayTimedOutTick(
        m_inputs.serverId, m_inputs.sessionName, m_inputs.socketName);
    log().info(ReadingDiagnosticsEvents::category,
               QStringLiteral("Refresh tick timed out after %1s for %2 — kept prior content "
                              "(timeout #%3 this overlay).")
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(refreshDeadline).count())
                   .arg(m_inputs.sessionName)
                   .arg(timedOutTicks));
}

// Publishes a finished fetch and reports how fast to go on. A result whose id is no longer active
// changes nothing and stops its loop.
Outcome ToolReadingOverlay::handleCompletion(const ReadingViewState& fetched,
                                             const QUuid& refreshID) {
    if (activeReadingTaskID != refreshID)
        return Outcome::stop;
    const ReadingRefreshPublication publication =
        ReadingRefreshPublication::ofCompleted(fetched, hysteresis, identity(), now());
    activeReadingTask.reset();
    activeReadingTaskID.reset();
    // Read before the flag is set below: the first completed fetch must render and return fast
    // even if its fingerprint and pill match what the overlay began with.
    const bool wasLoaded = hasLoadedOnce;
    const QString kind = fetched.content.kindName();
    ++refreshTicks;
    if (publication.stalePill)
        ++staleTicks;
    // Compares the fetched kinds, not the displayed ones, so a change is noted even when older
    // content stays on show. The first fetch has nothing to compare with and counts no transition.
    if (lastLiveKind && *lastLiveKind != kind) {
        ++fallbackTransitions;
        log().info(ReadingDiagnosticsEvents::category,
                   ReadingDiagnosticsEvents::fallbackTransitionEvent(
                       {*lastLiveKind, kind},
                       TelemetryContext{{QStringLiteral("records"),
                                         QString::number(fetched.transcriptRecordCount)},
                                        {QStringLiteral("unrecognized"),
                                         QString::number(fetched.undisplayedRecordCount)}}));
    }
    lastLiveKind = kind;
    const auto* const messages = std::get_if<ReadingViewContent::Messages>(&fetched.content.value);
    m_services.readingViewRecords.recordReadingOverlayRefresh(
        m_inputs.serverId, m_inputs.sessionName, m_inputs.socketName,
        {.contentKind = kind,
         .messageCount = messages ? qint64(messages->messages.size()) : 0,
         .transcriptRecords = fetched.transcriptRecordCount,
         .staleGood = publication.stalePill.has_value()});
    const bool sameFingerprint = m_shownFingerprint == publication.displayed.renderFingerprint();
    const bool samePill = stalePill == publication.stalePill;
    if (!sameFingerprint || !samePill) {
        // The tail positions are saved before the new state is rendered. Longer content moves the
        // bottom away, and a measurement taken then could say the reader had left the tail when
        // they had not.
        snapshotReadingFollowDecisions();
        if (!sameFingerprint)
            state = publication.displayed;
        if (!samePill)
            stalePill = publication.stalePill;
    }
    hasLoadedOnce = true;
    if (!wasLoaded || !sameFingerprint || !samePill)
        render();
    // Steady needs all three: loaded before, same fingerprint, same pill. A changed pill alone
    // renders again and keeps the pace fast.
    return wasLoaded && sameFingerprint && samePill ? Outcome::steady : Outcome::fast;
}

void ToolReadingOverlay::snapshotReadingFollowDecisions() {
    conversationFollowSnapshot = conversationTailPinned;
    transcriptFollowSnapshot = transcriptTailPinned;
}

// Reports at most once per overlay, and only while nothing has loaded. The time is turned from
// milliseconds into seconds, so 12500 becomes 12.5, and a value exactly at the limit does not
// report yet.
void ToolReadingOverlay::captureStuckLoadingIfNeeded() {
    if (hasLoadedOnce || stuckLoadingCaptured)
        return;
    const double elapsed = double(openedAt.msecsTo(now())) / 1000;
    if (elapsed <= stuckLoadingSeconds)
        return;
    stuckLoadingCaptured = true;
    m_services.readingFetches.captureReadingStuckLoading(m_inputs.serverId, m_inputs.sessionName,
                                                         m_inputs.socketName, elapsed);
}

// Runs after timed-out passes too, so a prompt in the kept state asks again on each pass.
void ToolReadingOverlay::requestReadingDecisionSummary() {
    if (state.prompt)
        m_services.steeringTriggersAsking.askForSummary(exactKey(),
                                                        AwaitingState::agentAwaitingDecision);
}

} // namespace pelicarte
