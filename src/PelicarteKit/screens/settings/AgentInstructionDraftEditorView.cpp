/*
 * Lets the user edit an instruction draft beside its validation message, preview summaries and
 * action buttons. State comes in through present, which writes a whole presentation into the
 * widgets, and the user's edits go out as draftTextEdited. The two directions are kept apart: text
 * set by present is not reported as an edit. The buttons stand in a row or a stack depending on
 * the view's width, checked again on each resize.
 */
#include "PelicarteKit/screens/settings/AgentInstructionDraftEditorView.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;

// A symbol before a wrapping caption, both in the colour.
QWidget* draftEditorLabel(const QString& symbol, const QColor& color, QFont::Weight weight,
                          QLabel*& text, QWidget* parent) {
    // Returns the whole line and hands the caption back through the reference parameter, so the
    // caller can set its text later and hide symbol and caption together.
    auto* const line = new QWidget(parent);
    auto* const row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(
        SettingsStyle::symbol(symbol, color, SettingsStyle::pixelSize(TextStyle::caption), line), 0,
        Qt::AlignTop);
    text = SettingsStyle::label({}, TextStyle::caption, weight, color, line, true);
    row->addWidget(text, 1);
    return line;
}

// The icon takes the parent's button text colour at creation; for the save button, present then
// replaces it with a blue one.
QPushButton* draftEditorButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* const button = new QPushButton(
        IconCatalogue::icon(symbol, parent->palette().color(QPalette::ButtonText)), text, parent);
    return button;
}

} // namespace

AgentInstructionDraftEditorView::AgentInstructionDraftEditorView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("claudeDraftEditor"));
    const QColor secondary = SettingsStyle::secondary(palette());
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* const header = new QHBoxLayout;
    auto* const titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(SettingsStyle::label(tr("Claude Code draft"), TextStyle::callout,
                                           QFont::DemiBold, palette().color(QPalette::WindowText),
                                           this));
    titles->addWidget(SettingsStyle::label(
        tr("This draft stays local until you explicitly save it to Claude Code."),
        TextStyle::caption, QFont::Normal, secondary, this, true));
    header->addLayout(titles, 1);
    m_reset = new QPushButton(tr("Reset text"), this);
    m_reset->setObjectName(QStringLiteral("resetDraftButton"));
    connect(m_reset, &QPushButton::clicked, this, &AgentInstructionDraftEditorView::onReset);
    header->addWidget(m_reset, 0, Qt::AlignTop);
    column->addLayout(header);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("claudeDraftText"));
    m_text->setAccessibleName(tr("Claude Code draft"));
    // Tab moves to the next control instead of typing a tab character, so keyboard users can leave
    // the editor.
    m_text->setTabChangesFocus(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font can have a size of its own; this brings it to the point size of the
    // view's font.
    mono.setPointSizeF(font().pointSizeF());
    m_text->setFont(mono);
    m_text->setMinimumHeight(120);
    // HexArgb keeps the alpha of the 25 % border colour; the plain name would drop it and draw the
    // border opaque.
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; "
                       "border-radius: 8px; }")
            .arg(SettingsStyle::secondary(palette(), 0.25).name(QColor::HexArgb)));
    // Sends the complete text on each change, not the difference.
    connect(m_text, &QPlainTextEdit::textChanged, this,
            [this] { Q_EMIT draftTextEdited(m_text->toPlainText()); });
    column->addWidget(m_text);

    QWidget* const validation =
        draftEditorLabel(QStringLiteral("exclamationmark.triangle.fill"), SettingsStyle::orange(),
                         QFont::Normal, m_validation, this);
    validation->setObjectName(QStringLiteral("draftValidation"));
    column->addWidget(validation);

    auto* const preview = new QVBoxLayout;
    preview->setSpacing(6);
    QLabel* previewTitle = nullptr;
    preview->addWidget(draftEditorLabel(QStringLiteral("doc.text.magnifyingglass"),
                                        palette().color(QPalette::WindowText), QFont::DemiBold,
                                        previewTitle, this));
    previewTitle->setText(tr("Preview"));
    // The loop runs over the addresses of the two members, so each new label is stored in m_before
    // or m_after as well as added to the layout.
    for (QLabel** summary : {&m_before, &m_after})
        preview->addWidget(*summary = SettingsStyle::label({}, TextStyle::caption, QFont::Normal,
                                                           secondary, this, true));
    m_warning = SettingsStyle::label({}, TextStyle::caption, QFont::Medium, secondary, this, true);
    preview->addWidget(m_warning);
    column->addLayout(preview);

    // The row never sets the editor's width: where it does not fit it stacks instead.
    auto* const buttonBox = new QWidget(this);
    buttonBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight, buttonBox);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_save = draftEditorButton(tr("Save draft"), QStringLiteral("tray.and.arrow.down"), buttonBox);
    m_save->setObjectName(QStringLiteral("saveDraftButton"));
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; }").arg(SettingsStyle::blue().name()));
    m_confirm =
        draftEditorButton(tr("Mark draft ready"), QStringLiteral("checkmark.circle"), buttonBox);
    m_confirm->setObjectName(QStringLiteral("markDraftReadyButton"));
    m_copy = draftEditorButton(tr("Copy draft"), QStringLiteral("doc.on.doc"), buttonBox);
    m_copy->setObjectName(QStringLiteral("copyDraftButton"));
    connect(m_save, &QPushButton::clicked, this, &AgentInstructionDraftEditorView::onSave);
    connect(m_confirm, &QPushButton::clicked, this, &AgentInstructionDraftEditorView::onConfirm);
    connect(m_copy, &QPushButton::clicked, this, &AgentInstructionDraftEditorView::onCopy);
    for (QPushButton* const button : {m_save, m_confirm, m_copy})
        m_buttons->addWidget(button, 0, Qt::AlignLeft);
    // Takes up the spare room after the last button, so the buttons stay together at the start in
    // either direction.
    m_buttons->addStretch(1);
    auto* const actions = new QVBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(buttonBox);
    m_notice = draftEditorLabel(QStringLiteral("checkmark.circle.fill"), SettingsStyle::green(),
                                QFont::Medium, m_noticeText, this);
    m_notice->setObjectName(QStringLiteral("draftReadyNotice"));
    actions->addWidget(m_notice);
    column->addLayout(actions);
    // Has to come last, since present writes through the member pointers assigned above. It puts
    // the view into the state of an empty presentation, with the validation line and the notice
    // hidden.
    present({});
}

void AgentInstructionDraftEditorView::present(const Presentation& presentation) {
    // Setting the text resets the cursor and the undo history, so it is skipped when nothing
    // differs. A draft that comes back unchanged after a keystroke therefore leaves the cursor
    // where the user is typing.
    if (m_text->toPlainText() != presentation.draftText) {
        // Without the blocker, setPlainText would emit textChanged and report the presented text
        // as a user's edit. It ends with this block, so later typing is reported again.
        const QSignalBlocker quiet(m_text);
        m_text->setPlainText(presentation.draftText);
    }
    m_validation->setText(presentation.validationMessage.value_or(QString()));
    // m_validation is only the caption; its parent is the line that also holds the warning symbol,
    // so hiding the parent removes both.
    m_validation->parentWidget()->setVisible(presentation.validationMessage.has_value());
    m_noticeText->setText(presentation.readyNotice.value_or(QString()));
    m_notice->setVisible(presentation.readyNotice.has_value());
    m_before->setText(presentation.preview.beforeSummary);
    m_after->setText(presentation.preview.afterSummary);
    m_warning->setText(presentation.preview.warning);
    // While saving, the text is locked along with the four buttons, so the user can neither alter
    // the draft nor start a second action.
    const bool idle = !presentation.isSaving;
    for (QWidget* const control :
         std::initializer_list<QWidget*>{m_text, m_save, m_confirm, m_copy, m_reset})
        control->setEnabled(idle);
    m_save->setText(idle ? tr("Save draft") : tr("Saving draft"));
    m_save->setIcon(IconCatalogue::icon(idle ? QStringLiteral("tray.and.arrow.down")
                                             : QStringLiteral("hourglass"),
                                        SettingsStyle::blue()));
}

// The layout's direction is itself the record of the arrangement; there is no separate flag to
// keep in step.
bool AgentInstructionDraftEditorView::buttonsInARow() const {
    return m_buttons->direction() == QBoxLayout::LeftToRight;
}

void AgentInstructionDraftEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeButtons();
}

// Compares the buttons' preferred widths plus the gaps with the view's own width. Buttons of 100,
// 130 and 90 need 320 + 20 = 340: a view 340 wide keeps the row, one of 339 stacks them.
void AgentInstructionDraftEditorView::arrangeButtons() {
    const int spacing = 10;
    // Three buttons have two gaps; a further button would change this count as well as the lists
    // of buttons.
    int needed = 2 * spacing;
    for (QPushButton* const button : {m_save, m_confirm, m_copy})
        needed += button->sizeHint().width();
    const bool fits = needed <= width();
    m_buttons->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_buttons->setSpacing(fits ? spacing : 8);
}

} // namespace pelicarte
