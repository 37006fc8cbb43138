#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/screens/pane/TerminalAttachTrigger.h"
#include "PelicarteKit/screens/pane/TerminalBufferSnapshot.h"
#include "PelicarteKit/screens/pane/TerminalFindSearchDriving.h"
#include "PelicarteKit/screens/pane/TerminalOutboundWriter.h"
#include "PelicarteKit/screens/pane/TerminalOutputProducer.h"
#include "PelicarteKit/screens/pane/TerminalPumpWake.h"
#include "PelicarteKit/screens/pane/TerminalRefreshPlan.h"
#include "PelicarteKit/screens/pane/TerminalRendererDelegate.h"
#include "PelicarteKit/screens/pane/TerminalSessionNeighbours.h"
#include "PelicarteKit/screens/pane/TerminalSessionServices.h"

#include "PelicarteCore/channel/OverflowRecoveryPolicy.h"
#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/channel/TerminalChannelHandle.h"
#include "PelicarteCore/channel/TerminalChunkCoalescer.h"
#include "PelicarteCore/channel/TerminalCloseReason.h"
#include "PelicarteCore/channel/TerminalPaneSampleAuthority.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/model/AttachGenerationGate.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/policy/AutoReconnectPolicy.h"
#include "PelicarteCore/policy/ConnectionRecoveryPolicy.h"
#include "PelicarteCore/policy/DisplaySelfHealPolicy.h"
#include "PelicarteCore/policy/PeriodicRecoveryRearmPolicy.h"
#include "PelicarteCore/policy/SessionReattachPolicy.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/status/SpokenLineExtractor.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include "Kestrix/engine/BufferTextRows.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kestrix {
class TerminalView;
}

namespace pelicarte {

class DiagnosticLog;
class ReattachJitter;
class Sleeping;

// One pane's session engine: connects to one tmux session, attaches it on a terminal channel,
// pumps its output into the emulator, carries text back, follows the view's size, heals a broken
// display and reattaches by itself after an unexpected drop. GUI thread only, but for the
// pane's reader and writer threads, which touch only the coalescer and the channel.
class TerminalSessionModel : public QObject, public TerminalFindSearchDriving {
    Q_OBJECT

public:
    static constexpr int historyLines = 10000;
    static constexpr std::int64_t coalescerCapacity = 16 * 1024 * 1024;
    static constexpr std::int64_t pumpStepBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds pumpInterval{16};
    static constexpr std::int64_t preRendererLimit = 1024 * 1024;
    static constexpr int lastUserInputLimit = 32;

    struct Dependencies {
        // Absent: every start builds a factory from the application model's stores.
        std::shared_ptr<SSHConnectionFactoryProviding> connectionFactoryProvider;
        // The wait between transient connect retries. Absent: the event loop's timer.
        std::shared_ptr<Sleeping> transientRetrySleep;
        // Awaited by every start right after the new reply identity was activated.
        std::function<QCoro::Task<void>(TerminalChannelIdentity)> terminalReplyActivationHook;
        // Every other timed wait but the pump's pacing. Absent: the event loop's timer.
        std::shared_ptr<Sleeping> sleep;
        // The output pump's pause after a step that fed output.
        std::chrono::milliseconds pumpPause = pumpInterval;
        // The clock of the pump's echo window; read on the reader thread too. Absent: the
        // steady clock.
        TerminalPumpWake::Clock echoClock;
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
        // Absent: the system's random generator.
        std::shared_ptr<ReattachJitter> jitter;
        DiagnosticLog* log = nullptr;
        // Waits of the attach sequence.
        std::optional<TmuxService::Timing> tmuxTiming;
        // Outlives the model.
        std::reference_wrapper<TerminalSessionNeighbours> neighbours{
            TerminalSessionNeighbours::nobody()};
    };

    struct SessionStart {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
        bool forceCleanRepaint = false;
        TerminalAttachTrigger trigger = TerminalAttachTrigger::paneAppeared;
        // The calling task's: a cancelled start ends silently.
        CancellationToken cancellation;
    };

    TerminalSessionModel();
    explicit TerminalSessionModel(Dependencies dependencies, QObject* parent = nullptr);
    ~TerminalSessionModel() override;

    // ESC c, ESC [3J, ESC [2J, ESC [H: fed before every freshly attached stream.
    static const QByteArray& clearTerminalDisplayBytes();
    // The warning when text or bytes are sent without a channel.
    static QString noLiveConnectionMessage();

    const Published<std::optional<QString>>& startupError() const { return m_startupError; }
    const Published<std::optional<ConnectionDiagnostic>>& startupDiagnostic() const {
        return m_startupDiagnostic;
    }
    const Published<std::optional<QString>>& channelWarning() const { return m_channelWarning; }
    const Published<bool>& connectionEnded() const { return m_connectionEnded; }
    const Published<std::optional<QString>>& liveTitle() const { return m_liveTitle; }
    const Published<qint64>& userTypedTick() const { return m_userTypedTick; }
    const Published<bool>& reconnectLoopActive() const { return m_reconnectLoopActive; }
    const Published<bool>& voiceEnabled() const { return m_voiceEnabled; }
    const Published<quint64>& terminalBufferRevision() const { return m_terminalBufferRevision; }

    // ---- Construction, teardown and identity ----
    void tearDown();
    // Server id, "|", socket name (empty for none), "|", session name; none before a start.
    std::optional<QString> paneIdentityString() const;

    // The connection of the live channel, none without one.
    std::shared_ptr<SSHConnection> liveConnection() const { return m_liveConnection; }

    // ---- Start and attach ----
    QCoro::Task<void> start(SessionStart request, TerminalSessionServices services);
    // Logs whether the server-side pane repeats a tmux status bar, before a clean repaint; a
    // cancelled capture or count records nothing. Never throws.
    static QCoro::Task<void>
    recordDuplicateBarDiagnostic(TerminalSessionNeighbours::DuplicateBarDiagnostic diagnostic,
                                 DiagnosticLog& log);

    // ---- Output ----
    // Reads the channel on the pane's reader thread and feeds it to the renderer under the
    // current attach generation; the last step of every start.
    void pumpOutput(std::shared_ptr<SSHTerminalChannel> channel);

    // ---- Renderer ----
    void attachRenderer(TerminalRendererDelegate* renderer);
    void setTerminalView(kestrix::TerminalView* view);
    kestrix::TerminalView* terminalView() const;
    void noteTerminalBufferChanged();
    // The title the terminal reported: published without its leading status glyphs and
    // recorded with the application model unless it only names the server.
    void updateLiveTitle(const QString& title);

    // ---- Voice mode ----
    static const QString& voiceOnMarker();
    static const QString& voiceOffMarker();
    // The warning when the session's last sample shows no agent to type a marker or prompt to.
    static QString noAgentNothingTypedMessage();
    // Types the marker only where an agent that honours it runs; off also stops all speech.
    void setVoiceEnabled(bool on);
    // No while the session, its services or an agent in its last sample is unknown.
    bool honorsVoiceControlMarkers() const;
    bool sampledStateShowsAgent() const;

    // ---- Keystrokes, text and reply authority ----
    void send(const QByteArray& bytes);
    void sendUserText(const QString& text);
    void recordUserTyped(const std::optional<QByteArray>& chunk);
    void recordRemoteControlTyped();
    void setChannelWarning(const QString& text);
    // The once-per-connection warning that typed keys found no channel.
    void warnKeystrokesDropped();
    void acceptTerminalReplyAuthority(const TerminalPaneSampleAuthority& authority);
    const std::shared_ptr<TerminalChannelHandle>& channelHandle() const { return m_channelHandle; }
    // The pane's one ordered road to its channel.
    TerminalOutboundWriter& outboundWriter() { return m_writer; }
    // Writes bytes to channel on the ordered road; a failure becomes the channel warning, and
    // with clearsWarning a success clears any warning.
    void writeToChannel(std::shared_ptr<SSHTerminalChannel> channel, QByteArray bytes,
                        bool clearsWarning = false);
    // Typed keys: held while an attach is under way (sent first once tmux has drawn), otherwise
    // written when there is a channel, else reported as not reaching the server.
    void writeUserInput(std::shared_ptr<SSHTerminalChannel> channel, QByteArray bytes);

    // ---- Find ----
    // The buffer as text, extracted at most once per buffer revision.
    TerminalBufferSnapshot terminalBufferSnapshot();
    // The find bar closed: the texts kept so that the next snapshot reads only the changed rows
    // are let go.
    void releaseTerminalBufferRows();
    bool findNext(const QString& text, std::uint64_t revision) override;
    bool findPrevious(const QString& text, std::uint64_t revision) override;
    void clearSearch() override;

    // ---- Resize, refresh, self-heal, overflow ----
    void resize(int columns, int rows);
    void noteRendererSize(int cols, int rows);
    void applyRendererSizeToChannel();
    QCoro::Task<void> refresh(TerminalSessionServices services, std::uint64_t refreshGeneration);
    std::optional<TerminalRefreshPlan> refreshPlan() const;
    QCoro::Task<void> checkAndAutoHealDisplay(CancellationToken cancellation = {});
    bool handleTerminalBacklogOverflow(std::int64_t totalOverflows);
    void performOverflowRecovery();

    // ---- Reattach, re-arm, detach ----
    bool beginAutoReattachIfWarranted();
    void reArmAfterRecoveryTrigger();
    // The server answered a status sweep: a reconnect loop waiting out its backoff tries now.
    void serverAnswered();
    void schedulePeriodicRecoveryRearmIfNeeded();
    QCoro::Task<void> detach();

    // ---- State read by the pane and its views ----
    AttachGenerationGate& attachGate() { return m_attachGate; }
    const std::shared_ptr<SSHTerminalChannel>& channel() const { return m_channel; }
    bool awaitingConnectivityRecovery() const { return m_awaitingConnectivityRecovery; }
    bool manualRefreshInProgress() const { return m_manualRefreshInProgress; }
    bool hasPeriodicRecoveryRearmTask() const { return m_periodicRecoveryRearmTask.has_value(); }
    TerminalReplyMode terminalReplyMode() const { return m_terminalReplyMode; }
    const std::optional<QByteArray>& lastUserInputChunk() const { return m_lastUserInputChunk; }
    const QByteArray& pendingPreDelegateBytes() const { return m_pendingPreDelegateBytes; }
    std::optional<std::uint64_t> pendingPreDelegateGeneration() const {
        return m_pendingPreDelegateGeneration;
    }
    quint64 liveTerminalBufferRevision() const { return m_liveTerminalBufferRevision; }
    std::optional<std::pair<int, int>> lastReportedRendererSize() const {
        return m_lastReportedRendererSize;
    }

private:
    struct ReplyAuthorityCutoff {
        std::uint64_t generation = 0;
        std::uint64_t epoch = 0;
    };
    // The history and layout a start found on the server.
    struct PaneInspection {
        bool isAlt = false;
        std::optional<TmuxService::PaneLayoutInfo> layout;
        // Absent when it was not read or could not be.
        std::optional<QString> history;
    };

    bool hasSessionIdentity() const;
    // The services of the last start; none before one or once they are gone.
    const TerminalSessionServices* services() const;
    QDateTime now() const;
    DiagnosticLog& log() const;
    void setAutoReattachTask(std::optional<TaskHandle> task);
    void cancelPeriodicRearm();
    // Cancels the pump and the producer.
    void stopOutput();
    // Drops the reply identity and the handle's authority.
    void revokeReplyAuthority();
    static void cancelTask(std::optional<TaskHandle>& task);
    std::shared_ptr<SSHTerminalChannel> tearDownLocalState();
    void closeInBackground(std::shared_ptr<SSHTerminalChannel> channel);

    // Start and its steps.
    QCoro::Task<void> startAttempt(SessionStart request, TerminalSessionServices services,
                                   std::uint64_t generation);
    // Ends the holding of keys for the attach of generation: with deliver, sends them to the live
    // channel; otherwise, or without a channel, reports them as not sent. A later attach keeps
    // its own.
    void releaseHeldKeys(std::uint64_t generation, bool deliver);
    // Keeps bytes for the attach under way, within the bound and unless a reconnect runs;
    // otherwise they are reported as not sent.
    void holdKeys(const QByteArray& bytes);
    QCoro::Task<void> attachAndGoLive(SessionStart request, std::uint64_t generation,
                                      std::shared_ptr<SSHConnection> connection);
    // Static: after a suspension the model may be gone, so only the frame's pointer is read first.
    static bool isStale(const QPointer<TerminalSessionModel>& self, std::uint64_t generation);
    QCoro::Task<std::optional<QByteArray>> historyPrelude(const SessionStart& request,
                                                          const PaneInspection& inspection);
    QCoro::Task<PaneInspection> inspectPane(const SessionStart& request);
    QCoro::Task<std::shared_ptr<SSHConnection>>
    connectWithTransientRetry(std::shared_ptr<SSHConnectionFactoryProviding> factory, Server server,
                              CancellationToken cancellation);
    QCoro::Task<void> cleanupFailedStartAttempt(std::shared_ptr<SSHConnection> connection,
                                                std::uint64_t generation);
    void handleStartFailure(const std::exception_ptr& error, const SessionStart& request);
    void armRecovery();
    void markConnectionEnded(std::optional<TerminalCloseReason> closeReason);
    void scheduleRendererSizeReapply();
    void scheduleDisplayHealCheck();
    SessionStart restartOfHeldSession(bool forceCleanRepaint, TerminalAttachTrigger trigger) const;

    // Output.
    static QCoro::Task<void> pump(QPointer<TerminalSessionModel> model,
                                  std::shared_ptr<TerminalChunkCoalescer> coalescer,
                                  std::shared_ptr<TerminalPumpWake> wake, std::uint64_t generation,
                                  std::shared_ptr<SSHTerminalChannel> channel,
                                  CancellationToken cancellation);
    void feedRenderer(const QByteArray& data, std::optional<std::uint64_t> generation, bool live);
    void keepForRenderer(const QByteArray& display, std::uint64_t generation);

    // Find: searches the view only at the live revision, else clears its highlight.
    bool findInView(const QString& text, std::uint64_t revision, bool forward);

    // Reattach.
    QCoro::Task<void> reattachLoop(SessionStart request, QDateTime startedAt,
                                   CancellationToken cancellation);
    void endReattachLoop(bool succeeded, int attempts);
    // Whether the server, asked over the ended stream's own connection, says the session is gone.
    QCoro::Task<bool> sessionEndedWithStream(const SessionStart& request,
                                             CancellationToken cancellation);
    void letGoOfEndedStream();

    // A wait on the injected sleep, in a follow-up task that holds the model weakly.
    using DelayedWork = std::function<QCoro::Task<void>(TerminalSessionModel&, CancellationToken)>;
    TaskHandle startDelayed(std::chrono::nanoseconds delay, bool runWhenCancelled,
                            DelayedWork then);

    Dependencies m_dependencies;

    Published<std::optional<QString>> m_startupError{this, {}};
    Published<std::optional<ConnectionDiagnostic>> m_startupDiagnostic{this, {}};
    Published<std::optional<QString>> m_channelWarning{this, {}};
    Published<bool> m_connectionEnded{this, false};
    Published<std::optional<QString>> m_liveTitle{this, {}};
    Published<qint64> m_userTypedTick{this, 0};
    Published<bool> m_reconnectLoopActive{this, false};
    Published<bool> m_voiceEnabled{this, false};
    Published<quint64> m_terminalBufferRevision{this, 0};

    // Set by every start. The services go together, so the sampling's pointer tells whether they
    // are still there.
    std::optional<TerminalSessionServices> m_services;
    QPointer<const StatusSamplingReading> m_servicesAlive;
    std::optional<QUuid> m_liveTitleServerId;
    std::optional<QString> m_liveTitleSessionName;
    std::optional<QString> m_liveTitleSocketName;

    bool m_warnedKeystrokeDropThisEpisode = false;
    std::optional<CancellationToken> m_reattachBackoff; // cancelled to end the wait early
    static constexpr qsizetype heldKeysLimit = 64 * 1024;
    std::optional<std::uint64_t> m_holdingKeysFor; // the generation whose attach is under way
    QByteArray m_heldKeys;
    std::shared_ptr<SSHTerminalChannel> m_channel;
    bool m_manualRefreshInProgress = false;

    const SessionReattachPolicy m_reattachPolicy{5, {2000, 5000, 10000, 20000, 30000}};
    const AutoReconnectPolicy m_autoReconnectPolicy{5, {1000, 2000, 4000, 8000, 16000}, 120.0};
    bool m_awaitingConnectivityRecovery = false;
    std::optional<QDateTime> m_lastReArmAt;
    const ConnectionRecoveryPolicy m_recoveryPolicy{15.0};
    const PeriodicRecoveryRearmPolicy m_periodicRecoveryRearmPolicy{{20, 60, 180, 300}};
    std::optional<TaskHandle> m_periodicRecoveryRearmTask;
    int m_periodicRecoveryRearmsScheduled = 0;
    const DisplaySelfHealPolicy m_displaySelfHealPolicy{10.0};
    std::optional<QDateTime> m_lastDisplayAutoHealAt;
    std::optional<TaskHandle> m_displayHealTask;
    std::shared_ptr<TmuxService> m_liveTmuxService;
    std::optional<TaskHandle> m_autoReattachTask;
    AttachGenerationGate m_attachGate;
    bool m_lastAttachSessionGone = false;
    std::shared_ptr<SSHConnection> m_liveConnection;
    std::optional<TaskHandle> m_streamTask;
    // The live pump's: keystrokes open its echo window.
    std::shared_ptr<TerminalPumpWake> m_pumpWake;
    std::optional<CancellationToken> m_producerTask;
    const std::shared_ptr<TerminalChannelHandle> m_channelHandle =
        std::make_shared<TerminalChannelHandle>();
    std::optional<TerminalChannelIdentity> m_terminalReplyIdentity;
    TerminalReplyMode m_terminalReplyMode = TerminalReplyMode::unknown;
    std::optional<ReplyAuthorityCutoff> m_terminalReplyAuthorityEpochCutoff;
    std::optional<std::uint64_t> m_lastAcceptedTerminalReplyAuthorityEpoch;
    QMetaObject::Connection m_paneSampleObserver;
    SpokenLineExtractor m_speakExtractor;
    QDateTime m_voiceSpeakSuppressedUntil = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    QPointer<TerminalRendererDelegate> m_terminalDelegate;
    QPointer<QWidget> m_terminalView;
    quint64 m_liveTerminalBufferRevision = 0;
    std::optional<TerminalBufferSnapshot> m_cachedTerminalBufferSnapshot;
    // The last snapshot's text and where each row lies in it, so that the next snapshot reads
    // only the rows that changed since; and the one before, whose room the next one reuses when
    // nothing else holds it (a fresh text of megabytes costs a page fault per page).
    QString m_terminalBufferRowsText;
    QString m_spareTerminalBufferText;
    kestrix::BufferTextRows m_terminalBufferRows;
    std::optional<TaskHandle> m_terminalBufferRevisionPublishTask;
    QByteArray m_pendingPreDelegateBytes;
    std::optional<std::uint64_t> m_pendingPreDelegateGeneration;
    std::optional<QDateTime> m_lastOverflowRecoveryAt;
    std::optional<TaskHandle> m_deferredOverflowRecoveryTask;
    std::optional<std::pair<int, int>> m_lastReportedRendererSize;
    bool m_loggedFirstRenderChunk = false;
    std::optional<QByteArray> m_lastUserInputChunk;

    TerminalOutputProducer m_producer;
    TerminalOutboundWriter m_writer;
};

} // namespace pelicarte
