#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/agents/InstructionSendResult.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/reading/views/NumberedRowsCache.h"
#include "PelicarteKit/reading/views/ReadingOverlayServices.h"
#include "PelicarteKit/reading/views/ReadingPaneConnectionStatus.h"
#include "PelicarteKit/reading/views/ReadingRefreshCadence.h"
#include "PelicarteKit/reading/views/ReadingRefreshOwner.h"
#include "PelicarteKit/reading/views/ReadingRefreshRaceResult.h"
#include "PelicarteKit/reading/views/ReadingScrollSignature.h"
#include "PelicarteKit/reading/views/ReadingWork.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/reading/ReadingContentHysteresis.h"
#include "PelicarteCore/reading/ReadingSalvagedRecord.h"
#include "PelicarteCore/reading/ReadingViewState.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace pelicarte {

struct AgentProfile;
class BriefDraftKeeping;
class ComposerPasteMonitor;
class DiagnosticLog;
class ExternalLinkOpening;
class InstructionSending;
class ReadingPane;
class ReadingPathOpening;
class ReadingStateFetching;
class ReadingUploading;
class ReadingComposer;
class ReadingConversationView;
class ReadingDropTargetCue;
class ReadingTranscriptContainer;
class ReadingDecisionGist;
class ReadingPromptNotice;
class ReadingTodoStrip;

// The readable view of one session, laid over its pane's terminal while the session is shown
// for reading: it polls the model for the session's reading state, keeps the last good
// conversation through slow or degraded fetches, and shows it under its header, connection
// banner and status strips. GUI thread only.
class ToolReadingOverlay : public QWidget {
    Q_OBJECT
    // The composer is drawn with the overlay's own labels and divider.
    friend class ReadingComposer;

public:
    struct Inputs {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
        std::optional<QString> title;
        ReadingPaneConnectionStatus connection = ReadingPaneConnectionStatus::connected;
        // The identity of the session the pane shows now; read by the composer after a send.
        std::function<QString()> paneCurrentIdentity;
    };

    // Waits the duration or less when cancelled, then throws CancellationError.
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::nanoseconds, CancellationToken)>;
    // Replaces the deadline's sleep.
    using DeadlineWait = std::function<QCoro::Task<void>(CancellationToken)>;
    using BeforeLaunch = std::function<QCoro::Task<void>()>;

    // What the overlay calls outside itself; absent entries use the services and the system.
    struct Dependencies {
        // Fetches and reports.
        ReadingStateFetching* fetches = nullptr;
        ReadingPathOpening* paths = nullptr;
        // Web and mail links.
        std::shared_ptr<ExternalLinkOpening> externalLinks;
        InstructionSending* instructions = nullptr;
        // Absent: no connection to upload over.
        ReadingUploading* uploads = nullptr;
        // Absent: the build's own (AppDistribution).
        std::optional<bool> appStoreBuild;
        Sleeper sleep;
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
        DiagnosticLog* log = nullptr;
        ReadingRefreshOwner* owner = nullptr;
    };

    static constexpr std::chrono::nanoseconds refreshDeadline = std::chrono::seconds(25);
    static constexpr std::chrono::seconds reportFlashDuration{6};
    static constexpr std::chrono::seconds pasteStatusDuration{6};
    static constexpr double stuckLoadingSeconds = 90;

    ToolReadingOverlay(Inputs inputs, BriefDraftKeeping& draft, ReadingOverlayServices services,
                       Dependencies dependencies, QWidget* parent = nullptr);
    ~ToolReadingOverlay() override;

    // The overlay of a pane's session, uploading through the pane and following its connection;
    // its close hides the session's tool activity. The parent is inside the pane (or none, where
    // the caller keeps the pane), so the pane outlives the overlay.
    static QWidget* makeForPane(ReadingPane& pane, QWidget* parent);

    // ---- The refresh machinery ----

    // The work fetches fetchKey's state under the lease of key.
    static QCoro::Task<std::shared_ptr<ReadingWork>>
    startOwnedReadingWork(SessionStateKey key, ReadingRefreshOwner& owner,
                          BeforeLaunch beforeWorkLaunch, ReadingStateFetching& fetches,
                          SessionStateKey fetchKey, CancellationToken cancellation);
    static QCoro::Task<ReadingRefreshRaceResult>
    readingRefreshRaceResult(std::shared_ptr<ReadingWork> work, std::chrono::nanoseconds deadline,
                             DeadlineWait deadlineWait, Sleeper sleep,
                             CancellationToken cancellation);

    // One refresh; never throws.
    QCoro::Task<ReadingRefreshCadence::Outcome> refresh(CancellationToken cancellation);
    // Restarts the loop at once with a short first pause, as after a delivered message.
    void kickRefreshLoop();
    void captureStuckLoadingIfNeeded();
    void requestReadingDecisionSummary();

    // ---- Texts ----

    static QString stalePillText(const ReadingContentHysteresis::StalePill& pill);
    static QString undisplayedChipText(qint64 count);
    static QString salvagedRecordLine(const ReadingSalvagedRecord& record);
    static QString sessionIdentity(const QUuid& serverId, const std::optional<QString>& socketName,
                                   const QString& sessionName);
    // "the assistant" for an agent that was not identified.
    static QString assistantNameOf(const AgentProfile& profile);

    // ---- Actions ----

    // Starts one report; its outcome shows in the status strips for 6 s.
    void reportMisrender();
    // Every link the overlay's text renders comes here.
    void handleLink(const QUrl& link);
    void setConnection(ReadingPaneConnectionStatus connection);
    // Sends the trimmed draft if there is something to send; the delivery runs on.
    void send();

    // ---- Attachments (none in the store build) ----

    // Ctrl+V with files or an image on the clipboard: taken as an attachment (true), even when
    // it then fails; anything else is the field's to paste (false).
    bool handleClipboardPasteIfAttachable();
    // Uploads the first local file of a drop; the rest are ignored.
    void handleComposerDrop(const QList<QUrl>& items);
    void uploadProvidedFile(const QUrl& item);
    // Uploads one local file and appends its remote path to the draft. A missing server is
    // flashed here; what the upload throws goes to the caller.
    static QCoro::Task<void> uploadAndInsert(QPointer<ToolReadingOverlay> overlay,
                                             QString localFile, QString extension);
    void showPasteError(const std::exception& error);
    // Shows the status for 6 s, unless a newer flash came.
    void flashPasteStatus(const QString& message);
    bool isStoreBuild() const;

    // Flip a row key's membership in the expansion sets; neither animates nor scrolls.
    void toggleReasoning(const QString& rowKey);
    void toggleToolActivity(const QString& rowKey);

    // ---- Tail following ----

    void updateConversationTailPinned();
    // Captures both pinned flags; the refresh calls it right before it publishes.
    void snapshotReadingFollowDecisions();
    void updateTranscriptTailPinned();
    // The follow decision for one content change: the snapshot if any, else the live flag.
    bool consumeConversationFollowDecision();
    bool consumeTranscriptFollowDecision();
    // The conversation's content view, while a conversation is shown.
    ReadingConversationView* conversationView() const;

    // ---- Computed members ----

    bool isLight() const;
    QString assistantName() const;
    std::optional<QImage> userAvatar() const;
    bool isUnreachable() const;
    bool isSessionEnded() const;
    bool showTyping() const;
    QString composerPlaceholder() const;
    // Unreachable, ended or not connected: nothing can be sent.
    bool isSendBlocked() const;
    bool canSend() const;
    QString identity() const;
    SessionStateKey exactKey() const;

    // ---- View state ----

    const Inputs& inputs() const { return m_inputs; }
    BriefDraftKeeping& draft() { return m_draft; }
    ReadingViewState state{
        {ReadingViewContent::Messages{}}, false, std::nullopt, {}, {}, 0, 0, false, false};
    bool hasLoadedOnce = false;
    QSet<QString> expandedReasoning;
    QSet<QString> expandedToolActivity;
    bool sending = false;
    std::optional<QString> sendError;
    std::optional<QString> pasteStatus;
    int pasteStatusToken = 0;
    bool isDropTargeted = false;
    // Each scroll container's two measurements, the later report replacing the earlier.
    bool conversationTailPinned = true;
    qreal conversationViewportHeight = 0;
    qreal conversationBottomY = 0;
    bool didInitialConversationTailScroll = false;
    std::optional<bool> conversationFollowSnapshot;
    bool transcriptTailPinned = true;
    qreal transcriptViewportHeight = 0;
    qreal transcriptBottomY = 0;
    bool didInitialTranscriptTailScroll = false;
    std::optional<bool> transcriptFollowSnapshot;
    NumberedRowsCache numberedRowsCache;
    ReadingContentHysteresis hysteresis;
    std::optional<ReadingContentHysteresis::StalePill> stalePill;
    std::optional<QString> lastLiveKind;
    qint64 refreshTicks = 0;
    qint64 fallbackTransitions = 0;
    qint64 staleTicks = 0;
    qint64 timedOutTicks = 0;
    std::shared_ptr<ReadingWork> activeReadingTask;
    std::optional<QUuid> activeReadingTaskID;
    QDateTime openedAt;
    bool stuckLoadingCaptured = false;
    std::optional<QString> reportFlash;
    int refreshLoopKick = 0;
    bool forceFastRefreshAfterLoopRestart = false;

    // The refresh loop's key: the identity, "|" and the kick count.
    const QString& refreshLoopKey() const { return m_loopKey; }

    // ---- Views (rebuilt from the fields whenever they change) ----

    QWidget* banner() const { return m_banner; }
    QWidget* connectionStatusBanner() const { return m_connectionBanner; }
    QWidget* readingStatusStrips() const { return m_strips; }
    ReadingTodoStrip* todoStrip() const;
    // The waiting prompt's notice and the decision gist, none while they are not shown.
    ReadingPromptNotice* promptNotice() const;
    ReadingDecisionGist* readingDecisionGist() const;
    std::optional<QString> readingRecommendedReply() const;
    QStackedWidget* contentView() const { return m_content; }
    ReadingComposer* composer() const { return m_composer; }
    ReadingDropTargetCue* dropTargetCue() const { return m_dropCue; }
    // Rebuilds what depends on the fields; for a writer outside the refresh.
    void render();

Q_SIGNALS:
    // "Detailed view": back to the terminal.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Body.
    void buildBody();
    QWidget* makeBanner();
    QWidget* makeConnectionBanner();
    QWidget* makeSlot(const QString& objectName);
    void renderPromptNotice();
    void followDecisionSummaries();
    void renderDecisionGist(const QHash<QString, WaitingDecisionSummary>& summaries,
                            const QSet<QString>& inFlight);
    QString steeringKey() const;
    void applyAppearance();
    void pullFocusIntoComposer();
    void restoreUnsentReply();
    // Stages a local copy, uploads it and deletes the copy; a failure is flashed.
    void startAttachment(std::function<QCoro::Task<QString>()> stage);
    void insertAttachmentPath(const QString& path);
    void setDropTargeted(bool targeted);
    void disappear();
    void renderStrips();
    void renderTodos();
    void renderContent();

    // Content states.
    QWidget* makeContent(const ReadingViewContent& content);
    QWidget* makeConversation(const ReadingViewContent::Messages& messages);
    // Hands the conversation its current inputs, follows the tail on a content change.
    void renderConversation(const ReadingViewContent::Messages& messages);
    // The kept scroll containers leave the pages that are about to go.
    void keepContainersAcrossRender();
    void rerenderConversation();
    // One container's fields of the tail follow.
    struct TailFollow {
        bool& pinned;
        bool& didInitialScroll;
        std::optional<bool>& snapshot;
        std::optional<ReadingScrollSignature>& signature;
    };
    // The scroll a render asks of a container: none; at once, the first time it shows; or to
    // the end on a changed signature when the reader was at the end (animated unless reduce
    // motion is on). The value is whether it animates.
    static std::optional<bool> tailScroll(TailFollow follow, const ReadingScrollSignature& now);
    static bool consumeFollowDecision(std::optional<bool>& snapshot, bool pinned);
    QWidget* makePlaceholder(const QString& symbolName, const QStringList& texts, bool spinner);
    QWidget* makeEmptyState();
    QWidget* makeTruncationNotice();
    QWidget* makeParseFailureBanner();
    QWidget* makeReportButton(const QString& label, const QString& help);
    // The kept transcript container with its new text, following the tail as the conversation.
    QWidget* makeRawTranscript(const QString& text);
    QWidget* makeRawTextHeader();
    QWidget* makeSalvagedRecordList(const QList<ReadingSalvagedRecord>& records);
    QWidget* makeStatusStrip(const QString& symbolName, const QString& text,
                             QWidget* trailing = nullptr);
    // The pieces one under another, then the filling taking the rest of the height, or space.
    QWidget* stacked(std::initializer_list<QWidget*> pieces, QWidget* filling = nullptr);
    QWidget* divider();
    QLabel* textLabel(const QString& text, qreal scale, bool secondary, QWidget* parent);

    // Refresh steps.
    QCoro::Task<void> runRefreshLoop(CancellationToken cancellation);
    void startRefreshLoop();
    void abandon(const QUuid& refreshID);
    void handleTimeout(const QUuid& refreshID);
    ReadingRefreshCadence::Outcome handleCompletion(const ReadingViewState& fetched,
                                                    const QUuid& refreshID);
    void openWithSystem(const QUrl& link);
    QDateTime now() const;
    DiagnosticLog& log() const;

    Inputs m_inputs;
    BriefDraftKeeping& m_draft;
    const ReadingOverlayServices m_services;
    Dependencies m_dependencies;
    QString m_loopKey;
    std::optional<TaskHandle> m_loop;
    // Of the state last rendered: a refresh compares against it rather than hash a long
    // conversation again each time.
    std::optional<ReadingRenderFingerprint> m_shownFingerprint;
    QSet<QString> m_refusedLinks;
    bool m_focusPulled = false;

    QVBoxLayout* m_body = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_connectionBanner = nullptr;
    QLabel* m_connectionText = nullptr;
    QWidget* m_connectionDivider = nullptr;
    QWidget* m_todoSlot = nullptr;
    QPointer<ReadingTodoStrip> m_todoStrip;
    QWidget* m_strips = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_promptNoticeSlot = nullptr;
    QPointer<ReadingPromptNotice> m_promptNotice;
    // What the notice shows: the prompt and the name it begins with.
    std::optional<std::pair<SessionStatus::AwaitingPrompt, QString>> m_shownPrompt;
    QWidget* m_gistSlot = nullptr;
    QPointer<ReadingDecisionGist> m_gist;
    ReadingComposer* m_composer = nullptr;
    ComposerPasteMonitor* m_pasteMonitor = nullptr;
    ReadingDropTargetCue* m_dropCue = nullptr;
    // Cancelled when the overlay goes: its status timers end then rather than later.
    CancellationToken m_lifetime;
    QPointer<ReadingConversationView> m_conversation;
    std::optional<ReadingScrollSignature> m_conversationSignature;
    QPointer<ReadingTranscriptContainer> m_transcript;
    std::optional<ReadingScrollSignature> m_transcriptSignature;
};

// True exactly when a loaded conversation has nothing to show: no message, no typing, no queue.
bool shouldShowReadingEmptyState(bool hasLoadedOnce, qsizetype messageCount, bool isTyping,
                                 qsizetype queuedCount);

} // namespace pelicarte
