/*
 * Declares the widget for one waiting session, with its state in three layers: the session and the
 * services it works with, flags for actions that are running or have just ended, and raw pointers
 * to child widgets. An action sets its flag, redraws and hands the slow part to a coroutine; the
 * coroutine clears the flag when its answer comes and redraws again. The flags are thus the
 * source, and the refresh functions carry them into the widgets. The build functions have to run
 * before those, because every widget pointer starts as null.
 */
#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"
#include "PelicarteKit/screens/waiting/WaitingCardInputs.h"
#include "PelicarteKit/screens/waiting/WaitingNeedSummary.h"
#include "PelicarteKit/screens/waiting/WaitingRecommendation.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QMessageBox;
class QPropertyAnimation;
class QGraphicsOpacityEffect;

namespace pelicarte {

class ElidingLabel;
class SessionContextEditor;
class StatusDot;
class TerminalPreviewButton;
class WaitingCardHeaderRow;
class WaitingReplyField;
struct WorkspaceItem;

// One session that waits for the user: which it is, what it needs, what it last showed and the
// model's summary, then a reply field with the recommended reply and the session's controls.
// Containers give every card its session's cardIdentity(): a new identity gets a new card, so no
// view state carries over. A publication redraws the card only when what it reads changed.
class WaitingCard : public QFrame {
    Q_OBJECT

public:
    // Time that "Marked done" or "Couldn't confirm" stays on the card, counted from the answer and
    // not from the press. An answer that takes 4 s leaves its status up until about 6.5 s after
    // the press.
    static constexpr std::chrono::milliseconds outcomeHold{2500};
    // The same for the resume confirmation: runResume clears it this long after the service has
    // answered.
    static constexpr std::chrono::milliseconds resumeHold{3000};
    static constexpr int animationMilliseconds = 140;

    WaitingCard(WaitingCardEnvironment environment, SessionRef ref, bool detailed,
                QWidget* parent = nullptr);
    ~WaitingCard() override;

    // The container calls it once when the card comes on screen: the model may start a decision
    // summary, and the field takes the recommended reply.
    void appear();
    // The same session with a newer sampled state; another session needs another card.
    void setRef(const SessionRef& ref);
    // Refers to the member itself, which setRef may replace. Work that needs the same session
    // after a co_await takes a copy first, as runMarkDone does.
    const SessionRef& ref() const { return m_ref; }
    bool detailed() const { return m_detailed; }

    // Derived values, afresh from the model.
    bool expanded() const;
    WaitingNeedSummary need() const;
    // Besides being shown, this goes along as the session's name when it is marked done or
    // resumed, and openTitle() derives the window title from it.
    QString goal() const;
    QString bodyDetail() const;
    WaitingRecommendation recommendation() const;
    // Works out the whole recommendation for one field of it, as the next method does. Code that
    // needs several parts should call recommendation() once and keep the result, so that the parts
    // belong together.
    QString recommendedReply() const { return recommendation().reply; }
    bool hasVisibleRecommendation() const { return recommendation().hasVisibleRecommendation(); }
    // Chooses the path of both open actions: when true they reconnect first and open whatever
    // session comes back, otherwise they open the current ref directly.
    bool isDisconnectedFavorite() const;
    QString disconnectedFavoriteHelp() const;
    QString serverName() const;
    std::optional<QString> folderLabel() const;
    std::optional<QString> lastActiveLabel() const;
    std::optional<QString> steeringNote() const;
    // Decides alone whether the resume section shows, and with it the section's button,
    // confirmation and error.
    bool isRateLimited() const;
    bool refreshInFlight() const;

    // View state.
    bool hovering() const { return m_hovering; }
    bool pinned() const { return m_pinned; }
    QString draft() const;
    void setDraft(const QString& text);
    bool sending() const { return m_sending; }
    bool sentConfirmation() const { return m_sentConfirmation; }
    bool sendFailed() const { return m_sendFailed; }
    bool didPrefill() const { return m_didPrefill; }
    bool markingDone() const { return m_markingDone; }
    // True for the length of outcomeHold after a success, then false again. It drives the status
    // text and is no lasting record that the session is done.
    bool markedDone() const { return m_markedDone; }
    // Set for a result that is neither success nor cancellation; a cancelled attempt leaves no
    // status at all.
    bool markDoneCouldNotConfirm() const { return m_markDoneCouldNotConfirm; }
    bool showingMarkDoneConfirm() const { return m_showingMarkDoneConfirm; }
    bool resuming() const { return m_resuming; }
    bool resumeStarted() const { return m_resumeStarted; }
    bool reconnecting() const { return m_reconnecting; }

    // Actions.
    void togglePinned();
    void prefillIfNeeded();
    void send(const QString& text);
    void regenerateSuggestion();
    // The button's entry point: asks first when the agent is busy. markDone() below acts without
    // asking.
    void requestMarkDone();
    void markDone();
    void openInDetail();
    void openInNewWindow();
    void startResume();

    // The pieces, for their owners and tests.
    WaitingCardHeaderRow& headerRow() const { return *m_header; }
    // These accessors dereference their pointers unchecked, so they need the built widgets.
    QWidget& responseArea() const { return *m_response; }
    QLabel& revealHint() const { return *m_revealHint; }
    WaitingReplyField& field() const { return *m_field; }
    QPushButton& sendButton() const { return *m_send; }
    QPushButton& openButton() const { return *m_open; }
    QPushButton& newWindowButton() const { return *m_newWindow; }
    QPushButton& markDoneButton() const { return *m_markDone; }
    QLabel& statusLabel() const { return *m_statusLabel; }
    QProgressBar& statusSpinner() const { return *m_statusSpinner; }
    QWidget& resumeSection() const { return *m_resumeSection; }
    QPushButton& resumeButton() const { return *m_resumeButton; }
    QLabel& resumeError() const { return *m_resumeError; }
    QLabel& resumeConfirmation() const { return *m_resumeConfirmation; }
    QWidget& recommendationBlock() const { return *m_recommendationBlock; }
    QWidget& suggestionBlock() const { return *m_suggestionBlock; }
    QPushButton& suggestNudge() const { return *m_nudge; }
    QLabel& steeringNoteLabel() const { return *m_steeringNote; }
    // Null unless the question is on screen. The box is deleted soon after it closes, so a caller
    // should not keep the pointer.
    QMessageBox* markDoneConfirmation() const { return m_confirm; }
    SessionContextEditor* contextEditor() const { return m_contextEditor; }

Q_SIGNALS:
    // A reply was sent, the session marked done or resumed on another account.
    void acted();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildHeaderRow();
    QWidget* buildMetaRow();
    QWidget* buildDetailRows();
    QWidget* buildQuoteBlock();
    QWidget* buildResponseArea();
    QWidget* buildTopBlocks(QWidget* parent);
    // Creates the widgets that refreshControls() writes to, so it comes first. The returned row
    // belongs to the given parent.
    QWidget* buildControlRow(QWidget* parent);
    QWidget* buildResumeSection(QWidget* parent);

    void followModel();
    void scheduleRefresh();
    void refreshIfChanged();
    void refresh();
    void redraw(const WaitingCardInputs& shown);
    void refreshHeader(const WaitingCardInputs& shown);
    void refreshRows(const WaitingCardInputs& shown, const WaitingNeedSummary& need);
    void refreshResponse(const WaitingRecommendation& recommendation);
    void refreshControls();
    void refreshResume();
    void refreshExpansion();
    void followChanges(const WaitingRecommendation& recommendation);

    WaitingCardInputs inputs() const;
    SessionStateKey sessionKey() const;
    WorkspaceItem transientItem() const;
    std::optional<QString> tail() const;
    std::optional<QString> openTitle() const;
    QDateTime now() const;
    // Awaited between showing an outcome and clearing it. The card may go during the wait, so a
    // caller checks its QPointer before it touches a member again.
    QCoro::Task<void> hold(std::chrono::milliseconds duration);

    // The text comes by value because a coroutine copies its parameters into its frame; a
    // reference could dangle after the first suspension.
    QCoro::Task<void> runSend(QString text, std::optional<qint64> selection);
    QCoro::Task<void> runMarkDone();
    QCoro::Task<void> runResume();
    // Guards against a second press and starts the task; runReconnect() does the waiting and then
    // opens the session in the place that was asked for.
    void reconnectThenOpen(bool inNewWindow);
    QCoro::Task<void> runReconnect(bool inNewWindow);
    // The two ways out of the card: this one announces the session on the window event bus, the
    // next one asks for a window of its own.
    void postOpen(const SessionRef& target, std::optional<QString> title);
    void openWindowFor(const SessionRef& target, std::optional<QString> title);

    // The services read through get() are references that the card does not own. openWindow and
    // log may be empty and are tested before use.
    WaitingCardEnvironment m_environment;
    // Cancelled when the card goes, so no hold outlives it.
    CancellationToken m_lifetime;
    SessionRef m_ref;
    // Fixed for the card's life, unlike the ref.
    const bool m_detailed;

    bool m_hovering = false;
    bool m_pinned = false;
    bool m_sending = false;
    bool m_sentConfirmation = false;
    bool m_sendFailed = false;
    bool m_didPrefill = false;
    // Set from the press until the service answers. It also turns away a second startResume()
    // meanwhile.
    bool m_resuming = false;
    bool m_resumeStarted = false;
    // Guards markDone() in the same way, and shows the busy spinner in place of any outcome.
    bool m_markingDone = false;
    // Changes together with m_confirm: set just before the box is made, cleared when it finishes.
    bool m_showingMarkDoneConfirm = false;
    bool m_markedDone = false;
    // Never true together with m_markedDone: markDone() clears both, and one answer sets at most
    // one of them.
    bool m_markDoneCouldNotConfirm = false;
    // One favourite reconnect at a time: two presses would resume one conversation twice.
    bool m_reconnecting = false;

    bool m_appeared = false;
    bool m_refreshPending = false;
    WaitingCardInputs m_shownInputs;
    bool m_shownExpanded = false;
    QString m_lastRecommendedReply;

    WaitingCardHeaderRow* m_header = nullptr;
    StatusDot* m_dot = nullptr;
    ElidingLabel* m_goal = nullptr;
    QLabel* m_sleepMark = nullptr;
    QWidget* m_socketBadge = nullptr;
    QHBoxLayout* m_headerLayout = nullptr;
    TerminalPreviewButton* m_preview = nullptr;
    QLabel* m_serverName = nullptr;
    QLabel* m_headline = nullptr;
    QWidget* m_detailRows = nullptr;
    QWidget* m_folderRow = nullptr;
    ElidingLabel* m_folder = nullptr;
    QWidget* m_clockRow = nullptr;
    QLabel* m_lastActive = nullptr;
    QLabel* m_body = nullptr;
    QWidget* m_quoteBlock = nullptr;
    QLabel* m_quoteCaption = nullptr;
    QLabel* m_quote = nullptr;
    QWidget* m_response = nullptr;
    QGraphicsOpacityEffect* m_responseFade = nullptr;
    QPropertyAnimation* m_responseAnimation = nullptr;
    QLabel* m_revealHint = nullptr;

    QWidget* m_recommendationBlock = nullptr;
    QLabel* m_recommendedText = nullptr;
    QLabel* m_recommendedReason = nullptr;
    QPushButton* m_useRecommendation = nullptr;
    QToolButton* m_recommendationRefresh = nullptr;
    QProgressBar* m_recommendationSpinner = nullptr;
    QWidget* m_suggestionBlock = nullptr;
    QLabel* m_suggestedText = nullptr;
    QLabel* m_suggestedReason = nullptr;
    QPushButton* m_useSuggestion = nullptr;
    QToolButton* m_suggestionRefresh = nullptr;
    QProgressBar* m_suggestionSpinner = nullptr;
    QWidget* m_nudgeRow = nullptr;
    QPushButton* m_nudge = nullptr;
    QProgressBar* m_nudgeSpinner = nullptr;
    QLabel* m_steeringNote = nullptr;
    WaitingReplyField* m_field = nullptr;

    // Children of the control row or of the status box inside it. Qt's parent tree deletes them,
    // so the card must not.
    QPushButton* m_send = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_newWindow = nullptr;
    QPushButton* m_markDone = nullptr;
    QProgressBar* m_reconnectSpinner = nullptr;
    QProgressBar* m_statusSpinner = nullptr;
    QLabel* m_statusSymbol = nullptr;
    QLabel* m_statusLabel = nullptr;
    QMessageBox* m_confirm = nullptr;

    // Parent of the five widgets from the button to the error label that follow, as far as
    // buildResumeSection() makes them; hiding it hides them too.
    QWidget* m_resumeSection = nullptr;
    QPushButton* m_resumeButton = nullptr;
    QProgressBar* m_resumeSpinner = nullptr;
    QLabel* m_resumeConfirmation = nullptr;
    QLabel* m_resumeError = nullptr;
    SessionContextEditor* m_contextEditor = nullptr;
};

} // namespace pelicarte
