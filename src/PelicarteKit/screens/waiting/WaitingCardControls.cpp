/*
 * Builds the card's button row and resume section and carries out mark done, open, reconnect and
 * resume. The slow actions share one pattern: a plain method refuses a second start, sets its flag
 * and redraws, then a coroutine awaits the service, clears the flag and shows the outcome. Each
 * coroutine holds a QPointer to the card and tests it after every co_await, since the card can be
 * destroyed while it waits. Mark done and resume also wait for a hold and then remove their
 * outcome. Opening needs no wait unless the session is a disconnected favourite, which is
 * reconnected first.
 */
#include "PelicarteKit/screens/waiting/WaitingCard.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/recovery/FavoriteReconnectionAsking.h"
#include "PelicarteKit/recovery/SessionRecoveryAsking.h"
#include "PelicarteKit/resume/AccountResumeAsking.h"
#include "PelicarteKit/resume/AccountResumeReading.h"
#include "PelicarteKit/screens/groups/WrappingHStack.h"
#include "PelicarteKit/screens/waiting/WaitingCardStyle.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace pelicarte {

namespace {

namespace style = WaitingCardStyle;

// Adapts work without a token to the shape that TaskHandle::start takes. The token is ignored
// here; the card's tasks notice its end through their QPointer. A coroutine lambda reads its
// captures from its closure and not from its own frame, so the closure in work has to exist until
// the awaited task ends.
void startCardTask(std::function<QCoro::Task<void>()> work) {
    TaskHandle::start(
        [work = std::move(work)](CancellationToken) -> QCoro::Task<void> { co_await work(); });
}

// The braces fill the result by position, here and in windowKey(): server, session, socket, title.
// A new or moved field in either type has to be followed here.
SessionNavigationTarget navigationTarget(const SessionRef& ref, std::optional<QString> title) {
    return {ref.serverId, ref.sessionName, ref.socketName, std::move(title)};
}

SessionWindowKey windowKey(const SessionRef& ref, std::optional<QString> title) {
    return {ref.serverId, ref.sessionName, ref.socketName, std::move(title)};
}

} // namespace

QWidget* WaitingCard::buildControlRow(QWidget* parent) {
    auto* const controls = new QWidget(parent);
    controls->setObjectName(QStringLiteral("waitingControls"));
    // The buttons keep their whole labels: in a narrow card the row goes on below.
    auto* const row = new WrappingHStack(8, 6, controls);
    m_send = style::button(controls, tr("Send"), QStringLiteral("paperplane.fill"));
    m_send->setDefault(true);
    m_open = style::button(controls, tr("Open"), QStringLiteral("arrow.right.circle"));
    m_newWindow = style::button(controls, tr("New window"), QStringLiteral("macwindow.badge.plus"));
    m_markDone = style::button(controls, tr("Mark done"), QStringLiteral("checkmark.seal"));
    m_reconnectSpinner = style::spinner(controls, tr("Reconnecting"));
    // The status, as tall as the buttons so that it sits on their middle line.
    auto* const status = new QWidget(controls);
    status->setMinimumHeight(m_send->sizeHint().height());
    auto* const statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    m_statusSpinner = style::spinner(status, tr("Working"));
    m_statusSymbol = new QLabel(status);
    m_statusLabel = style::label(status, style::captionScale);
    m_statusLabel->setObjectName(QStringLiteral("waitingStatus"));
    statusRow->addWidget(m_statusSpinner);
    statusRow->addWidget(m_statusSymbol);
    statusRow->addWidget(m_statusLabel);
    // This order is the order on screen: the reconnect spinner stands next to the two open buttons
    // that start it. The casts give the list one element type, which the compiler could not deduce
    // from the mixed pointers.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_send), static_cast<QWidget*>(m_open),
          static_cast<QWidget*>(m_newWindow), static_cast<QWidget*>(m_reconnectSpinner),
          static_cast<QWidget*>(m_markDone), status})
        row->addWidget(widget);
    // Reads the draft at the moment of the press, so later typing does not change what is sent.
    connect(m_send, &QPushButton::clicked, this, [this] { send(draft()); });
    connect(m_open, &QPushButton::clicked, this, &WaitingCard::openInDetail);
    connect(m_newWindow, &QPushButton::clicked, this, &WaitingCard::openInNewWindow);
    connect(m_markDone, &QPushButton::clicked, this, &WaitingCard::requestMarkDone);
    return controls;
}

// Writes the current flags into the row. It only reads state, so it can be called after any
// change, and each action here that sets a flag must reach it, directly or through a redraw, for
// the change to show.
void WaitingCard::refreshControls() {
    // A draft of blanks counts as empty: "  " trims to "" and the button stays off, while " ok "
    // turns it on unless a send is running.
    m_send->setEnabled(!draft().trimmed().isEmpty() && !m_sending);
    m_markDone->setEnabled(!m_markingDone);
    // Both open buttons wait for the reconnect, because either of them would ask for the same
    // favourite.
    m_open->setEnabled(!m_reconnecting);
    m_newWindow->setEnabled(!m_reconnecting);
    m_reconnectSpinner->setVisible(m_reconnecting);

    struct Status {
        QString text;
        QString symbol;
        QColor colour;
    };
    // The first match wins, so a mark-done outcome hides a send outcome. With m_markedDone and
    // m_sendFailed both true the row says "Marked done", and "Couldn't send" can show once the
    // first flag is cleared.
    std::optional<Status> status;
    if (m_markedDone)
        status = Status{tr("Marked done"), QStringLiteral("checkmark.seal.fill"), style::green()};
    else if (m_markDoneCouldNotConfirm)
        status = Status{tr("Couldn't confirm — try again"),
                        QStringLiteral("exclamationmark.triangle.fill"), style::orange()};
    else if (m_sentConfirmation)
        status = Status{tr("Sent"), QStringLiteral("checkmark.circle.fill"), style::green()};
    else if (m_sendFailed)
        status = Status{tr("Couldn't send"), QStringLiteral("exclamationmark.triangle.fill"),
                        style::orange()};
    // Running work outranks every outcome: if a send starts while "Marked done" is still held, the
    // spinner shows alone and the text comes back only if its flag outlives the send.
    const bool busy = m_sending || m_markingDone;
    // An empty status takes no place in the row, not even a line of its own.
    m_statusLabel->parentWidget()->setVisible(busy || status.has_value());
    m_statusSpinner->setVisible(busy);
    m_statusLabel->setVisible(!busy && status.has_value());
    m_statusSymbol->setVisible(!busy && status.has_value());
    // Symbol and label are hidden by now, so their old content may stay. Past this point status
    // holds a value and can be dereferenced.
    if (busy || !status)
        return;
    m_statusSymbol->setPixmap(
        IconCatalogue::icon(status->symbol, status->colour, 12).pixmap(12, 12));
    m_statusLabel->setText(status->text);
    style::setColour(*m_statusLabel, status->colour);
    m_statusLabel->setAccessibleName(status->text);
}

// ---- Mark done ----

void WaitingCard::requestMarkDone() {
    // Only a busy agent has something to lose, so every other state goes straight on without a
    // question.
    if (m_ref.state != AwaitingState::agentBusy) {
        markDone();
        return;
    }
    // Set before the refresh, so that the refresh already sees the open question.
    m_showingMarkDoneConfirm = true;
    refreshExpansion();
    const QString title = tr("This session is still working");
    m_confirm = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    // Qt would otherwise guess from the text whether it is rich text.
    m_confirm->setTextFormat(Qt::PlainText);
    m_confirm->setInformativeText(tr("Marking it done will exit the assistant and may interrupt "
                                     "what it's doing. Continue?"));
    m_confirm->setWindowModality(Qt::WindowModal);
    QPushButton* const destructive =
        m_confirm->addButton(tr("Mark done && exit"), QMessageBox::DestructiveRole);
    // The doubled ampersand is a plain one on the button, not a mnemonic.
    destructive->setAccessibleName(tr("Mark done & exit"));
    QPushButton* const cancel = m_confirm->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both cancel, so ending a working session takes a deliberate choice of the
    // other button.
    m_confirm->setDefaultButton(cancel);
    m_confirm->setEscapeButton(cancel);
    // The clicked button is read while the box still exists. The box is sending this very signal,
    // so it is deleted later and not at once. Pointer and flag are reset before markDone() runs,
    // and the expansion is refreshed last, when all of this state is settled.
    connect(m_confirm, &QMessageBox::finished, this, [this, destructive] {
        const bool confirmed = m_confirm->clickedButton() == destructive;
        m_confirm->deleteLater();
        m_confirm = nullptr;
        m_showingMarkDoneConfirm = false;
        if (confirmed)
            markDone();
        refreshExpansion();
    });
    // Returns at once; the answer arrives through finished above.
    m_confirm->open();
}

// Starts the work without asking. Calls made while one is running are dropped, so one session is
// not marked done twice at the same time.
void WaitingCard::markDone() {
    if (m_markingDone)
        return;
    m_markingDone = true;
    // An outcome still held from an earlier try is dropped, so that it does not reappear when the
    // spinner stops.
    m_markedDone = false;
    m_markDoneCouldNotConfirm = false;
    refreshControls();
    // The task may begin after the card has gone, hence the test before the member call.
    startCardTask([self = QPointer<WaitingCard>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->runMarkDone();
    });
}

QCoro::Task<void> WaitingCard::runMarkDone() {
    const QPointer<WaitingCard> self(this);
    // The ref can be replaced during the wait, so the call keeps to the session that was current
    // when it began.
    const SessionRef target = m_ref;
    const SessionRecoveryAsking::MarkDoneResult result =
        co_await m_environment.sessionRecovery.get().markSessionDone(
            target.serverId, target.sessionName, target.socketName, goal());
    if (!self)
        co_return;
    m_markingDone = false;
    if (result == SessionRecoveryAsking::MarkDoneResult::markedDone) {
        m_markedDone = true;
        // A listener may remove the card in answer to this signal, so the pointer is tested again
        // before the next member is touched.
        Q_EMIT acted();
        if (!self)
            co_return;
    } else if (result != SessionRecoveryAsking::MarkDoneResult::cancelled) {
        // Reached by every result except success and cancellation. After a cancellation both flags
        // stay false and the status simply disappears.
        m_markDoneCouldNotConfirm = true;
    }
    // Shows the outcome before the hold begins. The second refresh, after the flags are cleared,
    // takes it away again.
    refresh();
    co_await hold(outcomeHold);
    if (!self)
        co_return;
    m_markedDone = false;
    m_markDoneCouldNotConfirm = false;
    refresh();
}

// ---- Opening ----

// The display name goes along unless it says no more than the tmux name.
std::optional<QString> WaitingCard::openTitle() const {
    // For a session named "api", the goal "api" gives no title, while "Fix the login page" is
    // passed on as it is.
    const QString title = goal();
    return title == m_ref.sessionName ? std::nullopt : std::optional(title);
}

void WaitingCard::postOpen(const SessionRef& target, std::optional<QString> title) {
    Q_EMIT m_environment.windowEvents.get().openSession(navigationTarget(target, std::move(title)));
}

// Both calls get the same key, so they speak of the same window. The callback is optional; the
// request to expand is made with or without it.
void WaitingCard::openWindowFor(const SessionRef& target, std::optional<QString> title) {
    const SessionWindowKey key = windowKey(target, std::move(title));
    if (m_environment.openWindow)
        m_environment.openWindow(key);
    m_environment.sessionWindows.get().requestExpandSessionWindow(key);
}

// A disconnected favourite has to be brought back before there is a session to open. The argument
// false leads to postOpen() in the end; openInNewWindow() passes true and ends in openWindowFor().
void WaitingCard::openInDetail() {
    if (isDisconnectedFavorite()) {
        reconnectThenOpen(false);
        return;
    }
    postOpen(m_ref, openTitle());
}

void WaitingCard::openInNewWindow() {
    if (isDisconnectedFavorite()) {
        reconnectThenOpen(true);
        return;
    }
    openWindowFor(m_ref, openTitle());
}

// One reconnect at a time per card; the favourite may come back under a new tmux name.
void WaitingCard::reconnectThenOpen(bool inNewWindow) {
    if (m_reconnecting)
        return;
    // Set before the task starts, so a press on either open button is refused from here on.
    m_reconnecting = true;
    refreshControls();
    startCardTask([self = QPointer<WaitingCard>(this), inNewWindow]() -> QCoro::Task<void> {
        if (self)
            co_await self->runReconnect(inNewWindow);
    });
}

QCoro::Task<void> WaitingCard::runReconnect(bool inNewWindow) {
    const QPointer<WaitingCard> self(this);
    // Bound before the wait on purpose: the catch block runs before the card is tested, and by
    // then the card and its m_environment may be gone.
    DiagnosticLog& log = m_environment.log ? *m_environment.log : DiagnosticLog::shared();
    // Stays empty when the call throws as well as when it returns nothing, so both cases end the
    // same way below.
    std::optional<SessionRef> back;
    try {
        back = co_await m_environment.favoriteReconnection.get().reconnectFavorite(m_ref);
    } catch (const std::exception& error) {
        log.record(DiagnosticEntry::Level::warning, QStringLiteral("favorites"),
                   QStringLiteral("Reconnecting a favorite from its card failed: ") +
                       QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Cleared before the result is looked at, so the buttons come back after a failure too and the
    // user can press again.
    m_reconnecting = false;
    refreshControls();
    if (!back)
        co_return;
    // Opens the session that came back and not m_ref, whose name may no longer fit. No title goes
    // along, since openTitle() compares with the old name.
    if (inNewWindow)
        openWindowFor(*back, std::nullopt);
    else
        postOpen(*back, std::nullopt);
}

// ---- Resume on another account ----

QWidget* WaitingCard::buildResumeSection(QWidget* parent) {
    // Builds every part once, whatever the state; refreshResume() then decides what is visible.
    // The confirmation's text is fixed here, while the button's text and the error change later.
    m_resumeSection = new QWidget(parent);
    m_resumeSection->setObjectName(QStringLiteral("waitingResume"));
    auto* const column = new QVBoxLayout(m_resumeSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* const divider = new QFrame(m_resumeSection);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    auto* const heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(style::symbol(m_resumeSection, QStringLiteral("arrow.triangle.2.circlepath"),
                                     style::orange(), 11));
    auto* const title = style::label(m_resumeSection, style::captionScale, QFont::DemiBold);
    title->setText(tr("Paused on a usage limit"));
    style::setColour(*title, style::secondary(*this));
    heading->addWidget(title);
    heading->addStretch(1);
    column->addLayout(heading);
    auto* const action = new QHBoxLayout;
    action->setSpacing(8);
    m_resumeButton = style::button(m_resumeSection, tr("Resume on another account"),
                                   QStringLiteral("arrow.uturn.forward"));
    m_resumeSpinner = style::spinner(m_resumeSection, tr("Resuming"));
    action->addWidget(m_resumeButton);
    action->addWidget(m_resumeSpinner);
    action->addStretch(1);
    column->addLayout(action);
    m_resumeConfirmation = style::label(m_resumeSection, style::captionScale);
    m_resumeConfirmation->setWordWrap(true);
    m_resumeConfirmation->setText(tr("Resuming on another account — the new terminal is "
                                     "starting and will appear in a few seconds."));
    style::setColour(*m_resumeConfirmation, style::green());
    column->addWidget(m_resumeConfirmation);
    m_resumeError = style::label(m_resumeSection, style::smallCaptionScale);
    m_resumeError->setObjectName(QStringLiteral("waitingResumeError"));
    m_resumeError->setWordWrap(true);
    style::setColour(*m_resumeError, style::orange());
    column->addWidget(m_resumeError);
    connect(m_resumeButton, &QPushButton::clicked, this, &WaitingCard::startResume);
    return m_resumeSection;
}

// The section's visibility covers all its children: the confirmation of a started resume is seen
// only as long as the session still counts as rate limited.
void WaitingCard::refreshResume() {
    m_resumeSection->setVisible(isRateLimited());
    m_resumeButton->setText(m_resuming ? tr("Resuming…") : tr("Resume on another account"));
    m_resumeButton->setEnabled(!m_resuming);
    m_resumeSpinner->setVisible(m_resuming);
    m_resumeConfirmation->setVisible(m_resumeStarted);
    // The error is read from the model at each refresh and not kept in the card, so it does not
    // end with resumeHold. It is looked up by server, session and socket, so a changed ref shows
    // its own error.
    const auto error = m_environment.accountResume.get().resumeOnAnotherAccountError(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    m_resumeError->setVisible(error.has_value());
    m_resumeError->setText(error.value_or(QString()));
}

// Drops a second press while a resume is running, and removes the confirmation of an earlier one
// before the new one starts.
void WaitingCard::startResume() {
    if (m_resuming)
        return;
    m_resuming = true;
    m_resumeStarted = false;
    refreshResume();
    refreshExpansion();
    startCardTask([self = QPointer<WaitingCard>(this)]() -> QCoro::Task<void> {
        if (self)
            co_await self->runResume();
    });
}

QCoro::Task<void> WaitingCard::runResume() {
    const QPointer<WaitingCard> self(this);
    // Copied for the same reason as in runMarkDone(): the request has to stay with one session
    // across the wait.
    const SessionRef target = m_ref;
    const AccountResumeAsking::ResumeOnAnotherAccountResult result =
        co_await m_environment.accountResumeAsking.get().resumeOnAnotherAccount(
            target.serverId, target.sessionName, target.socketName, goal(), QStringLiteral("next"));
    if (!self)
        co_return;
    m_resuming = false;
    // Any other result leaves this false and nothing is announced; the refresh below then shows
    // the error, if the model has one.
    m_resumeStarted = result == AccountResumeAsking::ResumeOnAnotherAccountResult::resumed;
    if (m_resumeStarted) {
        // As after marking done, a listener may remove the card, so the test follows directly.
        Q_EMIT acted();
        if (!self)
            co_return;
    }
    refresh();
    // The confirmation stays for 3 s, then the flag is cleared and the card redrawn. If the card
    // goes during the wait, nothing more is touched.
    co_await hold(resumeHold);
    if (!self)
        co_return;
    m_resumeStarted = false;
    refresh();
}

} // namespace pelicarte
