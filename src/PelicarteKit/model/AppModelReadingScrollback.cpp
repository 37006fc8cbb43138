// The last stage of the reading state: the pane's scrollback (status, loading or fallback), a
// fresh look at what the pane shows now, and the state returned.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/UtilityPool.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/reading/BrieferTerminalFooter.h"
#include "PelicarteCore/reading/ReadingFallbackDecision.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/ComposerChecks.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/status/ToolActivityCollapser.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace reading_scrollback {

// The capture depth depends on its use: 200 lines are enough when it only stands in for the status
// tail, while 1500 are taken when the captured text itself becomes the content.
constexpr int statusLines = 200;
constexpr int fallbackLines = 1500;

struct CleanedScrollback {
    QString text;
    QList<ReadingTodo> todos;
};

// Left as constructed, this means the look found nothing: no state, no prompt and no queued
// messages.
struct FreshStatus {
    std::optional<AwaitingState> state;
    std::optional<SessionStatus::AwaitingPrompt> prompt;
    QStringList queuedMessages;
};

// Works only from its argument and touches no model state, which is what lets the stage run it on
// a pool thread.
FreshStatus lookAtPane(const ReadingIdentity::ReadingFreshLook& look) {
    FreshStatus fresh;
    // An empty tail gives no state at all, so the stage has nothing to write over the status
    // already stored for the session.
    if (look.statusTail.isEmpty())
        return fresh;
    fresh.state = ReadingIdentity::readingFreshStatusState(look);
    if (fresh.state == AwaitingState::agentAwaitingDecision)
        fresh.prompt = SessionStatus::awaitingPrompt(look.statusTail);
    fresh.queuedMessages = BrieferTerminalFooter::extractQueuedMessages(look.statusTail);
    return fresh;
}

// A sample taken over the call's connection; one that fails is none.
QCoro::Task<std::optional<PaneTail>> sampleReadingPane(const QObject* owner,
                                                       const TmuxService& service,
                                                       SessionStateKey key,
                                                       CancellationToken cancellation) {
    // Checked before the sampling starts, so a cancelled call sends no further command over the
    // connection.
    if (cancellation.isCancelled())
        co_return std::nullopt;
    try {
        auto sampling = whileAlive(
            owner, service.samplePaneTail(key.sessionName, key.socketName, cancellation));
        // Awaited inside the try block so that a failed sample is caught here; handing the task
        // back unawaited would let its exception surface in the caller.
        co_return co_await std::move(sampling);
    } catch (...) {
        // Cancellation ends up here too and looks like a missing sample, so callers have to test
        // the token themselves after awaiting.
        co_return std::nullopt;
    }
}

} // namespace reading_scrollback

// Fills one state in steps: the transcript outcome's counters, then the content, then the pane's
// live status. The result is nullopt when the model has gone or the call was cancelled before the
// final look. The connection is closed here, so the caller must not plan further commands on it.
QCoro::Task<std::optional<ReadingViewState>>
AppModel::readingScrollbackStage(ReadingScrollbackRequest request,
                                 std::shared_ptr<SSHConnection> connection,
                                 CancellationToken cancellation) {
    using namespace reading_scrollback;
    // These references point into the by-value parameter, which lives in the coroutine frame and
    // so stays valid across the awaits.
    const ReadingFetchInputs& inputs = request.inputs;
    const ReadingTranscriptOutcome& outcome = request.outcome;
    const SessionStateKey& key = inputs.key;
    // Goes null when the model is destroyed, so the checks after the awaits can leave before
    // members are touched again.
    const QPointer<AppModel> alive(this);
    BackgroundClose closing{connection};
    const TmuxService service(connection);
    const bool hasMessages = outcome.messages.has_value();
    // A transcript that was found but gave no messages is not loading: with hadTranscript true the
    // stage goes on to the scrollback fallback even if the request asks for loading.
    const bool loading = !hasMessages && !outcome.hadTranscript && request.loading;

    ReadingViewState state = unavailableReadingState(std::nullopt);
    state.transcriptRecordCount = outcome.transcriptRecordCount;
    state.undisplayedRecordCount = loading ? 0 : outcome.unrecognizedRecordCount;
    state.resolvedByNewestFallback = outcome.resolvedByNewestFallback;
    state.resolvedByAmbiguousCwd = outcome.resolvedByAmbiguousCwd;

    // With messages or loading the capture serves only as the status tail when no pane sample
    // can be had, so the sample is looked for first and the capture taken only without one.
    const bool statusOnly = hasMessages || loading;
    std::optional<PaneTail> sample;
    if (statusOnly) {
        sample = statusSampling().cachedPaneTailSample(key);
        if (!sample)
            sample = co_await sampleReadingPane(this, service, key, cancellation);
        if (!alive || cancellation.isCancelled())
            co_return std::nullopt;
    }
    std::optional<QString> captured;
    // For the fallback no sample has been sought yet, so this always captures, with 1500 lines.
    // With messages or loading it runs only after both the cache and a live sample came up empty,
    // with 200.
    if (!sample) {
        // A failed capture just leaves the value empty. The fallback then shows the unavailable
        // content, and the other cases go on with an empty status tail.
        try {
            auto capturing =
                whileAlive(this, service.captureScrollbackPlain(
                                     key.sessionName, key.socketName,
                                     statusOnly ? statusLines : fallbackLines, cancellation));
            captured = co_await std::move(capturing);
        } catch (...) {
        }
    }
    bool lookAtPaneNow = true;
    if (hasMessages) {
        state.content = {ReadingViewContent::Messages{*outcome.messages, outcome.truncated}};
        state.todos = outcome.todos;
    } else if (loading) {
        state.content = {ReadingViewContent::Loading{}};
    } else if (!captured) {
        state.content = unavailableReadingState(request.lastSampled).content;
        // With no text from the pane there is nothing to judge, so the look below runs on an empty
        // tail and yields no state.
        lookAtPaneNow = false;
    } else {
        auto cleaning = QtConcurrent::run(&utilityPool(), [text = *captured] {
            const QString collapsed = ToolActivityCollapser::collapse(text);
            return CleanedScrollback{BrieferTerminalFooter::strip(collapsed).text,
                                     BrieferTerminalFooter::extractTodos(collapsed)};
        });
        const CleanedScrollback cleaned = co_await std::move(cleaning);
        state.content = ReadingFallbackDecision::fallbackContent(
            {outcome.hadTranscript, outcome.transcriptRecordCount, 0, cleaned.text},
            outcome.salvagedRecords);
        state.todos = cleaned.todos;
    }
    if (!alive || cancellation.isCancelled())
        co_return std::nullopt;

    // The fallback samples the pane only after its text has been captured and cleaned. If no
    // sample can be had, the captured text serves as the tail below.
    if (lookAtPaneNow && !statusOnly) {
        sample = statusSampling().cachedPaneTailSample(key);
        if (!sample)
            sample = co_await sampleReadingPane(this, service, key, cancellation);
    }
    // The remote work ends here; the rest uses only gathered text and model state. The guard gives
    // up its reference first because the close is awaited explicitly.
    closing.connection.reset();
    auto shutdown = connection->close();
    co_await std::move(shutdown);
    if (!alive || cancellation.isCancelled())
        co_return std::nullopt;

    ReadingIdentity::ReadingFreshLook look;
    if (lookAtPaneNow) {
        look.statusTail = sample ? sample->tail : captured.value_or(QString());
        if (sample) {
            look.inputDraftIsDimGhost = SessionStatus::inputDraftIsDimGhost(sample->escapedBottom);
            look.currentCommand = sample->currentCommand;
            look.processTree = sample->processTree;
            look.agentProcessAlive = sample->agentAlive;
        }
    }
    // Without a sampled command, the last listed session supplies it. Name and socket must both
    // match, since sessions on different sockets can share a name.
    if (!look.currentCommand)
        for (const TmuxSession& session :
             sessionDirectory().sessionsByServerId.get().value(key.serverId))
            if (session.name == key.sessionName && session.socketName == key.socketName) {
                look.currentCommand = session.currentCommand;
                break;
            }
    const auto& states = statusSampling().sessionStates.get();
    if (const auto previous = states.constFind(key); previous != states.cend())
        look.previousState = *previous;
    look.hasEverSeenAgent = statusSampling().hasEverSeenAgent(key);
    auto looking = QtConcurrent::run(&utilityPool(), [look] { return lookAtPane(look); });
    const FreshStatus fresh = co_await std::move(looking);

    // Only the model's lifetime is tested now: a cancel that arrives during the look no longer
    // discards the result.
    if (!alive)
        co_return std::nullopt;
    // The fresh look updates the session's status everywhere else too.
    const auto current = states.constFind(key);
    // The entry is looked up again after the await, and the map is modified only when it is absent
    // or differs from the fresh state.
    if (fresh.state && (current == states.cend() || *current != *fresh.state))
        statusSampling().sessionStates.modify([&](auto& map) { map.insert(key, *fresh.state); });
    state.content =
        ReadingIdentity::readingContentAfterFreshStatus(std::move(state.content), fresh.state);
    // An empty optional compares unequal to a value, so a look that found no state reports not
    // working.
    state.isWorking = fresh.state == AwaitingState::agentBusy;
    state.prompt = fresh.prompt;
    state.queuedMessages = fresh.queuedMessages;
    co_return state;
}

} // namespace pelicarte
