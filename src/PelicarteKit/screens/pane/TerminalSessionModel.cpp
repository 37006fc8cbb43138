#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/events/SystemSleep.h"
#include "PelicarteKit/screens/pane/RandomReattachJitter.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/tmux/TmuxAttachPreambleFilter.h"

#include "Kestrix/view/TerminalView.h"

#include <malloc.h>

namespace pelicarte {

namespace {

constexpr std::chrono::milliseconds revisionPublishDelay{150};

// Output fed since the heap last gave back its free pages, after which a pump that runs dry
// hands them back: a burst's chunks are freed on the GUI thread into the reader threads' arenas,
// which keep them otherwise.
constexpr qsizetype burstBytesBeforeTrim = 4 * 1024 * 1024;

TerminalSessionModel::Dependencies withDefaults(TerminalSessionModel::Dependencies dependencies) {
    if (!dependencies.transientRetrySleep)
        dependencies.transientRetrySleep = std::make_shared<SystemSleep>();
    if (!dependencies.sleep)
        dependencies.sleep = std::make_shared<SystemSleep>();
    if (!dependencies.jitter)
        dependencies.jitter = std::make_shared<RandomReattachJitter>();
    if (!dependencies.log)
        dependencies.log = &DiagnosticLog::shared();
    return dependencies;
}

} // namespace

TerminalSessionModel::TerminalSessionModel() : TerminalSessionModel(Dependencies{}) {}

TerminalSessionModel::TerminalSessionModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(withDefaults(std::move(dependencies))) {
    // The sampler's grants arrive queued, so each is taken up in a later turn of the loop.
    m_paneSampleObserver = connect(
        &AppEventBus::shared(), &AppEventBus::terminalPaneSampleAccepted, this,
        [this](const TerminalPaneSampleAuthority& authority) {
            acceptTerminalReplyAuthority(authority);
        },
        Qt::QueuedConnection);
}

TerminalSessionModel::~TerminalSessionModel() {
    disconnect(m_paneSampleObserver);
    // The pump and the reader end with the model, though its channel may live on elsewhere; an
    // idle pump waits for output without a timer, so it ends now, not at the next output.
    stopOutput();
}

const QByteArray& TerminalSessionModel::clearTerminalDisplayBytes() {
    static const QByteArray bytes("\x1b"
                                  "c\x1b[3J\x1b[2J\x1b[H");
    return bytes;
}

QDateTime TerminalSessionModel::now() const {
    return m_dependencies.clock.get().now();
}

DiagnosticLog& TerminalSessionModel::log() const {
    return *m_dependencies.log;
}

bool TerminalSessionModel::hasSessionIdentity() const {
    return m_liveTitleServerId && m_liveTitleSessionName;
}

const TerminalSessionServices* TerminalSessionModel::services() const {
    return m_servicesAlive ? &*m_services : nullptr;
}

std::optional<QString> TerminalSessionModel::paneIdentityString() const {
    if (!hasSessionIdentity())
        return std::nullopt;
    return m_liveTitleServerId->toString(QUuid::WithoutBraces).toUpper() + u'|' +
           m_liveTitleSocketName.value_or(QString()) + u'|' + *m_liveTitleSessionName;
}

void TerminalSessionModel::cancelTask(std::optional<TaskHandle>& task) {
    if (task)
        task->cancel();
    task.reset();
}

void TerminalSessionModel::setAutoReattachTask(std::optional<TaskHandle> task) {
    m_autoReattachTask = std::move(task);
    if (m_autoReattachTask.has_value() != m_reconnectLoopActive.get())
        m_reconnectLoopActive.set(m_autoReattachTask.has_value());
}

void TerminalSessionModel::cancelPeriodicRearm() {
    cancelTask(m_periodicRecoveryRearmTask);
}

TaskHandle TerminalSessionModel::startDelayed(std::chrono::nanoseconds delay, bool runWhenCancelled,
                                              DelayedWork then) {
    return TaskHandle::start(
        [self = QPointer(this), sleep = m_dependencies.sleep, delay, runWhenCancelled,
         then = std::move(then)](CancellationToken token) -> QCoro::Task<void> {
            bool cancelled = false;
            try {
                co_await sleep->sleep(delay, token);
            } catch (const CancellationError&) {
                cancelled = true;
            }
            if (!self || ((cancelled || token.isCancelled()) && !runWhenCancelled))
                co_return;
            co_await then(*self, token);
        });
}

void TerminalSessionModel::closeInBackground(std::shared_ptr<SSHTerminalChannel> channel) {
    [](std::shared_ptr<SSHTerminalChannel> closing) -> QCoro::Task<void> {
        co_await closing->close();
    }(std::move(channel));
}

void TerminalSessionModel::stopOutput() {
    cancelTask(m_streamTask);
    m_pumpWake.reset();
    if (m_producerTask)
        m_producerTask->cancel();
    m_producerTask.reset();
}

void TerminalSessionModel::revokeReplyAuthority() {
    m_channelHandle->invalidate();
    m_terminalReplyIdentity.reset();
    m_terminalReplyMode = TerminalReplyMode::unknown;
    m_terminalReplyAuthorityEpochCutoff.reset();
    m_lastAcceptedTerminalReplyAuthorityEpoch.reset();
}

std::shared_ptr<SSHTerminalChannel> TerminalSessionModel::tearDownLocalState() {
    cancelTask(m_autoReattachTask);
    setAutoReattachTask(std::nullopt);
    cancelPeriodicRearm();
    m_periodicRecoveryRearmsScheduled = 0;
    m_awaitingConnectivityRecovery = false;
    m_lastReArmAt.reset();
    stopOutput();
    revokeReplyAuthority();
    std::shared_ptr<SSHTerminalChannel> old = std::exchange(m_channel, nullptr);
    m_liveTmuxService.reset();
    cancelTask(m_displayHealTask);
    cancelTask(m_deferredOverflowRecoveryTask);
    m_lastOverflowRecoveryAt.reset();
    m_liveConnection.reset();
    m_pendingPreDelegateBytes.clear();
    m_pendingPreDelegateGeneration.reset();
    m_holdingKeysFor.reset();
    m_heldKeys.clear();
    cancelTask(m_terminalBufferRevisionPublishTask);
    m_loggedFirstRenderChunk = false;
    return old;
}

void TerminalSessionModel::tearDown() {
    m_attachGate.claim();
    if (std::shared_ptr<SSHTerminalChannel> old = tearDownLocalState())
        closeInBackground(std::move(old));
}

// ---- Renderer ----

void TerminalSessionModel::setTerminalView(kestrix::TerminalView* view) {
    m_terminalView = view;
}

kestrix::TerminalView* TerminalSessionModel::terminalView() const {
    return static_cast<kestrix::TerminalView*>(m_terminalView.data());
}

void TerminalSessionModel::attachRenderer(TerminalRendererDelegate* renderer) {
    m_terminalDelegate = renderer;
    renderer->setOutboundGeneration(m_attachGate.currentGeneration());
    if (!m_pendingPreDelegateBytes.isEmpty()) {
        const QByteArray bytes = std::exchange(m_pendingPreDelegateBytes, {});
        const std::uint64_t generation = std::exchange(m_pendingPreDelegateGeneration, std::nullopt)
                                             .value_or(m_attachGate.currentGeneration());
        renderer->feed(bytes, generation);
        noteTerminalBufferChanged();
    }
    applyRendererSizeToChannel();
}

void TerminalSessionModel::noteTerminalBufferChanged() {
    ++m_liveTerminalBufferRevision;
    m_cachedTerminalBufferSnapshot.reset();
    if (m_terminalBufferRevisionPublishTask)
        return;
    m_terminalBufferRevisionPublishTask =
        startDelayed(revisionPublishDelay, false,
                     [](TerminalSessionModel& model, CancellationToken) -> QCoro::Task<void> {
                         model.m_terminalBufferRevisionPublishTask.reset();
                         model.m_terminalBufferRevision.set(model.m_liveTerminalBufferRevision);
                         co_return;
                     });
}

// ---- Output ----

void TerminalSessionModel::feedRenderer(const QByteArray& data,
                                        std::optional<std::uint64_t> generation, bool live) {
    const std::uint64_t feedGeneration = generation.value_or(m_attachGate.currentGeneration());
    const SpokenLineExtractor::Output output = m_speakExtractor.process(data);
    if (live) {
        if (m_voiceEnabled.get() && !output.spoken.isEmpty() &&
            now() >= m_voiceSpeakSuppressedUntil) {
            for (const QString& line : output.spoken)
                m_dependencies.neighbours.get().speak(line);
        }
        if (!m_loggedFirstRenderChunk && !output.display.isEmpty()) {
            m_loggedFirstRenderChunk = true;
            log().info(QStringLiteral("nav"),
                       QStringLiteral("render: first live chunk %1 bytes, delegate=%2")
                           .arg(output.display.size())
                           .arg(m_terminalDelegate ? u"true" : u"false"));
        }
    }
    if (m_terminalDelegate) {
        m_terminalDelegate->feed(output.display, feedGeneration);
        noteTerminalBufferChanged();
        return;
    }
    keepForRenderer(output.display, feedGeneration);
}

void TerminalSessionModel::keepForRenderer(const QByteArray& display, std::uint64_t generation) {
    if (!m_pendingPreDelegateBytes.isEmpty() && m_pendingPreDelegateGeneration != generation)
        m_pendingPreDelegateBytes.clear();
    if (m_pendingPreDelegateBytes.isEmpty())
        m_pendingPreDelegateGeneration = generation;
    const qsizetype room = preRendererLimit - m_pendingPreDelegateBytes.size();
    if (room > 0)
        m_pendingPreDelegateBytes.append(display.left(room));
}

QCoro::Task<void> TerminalSessionModel::pump(QPointer<TerminalSessionModel> model,
                                             std::shared_ptr<TerminalChunkCoalescer> coalescer,
                                             std::shared_ptr<TerminalPumpWake> wake,
                                             std::uint64_t generation,
                                             std::shared_ptr<SSHTerminalChannel> channel,
                                             CancellationToken cancellation) {
    cancellation.onCancel([wake] { wake->stop(); });
    TmuxAttachPreambleFilter preamble;
    qsizetype fedSinceTrim = 0;
    for (;;) {
        if (cancellation.isCancelled() || !model)
            co_return;
        const std::chrono::milliseconds pause = model->m_dependencies.pumpPause;
        wake->noteDrained();
        TerminalChunkCoalescer::Drained drained = coalescer->drain(pumpStepBytes);
        const bool dropped = drained.overflowed &&
                             model->handleTerminalBacklogOverflow(coalescer->totalOverflowCount());
        bool fed = false;
        if (!drained.data.isEmpty() && !dropped) {
            if (!model->m_attachGate.isCurrent(generation))
                break;
            const QByteArray shown = preamble.pass(drained.data);
            fed = !shown.isEmpty();
            if (fed)
                model->feedRenderer(shown, generation, true);
            if (preamble.drew())
                model->releaseHeldKeys(generation, true);
            fedSinceTrim += drained.data.size();
        }
        if (drained.closed && drained.data.isEmpty())
            break;
        if (drained.data.isEmpty() && fedSinceTrim >= burstBytesBeforeTrim) {
            fedSinceTrim = 0;
            malloc_trim(0);
        }
        // A full step may have left more waiting: the next one follows as soon as the event loop
        // has run. Pausing after every step would hold the pump below the 1 MiB per 16 ms it is
        // sized for, so a steady stream at that rate would grow the backlog until it overflowed.
        // With nothing fed there is nothing to pace: the pump sleeps until output comes. An
        // ended stream brings no more output to wake it (the held text of a refused attach, say,
        // came with the end): the next step follows at once and finds nothing left.
        const bool behind = drained.data.size() >= pumpStepBytes;
        std::optional<std::chrono::milliseconds> wait;
        if (behind || drained.closed)
            wait = std::chrono::milliseconds(0);
        else if (fed)
            wait = pause;
        co_await wake->wait(wait);
    }
    if (cancellation.isCancelled() || !model)
        co_return;
    if (!model->m_attachGate.isCurrent(generation))
        co_return;
    if (const QByteArray rest = preamble.release(); !rest.isEmpty())
        model->feedRenderer(rest, generation, true);
    // Keys typed from now on find no channel, and are reported as not sent.
    if (model->m_terminalReplyIdentity)
        model->m_channelHandle->activate(*model->m_terminalReplyIdentity,
                                         model->m_terminalReplyMode);
    model->markConnectionEnded(channel->terminalCloseReason());
    model->releaseHeldKeys(generation, false);
}

void TerminalSessionModel::pumpOutput(std::shared_ptr<SSHTerminalChannel> channel) {
    const std::uint64_t generation = m_attachGate.currentGeneration();
    const auto coalescer = std::make_shared<TerminalChunkCoalescer>(coalescerCapacity);
    const auto wake = std::make_shared<TerminalPumpWake>(m_dependencies.echoClock);
    // The attach has just sent the pane's size: tmux's redraw at that size answers it as an echo
    // answers a key, and is fed as it comes rather than after the pause behind the first screen.
    wake->noteInput();
    m_pumpWake = wake;
    const CancellationToken reading;
    m_producerTask = reading;
    m_producer.start(channel->receive(), coalescer, wake, reading);
    m_streamTask = TaskHandle::start(
        [self = QPointer(this), coalescer, wake, generation, channel](CancellationToken token) {
            return pump(self, coalescer, wake, generation, channel, token);
        });
}

} // namespace pelicarte
