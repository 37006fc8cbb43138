/*
 * Runs the prompt library dialog from a small state: the selection, the adding flag and three
 * draft fields. Typing changes the draft, while showDraft and fillList write the state back to the
 * widgets with m_syncing set, so that their signals do not count as edits. Selecting, adding,
 * deleting and closing first go through commitDraft, which hands the changed list to
 * SteeringAsking. The commit must come before the selection or the draft changes, because the
 * draft is stored under whatever selection is current.
 */
#include "PelicarteKit/steering/views/ManageSteeringPromptsSheet.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/steering/views/SteeringViewStyle.h"

#include "PelicarteCore/model/ManageSteeringPromptDraft.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

QFrame* promptDivider(Qt::Orientation orientation, QWidget* parent) {
    auto* const line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

QLabel* promptCaption(const QString& text, qreal scale, QWidget* parent) {
    QLabel* const label = SteeringViewStyle::text(text, scale, parent);
    SteeringViewStyle::setColour(*label, SteeringViewStyle::secondary(*parent));
    return label;
}

// Save's test trims spaces and tabs only.
bool blankOfSpacesAndTabs(const QString& text) {
    // An empty text has no character to fail the test, so it is blank as well. A lone line break
    // is not.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

ManageSteeringPromptsSheet::ManageSteeringPromptsSheet(const SteeringReading& steering,
                                                       SteeringAsking& asking, QWidget* parent)
    : QDialog(parent), m_steering(steering), m_asking(asking) {
    setObjectName(QStringLiteral("manageSteeringPromptsSheet"));
    setWindowTitle(tr("Steering Prompts"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(720, 480);
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* const toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(12, 8, 12, 8);
    toolbar->addWidget(SteeringViewStyle::text(tr("Steering Prompts"), SteeringViewStyle::headline,
                                               this, QFont::DemiBold));
    toolbar->addStretch(1);
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("steeringPromptsDone"));
    // QDialog::accept ends in done(), whose override commits the draft.
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    toolbar->addWidget(m_done);
    column->addLayout(toolbar);
    column->addWidget(promptDivider(Qt::Horizontal, this));
    auto* const body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildSidebar());
    body->addWidget(promptDivider(Qt::Vertical, this));
    body->addWidget(buildEditor(), 1);
    column->addLayout(body, 1);
    // Subscribed only once both halves exist: fillList writes to m_list and ends in
    // renderControls, which needs m_delete and m_save.
    m_steering.steeringPrompts().subscribe(
        this, [this](const QList<SteeringPrompt>& prompts) { fillList(prompts); });
    // Nothing is selected yet, so this shows the placeholder page.
    showDraft();
}

// ---- Building ----

QWidget* ManageSteeringPromptsSheet::buildSidebar() {
    auto* const sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(220);
    sidebar->setMaximumWidth(260);
    auto* const column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list = new QListWidget(sidebar);
    m_list->setObjectName(QStringLiteral("steeringPromptList"));
    m_list->setAccessibleName(tr("Steering prompts"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The signal also fires when fillList clears and refills the list. Without the m_syncing test
    // each redraw would call select, which commits and redraws again. The item is null when no row
    // is current.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (m_syncing || !item)
            return;
        // The id is read out first because select rebuilds the list, which deletes this item.
        select(item->data(Qt::UserRole).toUuid());
    });
    column->addWidget(m_list, 1);
    column->addWidget(promptDivider(Qt::Horizontal, sidebar));
    auto* const bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    m_add = new QPushButton(tr("Add"), sidebar);
    m_add->setObjectName(QStringLiteral("addSteeringPrompt"));
    m_add->setFlat(true);
    m_add->setIcon(IconCatalogue::icon(QStringLiteral("plus"), SteeringViewStyle::accent(*this)));
    connect(m_add, &QPushButton::clicked, this, &ManageSteeringPromptsSheet::add);
    bar->addWidget(m_add);
    bar->addStretch(1);
    m_delete = new QPushButton(tr("Delete"), sidebar);
    m_delete->setObjectName(QStringLiteral("deleteSteeringPrompt"));
    m_delete->setFlat(true);
    m_delete->setIcon(IconCatalogue::icon(QStringLiteral("trash"), SteeringViewStyle::red()));
    connect(m_delete, &QPushButton::clicked, this, &ManageSteeringPromptsSheet::deleteSelected);
    bar->addWidget(m_delete);
    column->addLayout(bar);
    return sidebar;
}

QWidget* ManageSteeringPromptsSheet::buildEditor() {
    auto* const scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editor"));
    scroll->setAccessibleName(tr("Prompt editor"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Must be set before buildForm runs, which uses it as the form's parent.
    m_editor = new QStackedWidget(scroll);
    auto* const empty = new QWidget(m_editor);
    auto* const emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(16, 56, 16, 16);
    m_placeholder = promptCaption(tr("Pick a prompt on the left, or add a new one."), 1.0, empty);
    m_placeholder->setObjectName(QStringLiteral("steeringPromptPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(m_placeholder);
    emptyColumn->addStretch(1);
    // showDraft picks the pages by number, so the placeholder has to be added first as page 0 and
    // the form second as page 1.
    m_editor->addWidget(empty);
    m_editor->addWidget(buildForm());
    scroll->setWidget(m_editor);
    return scroll;
}

QWidget* ManageSteeringPromptsSheet::buildForm() {
    auto* const form = new QWidget(m_editor);
    auto* const column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* const label = new QVBoxLayout;
    label->setSpacing(4);
    label->addWidget(promptCaption(tr("Label"), SteeringViewStyle::caption, form));
    m_label = new QLineEdit(form);
    m_label->setObjectName(QStringLiteral("steeringPromptLabel"));
    m_label->setPlaceholderText(tr("Label"));
    m_label->setAccessibleName(tr("Label"));
    // textChanged fires for setText too, so the guard keeps showDraft from writing the draft back
    // into itself.
    connect(m_label, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_syncing)
            return;
        m_draftLabel = text;
        renderControls();
    });
    label->addWidget(m_label);
    column->addLayout(label);

    // The trailing underscore is there because auto is a keyword.
    auto* const auto_ = new QVBoxLayout;
    auto_->setSpacing(4);
    auto* const toggleRow = new QHBoxLayout;
    toggleRow->addWidget(promptCaption(tr("Allow auto-submit"), SteeringViewStyle::caption, form));
    toggleRow->addStretch(1);
    m_allowsAuto = new QCheckBox(form);
    m_allowsAuto->setObjectName(QStringLiteral("steeringPromptAllowsAuto"));
    m_allowsAuto->setAccessibleName(tr("Allow auto-submit"));
    // Neither Save nor Delete depends on this box, so unlike the two text fields it does not call
    // renderControls.
    connect(m_allowsAuto, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_draftAllowsAuto = on;
    });
    toggleRow->addWidget(m_allowsAuto);
    auto_->addLayout(toggleRow);
    QLabel* const explanation = promptCaption(
        tr("When on, sessions set to Auto-steer can have the model type and send text on your "
           "behalf. When off, this prompt only suggests."),
        SteeringViewStyle::caption2, form);
    explanation->setWordWrap(true);
    auto_->addWidget(explanation);
    column->addLayout(auto_);

    auto* const body = new QVBoxLayout;
    body->setSpacing(4);
    body->addWidget(promptCaption(tr("Prompt body"), SteeringViewStyle::caption, form));
    m_body = new QPlainTextEdit(form);
    m_body->setObjectName(QStringLiteral("steeringPromptBody"));
    m_body->setAccessibleName(tr("Prompt body"));
    // Tab moves on to the next control instead of putting a tab character into the prompt.
    m_body->setTabChangesFocus(true);
    m_body->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_body->setMinimumHeight(220);
    // The selector goes by the object name set above, so the two must change together.
    m_body->setStyleSheet(QStringLiteral(
        "QPlainTextEdit#steeringPromptBody { border: 1px solid rgba(142, 142, 147, 77); "
        "border-radius: 6px; }"));
    // This signal carries no text, so the whole body is read back on each change.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing)
            return;
        m_draftBody = m_body->toPlainText();
        renderControls();
    });
    body->addWidget(m_body);
    column->addLayout(body);

    auto* const saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    m_save = new QPushButton(tr("Save"), form);
    m_save->setObjectName(QStringLiteral("saveSteeringPrompt"));
    // Push buttons in a QDialog are auto-default unless told otherwise; this keeps Return in the
    // label field from pressing Save.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &ManageSteeringPromptsSheet::commitDraft);
    saveRow->addWidget(m_save);
    column->addLayout(saveRow);
    column->addStretch(1);
    return form;
}

QWidget* ManageSteeringPromptsSheet::makeRow(const SteeringPrompt& prompt) {
    auto* const row = new QWidget(m_list);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(6);
    QLabel* const label = SteeringViewStyle::text({}, 1.0, row);
    // The label is created empty so that its own font can measure the text, which is cut to 200
    // pixels to fit the sidebar's width of 220 to 260.
    label->setText(label->fontMetrics().elidedText(prompt.label, Qt::ElideRight, 200));
    layout->addWidget(label, 0);
    if (prompt.isBuiltIn) {
        QLabel* const builtIn = promptCaption(tr("built-in"), SteeringViewStyle::caption2, row);
        builtIn->setObjectName(QStringLiteral("builtInMark"));
        layout->addWidget(builtIn);
    }
    layout->addStretch(1);
    if (prompt.allowsAutoSubmit) {
        QLabel* const plane = SteeringViewStyle::symbol(QStringLiteral("paperplane.fill"),
                                                        SteeringViewStyle::accent(*this),
                                                        SteeringViewStyle::caption, row);
        plane->setObjectName(QStringLiteral("autoSubmitMark"));
        layout->addWidget(plane);
    }
    // Lets clicks fall through to the list beneath. Otherwise the row widget would take them and
    // the item would not become current.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

// Rebuilds every row from the given prompts and marks the one that matches m_selection. It runs on
// a published change and also after a change of selection alone, when the prompts may be the same
// but the marked row is not.
void ManageSteeringPromptsSheet::fillList(const QList<SteeringPrompt>& prompts) {
    // The former value is put back at the end rather than false, so a call made while the flag is
    // already set does not lift the outer guard.
    const bool wasSyncing = std::exchange(m_syncing, true);
    m_list->clear();
    for (const SteeringPrompt& prompt : prompts) {
        auto* const item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, prompt.id);
        // Spoken; the row widget draws it.
        item->setData(Qt::AccessibleTextRole, prompt.label);
        QWidget* const row = makeRow(prompt);
        // The item has no display text and does not measure its widget, so the row's height has to
        // be given to it.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        if (m_selection == prompt.id)
            m_list->setCurrentItem(item);
    }
    // While a new prompt is being written it has no row yet, so none is marked.
    if (!m_selection)
        m_list->setCurrentRow(-1);
    m_syncing = wasSyncing;
    renderControls();
}

// ---- State ----

ManageSteeringPromptsSheet::Mode ManageSteeringPromptsSheet::mode() const {
    // Tested first because adding goes with an empty selection, which would otherwise read as the
    // empty mode.
    if (m_isAdding)
        return Mode::adding;
    return m_selection ? Mode::editing : Mode::empty;
}

// Looks in the published list on each call and returns a copy; an id that has since left the list
// gives nothing.
std::optional<SteeringPrompt> ManageSteeringPromptsSheet::promptWithId(const QUuid& id) const {
    for (const SteeringPrompt& prompt : m_steering.steeringPrompts().get())
        if (prompt.id == id)
            return prompt;
    return std::nullopt;
}

// Stores the draft under the current selection, or as a new prompt while adding. The blank-body
// test below covers stored prompts only; for a new one, draft.apply decides whether there is
// anything to store. When it gives no result, the state stays as it was, adding included.
void ManageSteeringPromptsSheet::commitDraft() {
    // A stored prompt keeps its last body rather than lose its instructions.
    if (!m_isAdding && m_draftBody.trimmed().isEmpty())
        return;
    const ManageSteeringPromptDraft draft{m_selection, m_isAdding, m_draftLabel, m_draftBody,
                                          m_draftAllowsAuto};
    const std::optional<ManageSteeringPromptDraft::Result> result =
        draft.apply(m_steering.steeringPrompts().get());
    if (!result)
        return;
    // Set before the list is sent out, so that a redraw caused by the update already finds the new
    // prompt selected. With the flag cleared, the next commit edits that prompt instead of adding
    // a second one.
    if (m_isAdding) {
        m_isAdding = false;
        m_selection = result->selection;
    }
    m_asking.updateSteeringPrompts(result->prompts);
    showDraft();
}

void ManageSteeringPromptsSheet::hydrateFromSelection() {
    m_isAdding = false;
    // With no selection, or an id that is not in the list, the fields become empty and auto-submit
    // is off.
    const std::optional<SteeringPrompt> prompt =
        m_selection ? promptWithId(*m_selection) : std::nullopt;
    m_draftLabel = prompt ? prompt->label : QString();
    m_draftBody = prompt ? prompt->body : QString();
    m_draftAllowsAuto = prompt && prompt->allowsAutoSubmit;
    showDraft();
}

void ManageSteeringPromptsSheet::select(const std::optional<QUuid>& id) {
    // Has to run before m_selection changes, or the old prompt's text would be stored under the
    // new id. If a new prompt was being added, the commit may select it, and the next line
    // replaces that with the requested id.
    commitDraft();
    m_selection = id;
    hydrateFromSelection();
    // Reads the list again, since the commit may have changed a label or added a row.
    fillList(m_steering.steeringPrompts().get());
}

// Starts a draft that exists only in this dialog until a commit stores it.
void ManageSteeringPromptsSheet::add() {
    commitDraft();
    m_isAdding = true;
    m_selection.reset();
    m_draftLabel = QStringLiteral("New prompt");
    // The blank body keeps Save disabled until something is typed, although the label is already
    // filled.
    m_draftBody.clear();
    m_draftAllowsAuto = false;
    fillList(m_steering.steeringPrompts().get());
    showDraft();
    // Comes after showDraft, which brings the form page with this field to the front.
    m_label->setFocus(Qt::OtherFocusReason);
}

bool ManageSteeringPromptsSheet::canDeleteSelected() const {
    if (!m_selection)
        return false;
    const std::optional<SteeringPrompt> prompt = promptWithId(*m_selection);
    // Built-in prompts stay. While adding there is no selection, so Delete is disabled then too.
    return prompt && !prompt->isBuiltIn;
}

void ManageSteeringPromptsSheet::deleteSelected() {
    if (!m_selection)
        return;
    // A copy, because m_selection is replaced further down while the id is still needed.
    const QUuid id = *m_selection;
    commitDraft();
    QList<SteeringPrompt> remaining = m_steering.steeringPrompts().get();
    // Tests for built-in prompts again, since this method can be called without the button. In
    // that case removed is 0 and no deletion is announced.
    const qsizetype removed = remaining.removeIf(
        [&id](const SteeringPrompt& prompt) { return prompt.id == id && !prompt.isBuiltIn; });
    m_asking.updateSteeringPrompts(remaining);
    if (removed > 0)
        m_asking.handleSteeringPromptDeleted(id);
    // The first remaining prompt becomes selected: deleting B from A, B, C selects A, and deleting
    // the last one left leads to the placeholder.
    m_selection = remaining.isEmpty() ? std::nullopt : std::optional(remaining.first().id);
    // Loads the draft directly rather than through select, whose commit would write the deleted
    // prompt's text into the prompt just selected.
    hydrateFromSelection();
    // A redraw during the update above still had the deleted id as selection and marked no row, so
    // the list is drawn again with the new one.
    fillList(remaining);
}

// ---- Drawing the state ----

void ManageSteeringPromptsSheet::showDraft() {
    const bool wasSyncing = std::exchange(m_syncing, true);
    m_editor->setCurrentIndex(mode() == Mode::empty ? 0 : 1);
    // Written only when different, because setText moves the cursor to the end and drops the undo
    // history. Save calls this with the fields already equal to the draft, so the user can go on
    // typing in place.
    if (m_label->text() != m_draftLabel)
        m_label->setText(m_draftLabel);
    m_allowsAuto->setChecked(m_draftAllowsAuto);
    // setPlainText resets the cursor and undo history as well, so the same test applies.
    if (m_body->toPlainText() != m_draftBody)
        m_body->setPlainText(m_draftBody);
    m_syncing = wasSyncing;
    renderControls();
}

void ManageSteeringPromptsSheet::renderControls() {
    m_delete->setEnabled(canDeleteSelected());
    // With nothing selected both drafts are empty, which disables Save. Only the button depends on
    // the label here; commitDraft itself tests the body alone.
    m_save->setEnabled(!blankOfSpacesAndTabs(m_draftLabel) && !blankOfSpacesAndTabs(m_draftBody));
}

// ---- Closing: every way commits first ----

void ManageSteeringPromptsSheet::done(int result) {
    commitDraft();
    QDialog::done(result);
}

void ManageSteeringPromptsSheet::reject() {
    // QDialog::reject goes on to the done() override, so the draft is committed twice. If the
    // first commit stored a new prompt, it also cleared the adding flag, and the second one only
    // edits that same prompt.
    commitDraft();
    QDialog::reject();
}

} // namespace pelicarte
