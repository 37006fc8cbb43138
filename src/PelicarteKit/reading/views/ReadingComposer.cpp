/*
 * Builds the reply box and keeps its text field and the overlay's draft in step in both
 * directions. Typing goes from the field's textChanged signal into the draft, and a draft changed
 * elsewhere comes back through a subscription to takeDraft(). Both paths raise m_writingDraft, so
 * that one does not set off the other. render() copies the overlay's sending, error and paste
 * state into the widgets, while Return and the send button both end in the overlay's send(). The
 * rows have to be built before the first takeDraft() and render(), which use their widgets.
 */
#include "PelicarteKit/reading/views/ReadingComposer.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/SymbolLabel.h"
#include "PelicarteKit/reading/views/BriefDraftKeeping.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteCore/model/ComposerKeying.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr qreal composerCaptionScale = 0.8;
constexpr int composerFontPoints = 14;
constexpr int sendSymbolPixels = 22;

// Key_Enter is the keypad's key; both are treated alike.
bool isReturnKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

ReadingComposer::ReadingComposer(ToolReadingOverlay& overlay, QWidget* parent)
    : QWidget(parent), m_overlay(overlay) {
    setObjectName(QStringLiteral("composer"));
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(overlay.divider());
    m_errorRow = makeLine(QStringLiteral("exclamationmark.triangle.fill"),
                          ReadingColors::systemOrange(overlay.isLight()), m_errorText);
    m_errorRow->setObjectName(QStringLiteral("composerError"));
    column->addWidget(m_errorRow);
    m_attachmentRow = makeLine(QStringLiteral("paperclip"),
                               ReadingColors::secondaryText(overlay.isLight()), m_attachmentText);
    m_attachmentRow->setObjectName(QStringLiteral("composerAttachment"));
    column->addWidget(m_attachmentRow);
    column->addWidget(makeInputRow());
    // The field is filled before subscribing, so it starts with the draft as it stands. The height
    // is then fitted by an explicit call: an empty draft equals the empty field, takeDraft()
    // returns early, and no textChanged would do it.
    takeDraft(overlay.draft().briefDraft().get());
    fitFieldHeight();
    overlay.draft().briefDraft().subscribe(this,
                                           [this](const QString& draft) { takeDraft(draft); });
    render();
}

// The field outlives this body and may still signal while it goes; the overlay is gone by then.
ReadingComposer::~ReadingComposer() {
    m_field->disconnect(this);
    m_field->removeEventFilter(this);
}

// Makes a row of icon and selectable text in one colour. The label is handed back through the
// reference, which lets the constructor fill m_errorText or m_attachmentText while it keeps the
// row itself for showing and hiding.
QWidget* ReadingComposer::makeLine(const QString& symbolName, const QColor& colour, QLabel*& text) {
    auto* const row = new QWidget(this);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 6, 14, 0);
    layout->setSpacing(6);
    layout->addWidget(symbolLabel(symbolName, 12, colour, row), 0, Qt::AlignVCenter);
    text = m_overlay.textLabel(QString(), composerCaptionScale, false, row);
    QPalette colours = text->palette();
    colours.setColor(QPalette::WindowText, colour);
    text->setPalette(colours);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text, 1);
    return row;
}

QWidget* ReadingComposer::makeInputRow() {
    auto* const row = new QWidget(this);
    row->setObjectName(QStringLiteral("composerInputRow"));
    row->setAutoFillBackground(true);
    QPalette material = row->palette();
    material.setColor(QPalette::Window, ReadingColors::thinMaterial(m_overlay.isLight()));
    row->setPalette(material);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);

    m_field = new QPlainTextEdit(row);
    m_field->setObjectName(QStringLiteral("composerField"));
    m_field->setAccessibleName(tr("Reply"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the field.
    m_field->setTabChangesFocus(true);
    // Long lines wrap at the field's width, with no sideways scrolling. A wrapped line thus counts
    // as several in fitFieldHeight() and makes the field taller.
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->installEventFilter(this);
    // The layout must not stretch the field vertically: its height comes from fitFieldHeight().
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyFieldLook();
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // Runs before the guard is tested, because text put in by takeDraft() needs its height
        // fitted as well.
        fitFieldHeight();
        // True here means takeDraft() is writing the field, and that text came from the draft
        // already, so it is not written back.
        if (m_writingDraft)
            return;
        // While the draft is being kept, a notification that reaches takeDraft() returns at once.
        // Without this, setPlainText() could replace the text under the user's cursor in the
        // middle of typing.
        const QScopedValueRollback guard(m_writingDraft, true);
        m_overlay.draft().keepBriefDraft(m_field->toPlainText());
        // Refreshed after the draft is kept, so that canSend() is asked about the new text.
        render();
    });
    layout->addWidget(m_field, 1, Qt::AlignBottom);

    m_spinner = new QProgressBar(row);
    // An empty range turns the bar into a busy indicator with no percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(sendSymbolPixels, 6);
    m_spinner->setAccessibleName(tr("Sending"));
    layout->addWidget(m_spinner, 0, Qt::AlignBottom | Qt::AlignHCenter);

    m_send = new QToolButton(row);
    m_send->setObjectName(QStringLiteral("composerSend"));
    m_send->setAutoRaise(true);
    m_send->setFocusPolicy(Qt::StrongFocus);
    m_send->setIconSize(QSize(sendSymbolPixels, sendSymbolPixels));
    m_send->setToolTip(tr("Send to this session"));
    m_send->setAccessibleName(tr("Send to this session"));
    connect(m_send, &QToolButton::clicked, this, [this] { m_overlay.send(); });
    layout->addWidget(m_send, 0, Qt::AlignBottom);
    return row;
}

void ReadingComposer::applyFieldLook() {
    const bool light = m_overlay.isLight();
    QFont font = m_field->font();
    font.setPointSize(composerFontPoints);
    m_field->setFont(font);
    // The application's palette is made for its own background, not for this field's fill.
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::Text, ReadingColors::primaryText(light));
    colours.setColor(QPalette::PlaceholderText, ReadingColors::placeholderText(light));
    m_field->setPalette(colours);
    // The fill is opaque, and the border takes the secondary colour's alpha times 0.3: 153 of 255
    // is 0.6, which gives 0.18. Both go into the style sheet as #AARRGGBB, since a plain #RRGGBB
    // would lose the border's alpha.
    const QColor fill = light ? QColor::fromRgbF(1, 1, 1) : QColor::fromRgbF(0.16, 0.16, 0.16);
    const QColor secondary = ReadingColors::secondaryText(light);
    const QColor border = ReadingColors::withOpacity(secondary, secondary.alphaF() * 0.3);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; padding: 8px 12px; }")
                               .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
}

void ReadingComposer::render() {
    const bool storeBuild = m_overlay.isStoreBuild();
    m_errorRow->setVisible(m_overlay.sendError.has_value());
    m_errorText->setText(m_overlay.sendError.value_or(QString()));
    // In a store build the row stays hidden even when there is a paste status.
    m_attachmentRow->setVisible(m_overlay.pasteStatus.has_value() && !storeBuild);
    m_attachmentText->setText(m_overlay.pasteStatus.value_or(QString()));
    m_field->setPlaceholderText(m_overlay.composerPlaceholder());
    m_field->setEnabled(!m_overlay.sending && !m_overlay.isSendBlocked());
    const bool canSend = m_overlay.canSend();
    m_send->setEnabled(canSend);
    // The button and the spinner take turns: exactly one of them is set visible, depending on
    // whether a send is running.
    m_send->setVisible(!m_overlay.sending);
    m_spinner->setVisible(m_overlay.sending);
    const QColor colour = canSend ? IconCatalogue::accent(palette())
                                  : ReadingColors::secondaryText(m_overlay.isLight());
    m_send->setIcon(
        IconCatalogue::icon(QStringLiteral("arrow.up.circle.fill"), colour, sendSymbolPixels));
}

// The draft changed outside the field (a send emptied it, a failure put the text back).
void ReadingComposer::takeDraft(const QString& draft) {
    // Equal text is left alone, since setPlainText() would reset the cursor and the undo history
    // for nothing.
    if (m_writingDraft || m_field->toPlainText() == draft)
        return;
    const QScopedValueRollback guard(m_writingDraft, true);
    m_field->setPlainText(draft);
    // setPlainText() leaves the cursor at the start; at the end, the user can type on after the
    // restored text.
    m_field->moveCursor(QTextCursor::End);
}

// One line to eight, then the field scrolls.
void ReadingComposer::fitFieldHeight() {
    const QFontMetrics metrics(m_field->font());
    int lines = 0;
    // Counts the lines as wrapped, not just the paragraphs: blocks wrapped into 1, 3 and 1 lines
    // make 5. A block not laid out yet reports 0 lines and counts as 1.
    for (QTextBlock block = m_field->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = qBound(1, lines, maximumLines);
    const int frame = m_field->contentsMargins().top() + m_field->contentsMargins().bottom() +
                      2 * static_cast<int>(m_field->document()->documentMargin());
    const int height = shown * metrics.lineSpacing() + frame;
    // The minimum height is compared too, because a layout may have given the field this height by
    // chance before it was fixed. Returning here also keeps m_heightChanges to real changes.
    if (m_field->height() == height && m_field->minimumHeight() == height)
        return;
    ++m_heightChanges;
    m_field->setFixedHeight(height);
    m_field->setVerticalScrollBarPolicy(lines > maximumLines ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
}

// Sees the field's key presses before the field does. Returning true keeps the key from the field,
// false lets it type as usual; keys other than Return and Enter take the second way.
bool ReadingComposer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* const key = static_cast<QKeyEvent*>(event);
    if (!isReturnKey(*key))
        return false;
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    switch (ComposerKeying::returnAction(shift, m_overlay.canSend())) {
    case ComposerReturnAction::insertNewline:
        // Inserted as an ordinary edit, so textChanged fires and the draft and the height follow.
        m_field->insertPlainText(QStringLiteral("\n"));
        return true;
    case ComposerReturnAction::send:
        m_overlay.send();
        return true;
    case ComposerReturnAction::consume:
        // The key is swallowed with no effect, so a Return that cannot send leaves no stray line
        // break.
        return true;
    }
    return true;
}

} // namespace pelicarte
