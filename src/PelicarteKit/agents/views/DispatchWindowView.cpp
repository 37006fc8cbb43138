/*
 * Lets the user write or dictate a request, hands it over and shows past outcomes. Typed and
 * dictated text meet in the editor, and submit() reads the request from there. The sending flag
 * admits one request at a time and is cleared when the coroutine reports back to a window that
 * still exists. Recording state, partial text, level, status and history arrive through
 * subscriptions that only update widgets, so the widgets must be built before anything subscribes.
 */
#include "PelicarteKit/agents/views/DispatchWindowView.h"

#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/agents/views/DispatchHistoryList.h"
#include "PelicarteKit/agents/views/DispatchRoundedBox.h"
#include "PelicarteKit/agents/views/DispatchStyle.h"
#include "PelicarteKit/dictation/MicLevelMeter.h"
#include "PelicarteKit/icons/IconCatalogue.h"

#include "PelicarteCore/dispatch/DispatchRouter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using DispatchStyle::TextStyle;

constexpr int dispatchInset = 16;
constexpr int dispatchSpacing = 12;
constexpr int dispatchMeterMaxWidth = 140;
constexpr int dispatchIconSize = 16;

const QString dispatchPlaceholder =
    QStringLiteral("e.g. \u201CFix the failing login test in the web app\u201D");

QLabel* dispatchLabel(const QString& text, TextStyle style, const QColor& color, QWidget* parent,
                      QFont::Weight weight = QFont::Normal) {
    auto* const label = new QLabel(text, parent);
    DispatchStyle::applyText(*label, style, color, weight);
    return label;
}

// The alpha is written as an integer from 0 to 255: an alpha of 0.1375 becomes 35.
QString dispatchRgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// A button in the Tab order that leaves Return to the editor.
QPushButton* dispatchButton(QWidget* parent) {
    auto* const button = new QPushButton(parent);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Sets text, icon and tint together, so it can be called again on the same button to switch its
// face, as showRecording() does.
void dispatchTintButton(QPushButton& button, const QString& text, const QString& symbolName,
                        const QColor& tint) {
    button.setText(text);
    button.setIcon(IconCatalogue::icon(symbolName, tint, dispatchIconSize));
    // A disabled button keeps the style's own faded text.
    QPalette palette = button.palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, tint);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, tint);
    button.setPalette(palette);
}

// False for empty text, so a caller that joins pieces has to test for an empty draft itself.
bool dispatchEndsInBreak(const QString& text) {
    return text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n'));
}

} // namespace

DispatchWindowView::DispatchWindowView(AgentCommands& commands, DispatchRun runDispatch,
                                       std::unique_ptr<DictationControlling> dictation,
                                       QWidget* parent)
    : QWidget(parent), m_commands(commands), m_runDispatch(std::move(runDispatch)),
      m_dictation(std::move(dictation)) {
    setMinimumSize(minimumContentSize);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(dispatchInset, dispatchInset, dispatchInset, dispatchInset);
    layout->setSpacing(dispatchSpacing);
    // The build order is also the order on screen. The later calls need all of it: showRecording()
    // uses the editor, the listening strip and the dictate button, and updateSendEnabled() uses
    // the send button.
    layout->addWidget(makeHeader());
    layout->addWidget(makeEditor(), 1);
    layout->addWidget(makeLiveListening());
    layout->addWidget(makeControls());
    auto* const divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    // Stretch 2 against the editor's 1 gives the history the larger share of spare height.
    layout->addWidget(makeHistory(), 2);

    // The editor takes the keyboard only after a dispatch, not when the window opens.
    setFocus(Qt::OtherFocusReason);
    showRecording(false);
    // Without a controller nothing is subscribed and the button is hidden; toggleDictation() makes
    // the same test, since it is public.
    if (m_dictation)
        followDictation();
    else
        m_dictate->hide();
    updateSendEnabled();
    // Comes after makeHistory(), because showHistory() uses both the list and the label for an
    // empty history.
    m_commands.dispatchHistory().subscribe(
        this, [this](const QList<DispatchHistoryEntry>& history) { showHistory(history); });
}

// Runs while the members and child widgets still exist, as both are destroyed after this body. A
// callback made during cancel() therefore still finds its labels.
DispatchWindowView::~DispatchWindowView() {
    if (m_dictation)
        m_dictation->cancel();
}

QWidget* DispatchWindowView::makeHeader() {
    auto* const header = new QWidget(this);
    auto* const layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(dispatchLabel(QStringLiteral("Dispatch"), TextStyle::title2,
                                    palette().color(QPalette::WindowText), header, QFont::Bold));
    QLabel* const explanation = dispatchLabel(
        QStringLiteral("Dictate or type a request \u2014 it goes to the best-matching session, or "
                       "a new one for new work. Right-click a session in the sidebar and choose "
                       "\u201CMake a Dispatch destination\u201D to make it a preferred target."),
        TextStyle::caption, DispatchStyle::secondary(palette()), header);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    return header;
}

QWidget* DispatchWindowView::makeEditor() {
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("dispatchRequest"));
    m_editor->setAccessibleName(QStringLiteral("Request"));
    // Tab moves on to the buttons instead of typing a tab into the request.
    m_editor->setTabChangesFocus(true);
    m_editor->setMinimumHeight(editorMinimumHeight);
    m_editor->document()->setDocumentMargin(6);
    m_editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; }"
                       "QPlainTextEdit:focus { border-color: %2; }")
            .arg(dispatchRgba(DispatchStyle::secondary(palette(), 0.25)),
                 dispatchRgba(IconCatalogue::accent(palette()))));
    // Fires for typing and for setDraft() alike. The handler uses m_send, which is created later
    // in makeControls(), so the text must not change before that.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        updateSendEnabled();
        updatePlaceholder();
    });
    updatePlaceholder();
    return m_editor;
}

QWidget* DispatchWindowView::makeLiveListening() {
    m_liveListening = new DispatchRoundedBox(8, this);
    auto* const layout = new QVBoxLayout(m_liveListening);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    auto* const row = new QHBoxLayout();
    row->setSpacing(8);
    auto* const mic = new QLabel(m_liveListening);
    mic->setPixmap(
        IconCatalogue::icon(QStringLiteral("mic.fill"), DispatchStyle::red(), dispatchIconSize)
            .pixmap(dispatchIconSize, dispatchIconSize));
    row->addWidget(mic);
    row->addWidget(dispatchLabel(QStringLiteral("Listening\u2026"), TextStyle::caption,
                                 DispatchStyle::secondary(palette()), m_liveListening));
    m_levelMeter = new MicLevelMeter(m_liveListening);
    // The meter takes the row's spare width only up to this limit; the stretch after it takes the
    // rest and keeps the contents to the left.
    m_levelMeter->setMaximumWidth(dispatchMeterMaxWidth);
    row->addWidget(m_levelMeter, 1);
    row->addStretch(1);
    layout->addLayout(row);

    m_partialText = dispatchLabel(QString(), TextStyle::callout,
                                  DispatchStyle::secondary(palette()), m_liveListening);
    m_partialText->setWordWrap(true);
    // Stays hidden until a partial text that is not empty arrives, so the strip starts with just
    // its first row.
    m_partialText->hide();
    layout->addWidget(m_partialText);
    m_liveListening->hide();
    return m_liveListening;
}

// The status label and the progress bar start hidden and are shown only when there is something to
// report: the first follows the dictation's messages, the second the sending state.
QWidget* DispatchWindowView::makeControls() {
    auto* const controls = new QWidget(this);
    auto* const layout = new QHBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_dictate = dispatchButton(controls);
    m_dictate->setToolTip(
        QStringLiteral("Speak your request. End with \u201Csend\u201D to dispatch automatically."));
    connect(m_dictate, &QPushButton::clicked, this, &DispatchWindowView::toggleDictation);
    layout->addWidget(m_dictate);

    m_status =
        dispatchLabel(QString(), TextStyle::caption, DispatchStyle::secondary(palette()), controls);
    m_status->hide();
    layout->addWidget(m_status);
    layout->addStretch(1);

    m_progress = new QProgressBar(controls);
    // An equal minimum and maximum make the bar a busy indicator, as a dispatch reports no
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(48, 8);
    m_progress->hide();
    layout->addWidget(m_progress);

    m_send = dispatchButton(controls);
    dispatchTintButton(*m_send, QStringLiteral("Send"), QStringLiteral("paperplane.fill"),
                       palette().color(QPalette::ButtonText));
    // Pressed at once, not animated, so a quick edit after the chord never races the click.
    auto* const shortcut = new QShortcut(QKeySequence(sendShortcut), this);
    // Goes through the button, whose click() does nothing while it is disabled, so the shortcut
    // obeys the same conditions as the mouse.
    connect(shortcut, &QShortcut::activated, m_send, &QPushButton::click);
    connect(m_send, &QPushButton::clicked, this, &DispatchWindowView::submit);
    layout->addWidget(m_send);
    return controls;
}

QWidget* DispatchWindowView::makeHistory() {
    auto* const section = new QWidget(this);
    auto* const layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(dispatchLabel(QStringLiteral("Recent"), TextStyle::caption,
                                    DispatchStyle::secondary(palette()), section, QFont::Bold));
    m_emptyHistory = dispatchLabel(QStringLiteral("Nothing dispatched yet."), TextStyle::caption,
                                   DispatchStyle::tertiary(palette()), section);
    layout->addWidget(m_emptyHistory);
    m_history = new DispatchHistoryList(section);
    m_history->setAccessibleName(QStringLiteral("Recent"));
    layout->addWidget(m_history, 1);
    // With a stretch factor of 0 this gets no space while the list is visible. Once the list is
    // hidden it takes the free height and keeps the two labels at the top.
    layout->addStretch(0);
    return section;
}

// Needs a controller, so the constructor calls it only when there is one. The subscriptions only
// mirror the controller's state; dictated text itself comes through the callback given in
// toggleDictation().
void DispatchWindowView::followDictation() {
    m_dictation->isRecording().subscribe(this,
                                         [this](bool recording) { showRecording(recording); });
    m_dictation->partialText().subscribe(this, [this](const QString& text) {
        m_partialText->setText(text);
        m_partialText->setVisible(!text.isEmpty());
    });
    m_dictation->audioLevel().subscribe(this,
                                        [this](double level) { m_levelMeter->setLevel(level); });
    m_dictation->statusMessage().subscribe(this, [this](const std::optional<QString>& message) {
        // No message both clears and hides the label, so an old status does not linger.
        m_status->setText(message.value_or(QString()));
        m_status->setVisible(message.has_value());
    });
}

// The request is copied out before the editor is emptied. Dictation calls this directly and not
// through the button, so the test for a running request is needed here as well as in
// updateSendEnabled().
void DispatchWindowView::submit() {
    const QString request = m_editor->toPlainText().trimmed();
    if (request.isEmpty() || m_isSending)
        return;
    // Set before the draft is cleared, because that change of text already calls
    // updateSendEnabled().
    m_isSending = true;
    m_progress->show();
    setDraft(QString());
    updateSendEnabled();
    // Last on purpose: a QCoro task starts running at once, so if the run ends without suspending,
    // finishSending() is called inside this line and must find the sending state already set.
    handOver(m_runDispatch, request, this);
}

// Static, with its parameters by value: the coroutine frame keeps its own copies of the callable
// and the request, so neither depends on the window while the run is awaited. The QPointer turns
// null when the window is destroyed, and the outcome is then dropped here.
QCoro::Task<void> DispatchWindowView::handOver(DispatchRun run, QString request,
                                               QPointer<DispatchWindowView> window) {
    const DispatchHistoryEntry outcome = co_await run(std::move(request));
    if (window)
        window->finishSending(outcome);
}

// Ends the sending state begun in submit(). The editor's text is tested untrimmed, so even a
// single typed space counts as a new draft and keeps the failed request from being put back. The
// original request is restored, not the cleaned one.
void DispatchWindowView::finishSending(const DispatchHistoryEntry& outcome) {
    m_isSending = false;
    m_progress->hide();
    // A request that failed comes back to be sent again, unless a new one was typed meanwhile.
    if (outcome.failureMessage && m_editor->toPlainText().isEmpty())
        setDraft(outcome.originalRequest);
    updateSendEnabled();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void DispatchWindowView::toggleDictation() {
    if (!m_dictation)
        return;
    // The callback holds a QPointer because a piece may arrive after the window has gone; such a
    // piece is ignored.
    m_dictation->toggle([window = QPointer<DispatchWindowView>(this)](const QString& piece) {
        if (window)
            window->takeDictatedPiece(piece);
    });
}

void DispatchWindowView::takeDictatedPiece(const QString& piece) {
    const QString draft = m_editor->toPlainText();
    // A space is added only between two pieces of text that lack one: "Fix the" and "login test"
    // become "Fix the login test", while a draft ending in a space or line feed is joined as it
    // is.
    const bool separated =
        !draft.isEmpty() && !dispatchEndsInBreak(draft) && !piece.startsWith(QLatin1Char(' '));
    // The whole joined text is checked, not just the new piece, so the keyword is judged with the
    // draft before it.
    const DispatchRouter::StrippedRequest stripped = DispatchRouter::stripTrailingSendKeyword(
        draft + (separated ? QStringLiteral(" ") : QString()) + piece);
    // Must come before submit(), which reads the editor. If a request is still running, submit()
    // returns and this text stays as the draft.
    setDraft(stripped.text);
    if (stripped.hadKeyword)
        submit();
}

// Replacing the text puts the cursor at the start, so it is moved to the end for typing to
// continue there. The replacement also emits textChanged, which refreshes the send button and the
// placeholder.
void DispatchWindowView::setDraft(const QString& text) {
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
}

// Only shows the state it is told and does not start or stop dictation. The flag is stored first
// because updatePlaceholder() reads it.
void DispatchWindowView::showRecording(bool recording) {
    m_recording = recording;
    m_liveListening->setVisible(recording);
    if (recording)
        dispatchTintButton(*m_dictate, QStringLiteral("Stop"), QStringLiteral("stop.circle.fill"),
                           DispatchStyle::red());
    else
        dispatchTintButton(*m_dictate, QStringLiteral("Dictate"), QStringLiteral("mic.fill"),
                           IconCatalogue::accent(palette()));
    updatePlaceholder();
}

void DispatchWindowView::updatePlaceholder() {
    // Nothing lies over the editor while dictation is listening.
    m_editor->setPlaceholderText(m_recording ? QString() : dispatchPlaceholder);
}

// Applies the same two conditions as submit(): no request running and a draft that is not blank
// after trimming.
void DispatchWindowView::updateSendEnabled() {
    m_send->setEnabled(!m_isSending && !m_editor->toPlainText().trimmed().isEmpty());
}

// The label and the list are never shown together. Each call passes the full history, and the list
// rebuilds its rows from it.
void DispatchWindowView::showHistory(const QList<DispatchHistoryEntry>& history) {
    m_emptyHistory->setVisible(history.isEmpty());
    m_history->setVisible(!history.isEmpty());
    m_history->setEntries(history);
}

} // namespace pelicarte
