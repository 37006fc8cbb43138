/*
 * Drives the agent setup page: picks a saved server, asks for its readiness report and lets the
 * user edit, copy or save a Claude Code draft. Requests go out through the asking service, while
 * readiness comes back through the reading service, whose changes queue a redraw. Actions change
 * the members first and then call the show methods, which redraw from those members and the
 * services' current state. Changing server or refreshing throws the draft away. A save runs as a
 * task that may outlive the tab, so it checks that the tab is still there before touching it.
 */
#include "PelicarteKit/screens/settings/AgentSetupTab.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/instructions/AgentInstructionFilesAsking.h"
#include "PelicarteKit/instructions/AgentInstructionFilesReading.h"
#include "PelicarteKit/screens/settings/AgentInstructionDraftEditorView.h"
#include "PelicarteKit/screens/settings/AgentInstructionReadinessRowView.h"
#include "PelicarteKit/screens/settings/CardRow.h"
#include "PelicarteKit/screens/settings/SettingsCard.h"
#include "PelicarteKit/screens/settings/TabHero.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/tmux/AgentInstructionDraft.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using SettingsStyle::TextStyle;
using LoadKind = AgentInstructionReadinessLoadState::Kind;

QFrame* agentSetupDivider(QWidget* parent) {
    auto* const line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A range of 0 to 0 makes Qt draw a moving busy bar instead of a percentage.
QProgressBar* agentSetupSpinner(QWidget* parent) {
    auto* const spinner = new QProgressBar(parent);
    spinner->setAccessibleName(AgentSetupTab::tr("Checking"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(32, 8);
    return spinner;
}

// Asks with the title shown; true when the user chose the confirming button.
bool agentSetupConfirms(QWidget* parent, const QString& title, const QString& message,
                        const QString& confirm, QMessageBox::ButtonRole role) {
    // The title goes in twice, as window title and as main text, because macOS does not show a
    // message box's window title.
    QMessageBox box(QMessageBox::Question, title, title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    QPushButton* const yes = box.addButton(confirm, role);
    box.addButton(AgentSetupTab::tr("Cancel"), QMessageBox::RejectRole);
    box.exec();
    // Cancel has the reject role, so Escape or closing the box counts as Cancel and gives false.
    return box.clickedButton() == yes;
}

} // namespace

// The widgets are built before the first showServers call, because that call reaches the picker,
// the card body and the editor through the other show methods.
AgentSetupTab::AgentSetupTab(const SavedServersReading& savedServers,
                             const AgentInstructionFilesReading& instructionFiles,
                             AgentInstructionFilesAsking& instructionFilesAsking, QWidget* parent)
    : SettingsPage(parent), m_savedServers(savedServers), m_instructionFiles(instructionFiles),
      m_instructionFilesAsking(instructionFilesAsking),
      m_claudeDraftText(AgentInstructionDraft::starterText) {
    setObjectName(QStringLiteral("agentSetupTab"));
    add(new TabHero(tr("Agent setup"),
                    tr("Check which global instruction files are visible on a saved server."),
                    QStringLiteral("list.bullet.rectangle"), SettingsStyle::cyan(), this));
    auto* const noServers = new SettingsCard(this);
    noServers->setObjectName(QStringLiteral("noSavedServers"));
    noServers->content().addWidget(
        new CardRow(tr("No saved servers"), tr("Add a server before checking agent setup."),
                    QStringLiteral("server.rack"), SettingsStyle::orange(), nullptr, noServers));
    m_noServers = noServers;
    add(m_noServers);

    m_serverBlock = new QWidget(this);
    auto* const block = new QVBoxLayout(m_serverBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(12);
    auto* const controls = new QHBoxLayout;
    controls->setSpacing(10);
    m_picker = new QComboBox(m_serverBlock);
    m_picker->setObjectName(QStringLiteral("agentSetupServerPicker"));
    m_picker->setAccessibleName(tr("Server"));
    m_picker->setMaximumWidth(260);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // showControls can move the picker without selecting again.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { select(m_picker->itemData(index).toUuid()); });
    controls->addWidget(m_picker, 1);
    m_refresh = new QPushButton(IconCatalogue::icon(QStringLiteral("arrow.clockwise"),
                                                    palette().color(QPalette::ButtonText)),
                                tr("Refresh"), m_serverBlock);
    m_refresh->setObjectName(QStringLiteral("agentSetupRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { refresh(); });
    controls->addWidget(m_refresh);
    m_spinner = agentSetupSpinner(m_serverBlock);
    controls->addWidget(m_spinner);
    controls->addStretch(1);
    block->addLayout(controls);
    block->addWidget(SettingsStyle::label(
        tr("Missing files are normal for agents you have not configured yet. This panel checks "
           "metadata only; it does not read instruction contents."),
        TextStyle::caption, QFont::Normal, SettingsStyle::secondary(palette()), m_serverBlock,
        true));
    add(m_serverBlock);

    auto* const card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("readinessCard"));
    m_card = card;
    // Only this inner layout is emptied and refilled by showCard. The divider and the editor sit
    // beside it in the card, so the editor widget survives each rebuild of the report.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    card->content().addLayout(m_body);
    m_editorDivider = agentSetupDivider(card);
    card->content().addWidget(m_editorDivider);
    m_editor = new AgentInstructionDraftEditorView(card);
    card->content().addWidget(m_editor);
    connect(m_editor, &AgentInstructionDraftEditorView::draftTextEdited, this,
            [this](const QString& text) { setDraftText(text); });
    connect(m_editor, &AgentInstructionDraftEditorView::onConfirm, this,
            [this] { confirmClaudeDraft(); });
    connect(m_editor, &AgentInstructionDraftEditorView::onCopy, this,
            [this] { copyClaudeDraft(); });
    connect(m_editor, &AgentInstructionDraftEditorView::onSave, this,
            [this] { requestSaveClaudeDraft(); });
    connect(m_editor, &AgentInstructionDraftEditorView::onReset, this,
            [this] { requestResetClaudeDraftText(); });
    add(m_card);

    // Subscribers hear of a change before it is stored: each view looks once it is.
    savedServers.servers().subscribe(this, [this](const QList<Server>&) {
        queue(m_serversQueued, &AgentSetupTab::showServers);
    });
    instructionFiles.agentInstructionReadinessByServerId().subscribe(
        this, [this](const auto&) { queue(m_cardQueued, &AgentSetupTab::showCard); });
    // Fills the page from what the services hold already. The tab is not visible yet, so the
    // selection made here starts no load.
    showServers();
}

// Merges a burst of changes into one redraw: if three server changes arrive before the event loop
// runs again, the first queues showServers and the other two find the flag set and return.
void AgentSetupTab::queue(bool& pending, void (AgentSetupTab::*view)()) {
    if (std::exchange(pending, true))
        return;
    // With the tab as context, Qt drops the queued call if the tab is destroyed first, so the
    // reference to the member flag is not used after its end.
    QMetaObject::invokeMethod(
        this,
        [this, &pending, view] {
            // Cleared before the view runs, so a change raised while it draws queues another pass
            // instead of being lost.
            pending = false;
            (this->*view)();
        },
        Qt::QueuedConnection);
}

// Showing the tab again doesn't reload a server whose state has left idle, so coming back keeps
// the report and the draft.
void AgentSetupTab::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    ensureSelection();
    refreshIfNeeded();
}

// No selection reads as idle, which lets callers look at the state's kind without a separate test
// for a missing server.
AgentInstructionReadinessLoadState AgentSetupTab::selectedState() const {
    if (!m_selectedServerId)
        return AgentInstructionReadinessLoadState::idle();
    return m_instructionFiles.agentInstructionReadinessState(*m_selectedServerId);
}

QString AgentSetupTab::selectedServerName() const {
    if (m_selectedServerId)
        if (const Server* server = m_savedServers.savedServer(*m_selectedServerId))
            return server->displayName;
    return tr("Selected server");
}

// Keeps the selection while its server still exists, else takes the default server, else the
// first, else none. With A and C left after the selected B was removed, C is chosen if it is the
// default, otherwise A.
void AgentSetupTab::ensureSelection() {
    const QList<Server>& servers = m_savedServers.servers().get();
    const auto has = [&](auto predicate) {
        return std::find_if(servers.cbegin(), servers.cend(), predicate);
    };
    if (m_selectedServerId &&
        has([this](const Server& s) { return s.id == *m_selectedServerId; }) != servers.cend())
        return;
    const auto chosen = has([](const Server& s) { return s.isDefault; });
    if (chosen != servers.cend())
        select(chosen->id);
    else
        select(servers.isEmpty() ? std::nullopt : std::optional<QUuid>(servers.front().id));
}

// Choosing the current server again does nothing, so it costs neither the draft nor the copy
// notice. For a real change the id is stored first, because resetClaudeDraft redraws the editor
// from the state of the selected server.
void AgentSetupTab::select(std::optional<QUuid> id) {
    if (id == m_selectedServerId)
        return;
    m_selectedServerId = id;
    m_copyNotice.reset();
    resetClaudeDraft();
    // A tab never shown connects to nothing; showing it loads the selection.
    if (isVisible())
        refreshIfNeeded();
    showControls();
    showCard();
}

// Loads from idle alone. A failed check is not retried here and waits for the Refresh button,
// which calls refresh directly.
void AgentSetupTab::refreshIfNeeded() {
    if (m_selectedServerId && selectedState().kind() == LoadKind::idle)
        refresh();
}

// Reloads whatever the present state is. The draft goes back to the starter text and the editor
// closes, even if the text had been edited.
void AgentSetupTab::refresh() {
    if (!m_selectedServerId)
        return;
    m_copyNotice.reset();
    resetClaudeDraft();
    // The task starts at once, while the service is known to be there; it goes on by itself.
    TaskHandle::start([files = &m_instructionFilesAsking,
                       id = *m_selectedServerId](CancellationToken) -> QCoro::Task<void> {
        // The task holds the service pointer and a copy of the id, not the tab. Its outcome
        // reaches the page through the readiness subscription made in the constructor.
        co_await files->refreshAgentInstructionReadiness(id);
    });
    // Draws the state as it stands right after the task's start and removes the old copy notice;
    // later changes come through the queued redraw.
    showCard();
}

// Also closes the editor, unlike requestResetClaudeDraftText, which puts back the starter text but
// leaves the editor open.
void AgentSetupTab::resetClaudeDraft() {
    m_isClaudeDraftOpen = false;
    m_claudeDraftText = AgentInstructionDraft::starterText;
    m_claudeDraftValidation.reset();
    m_claudeDraftReadyNotice.reset();
    m_isClaudeDraftSaveInProgress = false;
    showEditor();
}

// Takes the rows the pressed button was built with, so the copied report matches the one on
// screen. The notice lives until the selection changes, a refresh starts or the draft is opened.
void AgentSetupTab::copyReport(const QList<AgentInstructionReadinessRow>& rows) {
    QGuiApplication::clipboard()->setText(
        AgentInstructionReadinessReport::plainTextReport(rows, selectedServerName()));
    m_copyNotice = tr("Copied");
    showCard();
}

// Gives a row only from a loaded report. This makes it the common gate: showEditor hides the
// editor without it, and validDraftRow refuses to confirm, copy or save.
std::optional<AgentInstructionReadinessRow> AgentSetupTab::claudeRow() const {
    const AgentInstructionReadinessLoadState state = selectedState();
    if (state.kind() != LoadKind::loaded)
        return std::nullopt;
    for (const AgentInstructionReadinessRow& row : state.rows())
        if (row.provider == AgentInstructionProvider::claude)
            return row;
    return std::nullopt;
}

// Checks the report before the text, so with both at fault the user sees the guard message. Either
// failure also clears an earlier ready notice. The present callers use the result just as a yes or
// no.
std::optional<AgentInstructionReadinessRow> AgentSetupTab::validDraftRow(const QString& guard) {
    std::optional<AgentInstructionReadinessRow> row = claudeRow();
    if (!row) {
        setMessages(guard, std::nullopt);
        return std::nullopt;
    }
    if (const std::optional<QString> problem =
            AgentInstructionDraft::validationMessage(m_claudeDraftText)) {
        setMessages(problem, std::nullopt);
        return std::nullopt;
    }
    return row;
}

// Marks the draft ready on screen only: nothing is sent or stored, and the next edit removes the
// notice.
void AgentSetupTab::confirmClaudeDraft() {
    if (validDraftRow(tr("Load Agent setup before marking a draft ready.")))
        setMessages(std::nullopt, tr("Draft ready. No remote file was changed."));
}

void AgentSetupTab::copyClaudeDraft() {
    if (!validDraftRow(tr("Load Agent setup before copying a draft.")))
        return;
    // The clipboard gets the text without leading and trailing whitespace, so "\n# Rules\n" is
    // copied as "# Rules". The draft in the editor keeps its whitespace.
    QGuiApplication::clipboard()->setText(m_claudeDraftText.trimmed());
    setMessages(std::nullopt, tr("Draft copied. No remote file was changed."));
}

void AgentSetupTab::requestSaveClaudeDraft() {
    if (!validDraftRow(tr("Load Agent setup before saving a draft.")))
        return;
    // Clears old messages before the question opens, so a notice from an earlier action does not
    // stand behind it. Declining leaves the draft as it was.
    setMessages(std::nullopt, std::nullopt);
    if (agentSetupConfirms(
            this, tr("Save this draft to Claude Code?"),
            tr("Pelicarte will replace %1 on %2. It still will not read the "
               "existing file contents.")
                .arg(AgentInstructionProviders::instructionPath(AgentInstructionProvider::claude),
                     selectedServerName()),
            tr("Save draft to server"), QMessageBox::AcceptRole))
        saveClaudeDraft();
}

// The question is asked only when the draft helper says the text needs it; otherwise the && stops
// early and the reset happens without a dialog.
void AgentSetupTab::requestResetClaudeDraftText() {
    if (AgentInstructionDraft::requiresResetConfirmation(m_claudeDraftText) &&
        !agentSetupConfirms(this, tr("Reset this Claude Code draft?"),
                            tr("This replaces your local draft with the starter text. It will not "
                               "change any file on the server."),
                            tr("Reset draft"), QMessageBox::DestructiveRole))
        return;
    m_claudeDraftText = AgentInstructionDraft::starterText;
    setMessages(std::nullopt, std::nullopt);
}

// Starts the save without asking; the question and the draft check belong to
// requestSaveClaudeDraft. It needs a selected server, because the id is read from the optional
// below.
void AgentSetupTab::saveClaudeDraft() {
    if (!m_selectedServerId) {
        setMessages(tr("Choose a server before saving a draft."), std::nullopt);
        return;
    }
    // Set before the redraws that follow: setMessages passes it to the editor as isSaving, and
    // showControls locks the picker and Refresh, so the user can't switch server or reload during
    // the save.
    m_isClaudeDraftSaveInProgress = true;
    setMessages(std::nullopt, std::nullopt);
    showControls();
    // The id and text are copied into the task, so later edits don't change what is being saved.
    // The QPointer turns null if the tab is destroyed during the wait.
    TaskHandle::start([tab = QPointer<AgentSetupTab>(this), files = &m_instructionFilesAsking,
                       id = *m_selectedServerId,
                       text = m_claudeDraftText](CancellationToken) -> QCoro::Task<void> {
        const AgentInstructionDraftSaveResult result =
            co_await files->saveAgentInstructionDraft(id, text);
        // The save may finish after the tab has gone; its result then has nowhere to be shown.
        if (!tab)
            co_return;
        // Cleared before the result is handled, so the redraws below present the editor as no
        // longer saving, whatever the outcome.
        tab->m_isClaudeDraftSaveInProgress = false;
        tab->showControls();
        using Kind = AgentInstructionDraftSaveResult::Kind;
        switch (result.kind()) {
        case Kind::saved:
            tab->setMessages(std::nullopt, result.message());
            break;
        case Kind::invalid:
        case Kind::failed:
            tab->setMessages(result.message(), std::nullopt);
            break;
        case Kind::cancelled:
            // Cancelling shows no message, but the editor must still be redrawn to leave its
            // saving state; in the other cases setMessages does that.
            tab->showEditor();
            break;
        }
    });
}

// An edit drops both messages, since they spoke of the earlier text. The redraw also hands the
// editor back the text it has just reported, with a new preview.
void AgentSetupTab::setDraftText(const QString& text) {
    m_claudeDraftText = text;
    setMessages(std::nullopt, std::nullopt);
}

// Replaces both messages at once, so a missing argument clears the old one. Callers here pass at
// most one of the two, which keeps a warning and a notice from showing together.
void AgentSetupTab::setMessages(std::optional<QString> validation, std::optional<QString> notice) {
    m_claudeDraftValidation = std::move(validation);
    m_claudeDraftReadyNotice = std::move(notice);
    showEditor();
}

void AgentSetupTab::showServers() {
    const QList<Server>& servers = m_savedServers.servers().get();
    m_noServers->setVisible(servers.isEmpty());
    m_serverBlock->setVisible(!servers.isEmpty());
    m_card->setVisible(!servers.isEmpty());
    {
        // Clearing and refilling move the picker's current index; the blocker keeps those passing
        // values from being signalled.
        const QSignalBlocker quiet(m_picker);
        m_picker->clear();
        for (const Server& server : servers)
            m_picker->addItem(server.displayName, server.id);
    }
    // Runs after the refill, because showControls finds the selection among the new items. The two
    // calls below are needed even when the selection stays, as select then returns early and the
    // cleared picker has lost its index.
    ensureSelection();
    showControls();
    showCard();
}

// Finds the selected server by the id stored with each picker item, so servers that share a
// display name stay distinct. An id that is not in the list gives index -1, which leaves the
// picker with no current item.
void AgentSetupTab::showControls() {
    const bool loading = selectedState().kind() == LoadKind::loading;
    if (m_selectedServerId)
        m_picker->setCurrentIndex(m_picker->findData(*m_selectedServerId));
    m_picker->setEnabled(!m_isClaudeDraftSaveInProgress);
    m_refresh->setEnabled(!loading && !m_isClaudeDraftSaveInProgress && m_selectedServerId);
    m_spinner->setVisible(loading);
}

// Replaces the card body with a new widget for the selected state, then brings the controls and
// the editor in line with that same state.
void AgentSetupTab::showCard() {
    while (QLayoutItem* item = m_body->takeAt(0)) {
        // The press that led here may still be running in one of these widgets.
        if (QWidget* const old = item->widget()) {
            // Deferred deletion leaves the old widget alive until control returns to the event
            // loop, so it is hidden now to keep it from being seen along with its replacement.
            old->hide();
            old->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting it does not delete the widget it
        // held.
        delete item;
    }
    QWidget* const body = readinessCardBody(selectedState());
    m_body->addWidget(body);
    // Shown now, not a turn later, when the card is already on screen.
    body->setVisible(true);
    showControls();
    showEditor();
}

// Makes one new widget for the given state, owned by the card. Only the loaded state has rows, so
// it leaves the switch and goes on to the report.
QWidget* AgentSetupTab::readinessCardBody(const AgentInstructionReadinessLoadState& state) {
    const QColor secondary = SettingsStyle::secondary(palette());
    switch (state.kind()) {
    case LoadKind::idle:
        return SettingsStyle::label(tr("Choose a server and click Refresh."), TextStyle::caption,
                                    QFont::Normal, secondary, m_card, true);
    case LoadKind::loading: {
        auto* const row = new QWidget(m_card);
        auto* const layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(agentSetupSpinner(row));
        layout->addWidget(SettingsStyle::label(tr("Checking agent setup..."), TextStyle::caption,
                                               QFont::Normal, secondary, row));
        layout->addStretch(1);
        return row;
    }
    case LoadKind::failed:
        return new CardRow(tr("Setup state unknown"), state.message(),
                           QStringLiteral("exclamationmark.triangle.fill"), SettingsStyle::orange(),
                           nullptr, m_card);
    case LoadKind::loaded:
        break;
    }
    return reportBlock(state.rows());
}

QWidget* AgentSetupTab::reportBlock(const QList<AgentInstructionReadinessRow>& rows) {
    auto* const block = new QWidget(m_card);
    block->setObjectName(QStringLiteral("readinessReport"));
    auto* const column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    auto* const header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(SettingsStyle::label(tr("Readiness report"), TextStyle::callout,
                                           QFont::DemiBold, palette().color(QPalette::WindowText),
                                           block));
    header->addStretch(1);
    if (m_copyNotice) {
        QLabel* const notice =
            SettingsStyle::label(*m_copyNotice, TextStyle::caption, QFont::Medium,
                                 SettingsStyle::secondary(palette()), block);
        notice->setObjectName(QStringLiteral("copyNotice"));
        header->addWidget(notice);
    }
    auto* const copy = new QPushButton(
        IconCatalogue::icon(QStringLiteral("doc.on.doc"), palette().color(QPalette::ButtonText)),
        tr("Copy report"), block);
    copy->setObjectName(QStringLiteral("copyReportButton"));
    // The lambda keeps its own copy of the rows, since the reference parameter can't be relied on
    // after this method returns.
    connect(copy, &QPushButton::clicked, this, [this, rows] { copyReport(rows); });
    header->addWidget(copy);
    column->addLayout(header);
    column->addWidget(agentSetupDivider(block));
    for (qsizetype index = 0; index < rows.size(); ++index) {
        column->addWidget(new AgentInstructionReadinessRowView(
            rows[index],
            [this] {
                // Opens the editor on the draft text already held, so pressing the button again
                // does not undo edits. The rebuild that follows takes the cleared copy notice off
                // the header.
                m_copyNotice.reset();
                m_isClaudeDraftOpen = true;
                setMessages(std::nullopt, std::nullopt);
                showCard();
            },
            block));
        // Dividers go between rows and not after the last: three rows get two, after index 0 and
        // index 1.
        if (index + 1 < rows.size())
            column->addWidget(agentSetupDivider(block));
    }
    return block;
}

// Needs both the open flag and a loaded Claude Code row. If the state leaves loaded while the flag
// stays set, the editor hides with its text kept in the tab and returns with the next loaded
// report.
void AgentSetupTab::showEditor() {
    const std::optional<AgentInstructionReadinessRow> row = claudeRow();
    const bool shown = m_isClaudeDraftOpen && row.has_value();
    m_editorDivider->setVisible(shown);
    m_editor->setVisible(shown);
    if (!shown)
        return;
    // The preview is worked out anew on each call from the current text and the row's file state,
    // so it follows every edit that comes through setDraftText.
    m_editor->present({.draftText = m_claudeDraftText,
                       .validationMessage = m_claudeDraftValidation,
                       .readyNotice = m_claudeDraftReadyNotice,
                       .preview = AgentInstructionDraft::preview(m_claudeDraftText, row->state),
                       .isSaving = m_isClaudeDraftSaveInProgress});
}

} // namespace pelicarte
