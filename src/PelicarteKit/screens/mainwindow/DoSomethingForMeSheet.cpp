/*
 * Shows a window-modal dialog in which the user types or dictates a request that is then handed to
 * DoSomethingForMe. The constructor builds the sections from top to bottom and then subscribes to
 * the dictation model, whose recording state, partial text and status drive the microphone button
 * and the line below the editor. The first show puts back the draft and message of a stored
 * failure, if there is one, and asks the assistant to ready its session. The draft lives in the
 * editor: typing, dictated pieces and a restored failure all change it there, and Send follows its
 * text. Closing the dialog cancels the dictation.
 */
#include "PelicarteKit/screens/mainwindow/DoSomethingForMeSheet.h"

#include "PelicarteKit/agents/DoSomethingForMe.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/steering/views/SteeringViewStyle.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The style sheets in renderMic use a radius of 17px, half of 34, to make the button a circle.
// Change the two together.
constexpr int micDiameter = 34;

// Constructing the layout with the owner installs it there, so the owner must not have a layout
// yet.
QHBoxLayout* sheetRow(QWidget* owner, int spacing) {
    auto* const row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// The label's current height sets the size of the symbol: a label 16 high asks for a 16 by 16
// pixmap. The name is also stored as a property, because a pixmap alone cannot tell which symbol
// it shows.
void setSheetSymbol(QLabel& label, const QString& name, const QColor& colour) {
    const int size = label.height();
    label.setProperty("symbolName", name);
    label.setPixmap(IconCatalogue::icon(name, colour, size).pixmap(size));
}

} // namespace

// The assistant and the preferences are kept by reference and must outlive the sheet. The
// dictation model is its child and goes with it.
DoSomethingForMeSheet::DoSomethingForMeSheet(DoSomethingForMe& assistant,
                                             const PreferencesReading& preferences,
                                             const CloudDictationSource& cloud,
                                             DictationSessionModel::Environment dictation,
                                             QWidget* parent)
    : QDialog(parent), m_assistant(assistant), m_preferences(preferences),
      m_dictation(new DictationSessionModel(cloud, std::move(dictation), this)) {
    setObjectName(QStringLiteral("doSomethingForMeSheet"));
    setWindowTitle(tr("Do Something For Me"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // The width is fixed; the height follows what shows.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(buildHeader());
    QLabel* const instructions = SteeringViewStyle::text(
        tr("Type what you'd like done. Your request goes to a hidden helper session that follows "
           "the breadcrumb + agent-spawn conventions. You can attach to the session from the "
           "sidebar any time."),
        SteeringViewStyle::subheadline, this);
    instructions->setWordWrap(true);
    SteeringViewStyle::setColour(*instructions, SteeringViewStyle::secondary(*this));
    column->addWidget(instructions);
    auto* const editorBlock = new QVBoxLayout;
    editorBlock->setSpacing(6);
    editorBlock->addWidget(buildEditor());
    editorBlock->addWidget(buildDictationLine());
    column->addLayout(editorBlock);
    column->addWidget(buildStatusLine());
    column->addWidget(buildFooter());
    // Comes after the sections are built, because it renders the dictation line at once and needs
    // that line's widgets.
    followDictation();
    // Send is the default button only while the focus is outside the editor. There Return presses
    // it, while in the editor Return belongs to the text.
    m_focusFollow = connect(qApp, &QApplication::focusChanged, this,
                            [this] { m_send->setDefault(!m_editor->hasFocus()); });
}

DoSomethingForMeSheet::~DoSomethingForMeSheet() {
    // Qt would drop this connection only in ~QObject, after ~QWidget has deleted the children. A
    // focus change during that deletion would run the lambda on a deleted editor and button, so it
    // is cut here first.
    disconnect(m_focusFollow);
}

// ---- Building ----

QWidget* DoSomethingForMeSheet::buildHeader() {
    auto* const header = new QWidget(this);
    auto* const row = sheetRow(header, 8);
    row->addWidget(SteeringViewStyle::symbol(QStringLiteral("wand.and.stars"),
                                             SteeringViewStyle::accent(*this), 1.3, header));
    row->addWidget(SteeringViewStyle::text(tr("Do Something For Me"), 1.3, header, QFont::Bold));
    row->addStretch(1);
    return header;
}

QWidget* DoSomethingForMeSheet::buildEditor() {
    auto* const block = new QWidget(this);
    // The sheet's width less the 20 pixel margins that the constructor sets on the left and right.
    block->setFixedWidth(sheetWidth - 2 * 20);
    auto* const grid = new QGridLayout(block);
    grid->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(block);
    m_editor->setObjectName(QStringLiteral("doSomethingEditor"));
    m_editor->setAccessibleName(tr("Your request"));
    // Tab moves on to the next control and is not typed into the text, so the buttons can be
    // reached from the keyboard.
    m_editor->setTabChangesFocus(true);
    m_editor->setFixedHeight(140);
    m_editor->setStyleSheet(QStringLiteral(
        "QPlainTextEdit#doSomethingEditor { border: 1px solid rgba(142, 142, 147, 64); "
        "border-radius: 6px; }"));
    m_editor->installEventFilter(this);
    // m_send is made later, in buildFooter, and read only when the text changes. No text may be
    // set before the footer exists. A draft of spaces or line breaks alone counts as empty.
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_send->setEnabled(!draft().trimmed().isEmpty()); });
    grid->addWidget(m_editor, 0, 0);
    m_mic = new QPushButton(block);
    m_mic->setObjectName(QStringLiteral("doSomethingDictateButton"));
    m_mic->setFixedSize(micDiameter, micDiameter);
    // Push buttons in a QDialog are auto-default unless told otherwise, and would take over Return
    // when focused. Turning this off here and on Cancel leaves that role to Send.
    m_mic->setAutoDefault(false);
    m_mic->setCursor(Qt::PointingHandCursor);
    connect(m_mic, &QPushButton::clicked, this, &DoSomethingForMeSheet::toggleDictation);
    auto* const corner = new QHBoxLayout;
    corner->setContentsMargins(0, 0, 8, 8);
    corner->addWidget(m_mic);
    // Goes into the same grid cell as the editor, so the button floats over the editor's lower
    // right corner, 8 pixels in from each edge.
    grid->addLayout(corner, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    return block;
}

QWidget* DoSomethingForMeSheet::buildDictationLine() {
    m_dictationLine = new QWidget(this);
    m_dictationLine->setObjectName(QStringLiteral("dictationLine"));
    auto* const row = sheetRow(m_dictationLine, 6);
    m_dictationIcon =
        SteeringViewStyle::symbol(QStringLiteral("mic.fill"), SteeringViewStyle::red(),
                                  SteeringViewStyle::footnote, m_dictationLine);
    row->addWidget(m_dictationIcon, 0, Qt::AlignTop);
    m_dictationText = SteeringViewStyle::text({}, SteeringViewStyle::footnote, m_dictationLine);
    m_dictationText->setObjectName(QStringLiteral("dictationText"));
    m_dictationText->setWordWrap(true);
    // Room for two lines: with a line spacing of 15 the label stops at 30 pixels, so a long
    // partial text cannot keep pushing the footer down.
    m_dictationText->setMaximumHeight(m_dictationText->fontMetrics().lineSpacing() * 2);
    SteeringViewStyle::setColour(*m_dictationText, SteeringViewStyle::secondary(*this));
    row->addWidget(m_dictationText, 1);
    return m_dictationLine;
}

// Always its full height, so the footer stays put when an error is restored.
QWidget* DoSomethingForMeSheet::buildStatusLine() {
    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("doSomethingStatus"));
    m_status->setFixedHeight(statusLineHeight);
    auto* const column = new QVBoxLayout(m_status);
    column->setContentsMargins(0, 0, 0, 0);
    const auto warning = SteeringViewStyle::warningRow(SteeringViewStyle::footnote,
                                                       SteeringViewStyle::red(), m_status);
    m_errorRow = warning.row;
    m_errorText = warning.text;
    m_errorText->setObjectName(QStringLiteral("doSomethingError"));
    m_errorText->setMaximumHeight(m_errorText->fontMetrics().lineSpacing() * 3);
    warning.layout->setAlignment(m_errorText, Qt::AlignTop);
    column->addWidget(m_errorRow, 0, Qt::AlignTop);
    column->addStretch(1);
    // Stays hidden until takeStoredFailure has a message to show.
    m_errorRow->hide();
    return m_status;
}

QWidget* DoSomethingForMeSheet::buildFooter() {
    auto* const footer = new QWidget(this);
    auto* const row = sheetRow(footer, 8);
    row->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("doSomethingCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancel);
    m_send = new QPushButton(tr("Send"), footer);
    m_send->setObjectName(QStringLiteral("doSomethingSend"));
    // The editor starts empty, and its textChanged handler enables the button once there is
    // something to send.
    m_send->setEnabled(false);
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, this, &DoSomethingForMeSheet::send);
    row->addWidget(m_send);
    return footer;
}

// ---- Dictation ----

void DoSomethingForMeSheet::followDictation() {
    // The microphone changes at once, but the line is queued to the event loop. When it is drawn
    // it reads the recording state, partial text and status afresh, so it shows where they ended
    // up and not a step between two changes. Queued calls are dropped if the sheet is destroyed
    // first.
    m_dictation->isRecording().subscribe(this, [this](bool recording) {
        renderMic(recording);
        QMetaObject::invokeMethod(this, &DoSomethingForMeSheet::renderDictationLine,
                                  Qt::QueuedConnection);
    });
    const auto later = [this](const auto&) {
        QMetaObject::invokeMethod(this, &DoSomethingForMeSheet::renderDictationLine,
                                  Qt::QueuedConnection);
    };
    m_dictation->partialText().subscribe(this, later);
    m_dictation->statusMessage().subscribe(this, later);
    renderDictationLine();
}

void DoSomethingForMeSheet::renderMic(bool recording) {
    const QColor accent = SteeringViewStyle::accent(*this);
    m_mic->setIcon(
        IconCatalogue::icon(recording ? QStringLiteral("mic.fill") : QStringLiteral("mic"),
                            recording ? QColor(Qt::white) : accent, 18));
    m_mic->setAccessibleName(recording ? tr("Stop dictation") : tr("Dictate your request"));
    m_mic->setToolTip(m_mic->accessibleName());
    m_mic->setProperty("recording", recording);
    m_mic->setStyleSheet(recording
                             ? QStringLiteral("QPushButton { border: none; border-radius: "
                                              "17px; background: rgb(255, 59, 48); }")
                             : QStringLiteral("QPushButton { border: none; border-radius: "
                                              "17px; background: rgba(142, 142, 147, 36); }"));
}

// Recording wins over a status message, and the partial text replaces the listening hint as soon
// as it is not empty. With neither a recording nor a status the line is hidden and its old text is
// left alone, since it cannot be seen.
void DoSomethingForMeSheet::renderDictationLine() {
    const bool recording = m_dictation->isRecording().get();
    const std::optional<QString>& status = m_dictation->statusMessage().get();
    const bool hasStatus = status && !status->isEmpty();
    m_dictationLine->setVisible(recording || hasStatus);
    if (recording) {
        setSheetSymbol(*m_dictationIcon, QStringLiteral("mic.fill"), SteeringViewStyle::red());
        const QString& partial = m_dictation->partialText().get();
        m_dictationText->setText(
            partial.isEmpty() ? tr("Listening\u2026 tap the mic again to stop.") : partial);
    } else if (hasStatus) {
        setSheetSymbol(*m_dictationIcon, QStringLiteral("exclamationmark.triangle"),
                       SteeringViewStyle::orange());
        m_dictationText->setText(*status);
    }
}

void DoSomethingForMeSheet::toggleDictation() {
    if (m_dictation->isRecording().get()) {
        // Stopping by the button finishes the dictation, whereas closing the sheet cancels it.
        m_dictation->finish();
        return;
    }
    // The model keeps this callback, so it holds the sheet through a QPointer. Each piece is
    // joined to the draft as it stands at that moment, which keeps what the user typed in between.
    // Setting the text also fires textChanged, which enables Send.
    m_dictation->toggle([sheet = QPointer<DoSomethingForMeSheet>(this)](const QString& piece) {
        if (sheet)
            sheet->m_editor->setPlainText(joinedDraft(sheet->draft(), piece));
    });
}

QString DoSomethingForMeSheet::joinedDraft(const QString& draft, const QString& piece) {
    // "Run the tests " and "then commit" give "Run the tests then commit", with exactly one space
    // between them. A blank draft gives the piece alone, without a leading space.
    const QString trimmed = draft.trimmed();
    return trimmed.isEmpty() ? piece : trimmed + u' ' + piece;
}

// ---- Showing, sending, closing ----

void DoSomethingForMeSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show gets past this. Showing the sheet again must not replace the user's text
    // with a failure's draft or ready the session twice.
    if (std::exchange(m_shownOnce, true))
        return;
    m_dictation->setSilenceTimeoutSeconds(m_preferences.dictationSilenceTimeoutSeconds());
    takeStoredFailure();
    m_editor->setFocus(Qt::OtherFocusReason);
    const QPointer<DoSomethingForMe> assistant(&m_assistant);
    // The task captures the assistant and not the sheet, so it does not depend on the sheet
    // staying open, and it does nothing if the assistant is already gone.
    TaskHandle::start([assistant](CancellationToken) -> QCoro::Task<void> {
        if (assistant)
            co_await assistant->ensureDoSomethingForMeSessionReady();
    });
}

// A failure is shown by one opening only: taken, then cleared.
void DoSomethingForMeSheet::takeStoredFailure() {
    const std::optional<DoSomethingForMeFailure> failure =
        m_assistant.lastDoSomethingForMeFailure().get();
    if (!failure)
        return;
    // Setting the text fires textChanged, so Send is enabled for a restored draft and the user can
    // retry straight away.
    m_editor->setPlainText(failure->draft);
    m_lastError = failure->message;
    m_errorText->setText(failure->message);
    m_errorRow->show();
    m_assistant.clearDoSomethingForMeFailure();
}

QString DoSomethingForMeSheet::draft() const {
    return m_editor->toPlainText();
}

// Closed before the hand-off starts, so a quick failure finds no open sheet and opens a new one.
void DoSomethingForMeSheet::send() {
    const QString request = draft();
    // Send is disabled for a blank draft, but Ctrl+Return calls this method directly, so the test
    // is needed here too. Only the test trims: the request goes out as it was typed.
    if (request.trimmed().isEmpty())
        return;
    // accept() ends in done(), so the dictation is already cancelled when the request is
    // submitted.
    accept();
    m_assistant.submitDoSomethingForMe(request);
}

// accept() and reject() both end here, so Send, Cancel and Escape all stop the dictation in this
// one place.
void DoSomethingForMeSheet::done(int result) {
    m_dictation->cancel();
    QDialog::done(result);
}

// Sees the editor's keys before the editor does. Returning true for Ctrl with Return or the
// keypad's Enter keeps a line break out of the text; without Ctrl the key passes through and
// breaks the line as usual.
bool DoSomethingForMeSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto* const key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Tests for Ctrl among the modifiers and not for Ctrl alone, since the keypad's Enter also
        // carries the keypad modifier.
        if (enter && key->modifiers().testFlag(Qt::ControlModifier)) {
            send();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pelicarte
