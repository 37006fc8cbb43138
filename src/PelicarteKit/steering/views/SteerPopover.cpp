/*
 * Edits one session's steering settings in a popup, working on local copies of the mode, prompt id
 * and extra text. A user's edit changes the local copy and then goes through pushChanges to
 * SteeringAsking as a whole config. The way back runs through the subscriptions made in
 * followModel: a stored config that differs from the locals leads to hydrateLocalsFromModel, which
 * refills them and writes the widgets through showLocals. Both directions share m_hydrating, which
 * mutes the picker and editor handlers while code writes to those widgets. The constructor builds
 * the widgets first, then subscribes, then loads.
 */
#include "PelicarteKit/steering/views/SteerPopover.h"

#include "PelicarteKit/account/SignInOpening.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/steering/views/ManageSteeringPromptsSheet.h"
#include "PelicarteKit/steering/views/SteeringPane.h"
#include "PelicarteKit/steering/views/SteeringViewStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Passing the owner to the layout's constructor installs it there, so widgets added later become
// children of the owner and are deleted with it. Margins are zero because these sections nest; the
// popover's outer column sets its own afterwards.
QVBoxLayout* popoverColumn(QWidget* owner, int spacing) {
    auto* const column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* popoverRow(QWidget* owner, int spacing) {
    auto* const row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    QLabel* const label = SteeringViewStyle::text(text, SteeringViewStyle::caption, parent);
    SteeringViewStyle::setColour(*label, SteeringViewStyle::secondary(*parent));
    return label;
}

} // namespace

SteerPopover::SteerPopover(const SteeringReading& steering, SteeringAsking& asking,
                           SignInOpening& signIn, Session session, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_steering(steering), m_asking(asking),
      m_session(std::move(session)), m_signInOpening(signIn) {
    setObjectName(QStringLiteral("steerPopover"));
    setAccessibleName(tr("Steer this session"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(360);
    auto* const column = popoverColumn(this, 12);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(buildTitle());
    column->addWidget(buildSignIn());
    column->addWidget(buildMode());
    column->addWidget(buildPrompt());
    column->addWidget(buildExtras());
    m_warning = SteeringViewStyle::text(
        tr("This prompt only suggests \u2014 it won't auto-submit. Pick (or create) a prompt "
           "where auto-submit is allowed if you want hands-off steering."),
        SteeringViewStyle::caption, this);
    m_warning->setObjectName(QStringLiteral("autoSteerWarning"));
    m_warning->setWordWrap(true);
    SteeringViewStyle::setColour(*m_warning, SteeringViewStyle::secondary(*this));
    column->addWidget(m_warning);
    m_error = SteeringViewStyle::text({}, SteeringViewStyle::caption, this);
    m_error->setObjectName(QStringLiteral("steeringError"));
    m_error->setWordWrap(true);
    SteeringViewStyle::setColour(*m_error, SteeringViewStyle::red());
    column->addWidget(m_error);
    column->addWidget(buildButtons());
    // The subscriptions write to the spinner, sign-in row, error line, picker and warning, so
    // these must exist by now. Loading comes after them because showLocals can select a prompt
    // only if the picker already holds it.
    followModel();
    hydrateLocalsFromModel();
    // The pane may outlive the model: the popover closes with it rather than ask gone services.
    connect(&m_steering.hasSteeringAPIKey(), &QObject::destroyed, this, &QWidget::close);
}

// The anchor doubles as the Qt parent, so the popover is deleted with it if it has not closed
// before. The session is filled in as server, session name, socket, whereas storageKey takes the
// socket before the session name.
QWidget* SteerPopover::makeForPane(const SteeringPane& pane, QWidget* anchor) {
    const SessionStateKey key = pane.stateKey();
    auto* const popover =
        new SteerPopover(pane.steering(), pane.steeringAsking(), pane.signInOpening(),
                         {key.serverId, key.sessionName, key.socketName}, anchor);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    if (anchor)
        popover->showUnder(*anchor);
    else
        popover->show();
    return popover;
}

void SteerPopover::showUnder(QWidget& anchor) {
    // Kept for the return from the prompt library. As a QPointer it turns null if the anchor is
    // deleted, and openLibrary checks for that.
    m_anchor = &anchor;
    adjustSize();
    // Widens the popover to at least 400: a natural width of 372 becomes 400, while 450 stays as
    // it is.
    resize(std::max(width(), idealWidth), height());
    // The point (0, height) in the anchor's own coordinates is its lower left corner, so the
    // popover's top edge meets the anchor's bottom edge.
    move(anchor.mapToGlobal(QPoint(0, anchor.height())));
    show();
}

// ---- Building ----

QWidget* SteerPopover::buildTitle() {
    auto* const title = new QWidget(this);
    auto* const row = popoverRow(title, 8);
    row->addWidget(SteeringViewStyle::symbol(QStringLiteral("scope"),
                                             SteeringViewStyle::accent(*this),
                                             SteeringViewStyle::headline, title));
    row->addWidget(SteeringViewStyle::text(tr("Steer this session"), SteeringViewStyle::headline,
                                           title, QFont::DemiBold));
    row->addStretch(1);
    m_spinner = SteeringViewStyle::spinner(tr("Steering in progress"), title);
    row->addWidget(m_spinner);
    return title;
}

QWidget* SteerPopover::buildSignIn() {
    m_signInRow = new QWidget(this);
    m_signInRow->setObjectName(QStringLiteral("steeringSignInRow"));
    auto* const row = popoverRow(m_signInRow, 8);
    row->addWidget(SteeringViewStyle::symbol(QStringLiteral("person.badge.shield.checkmark"),
                                             SteeringViewStyle::orange(),
                                             SteeringViewStyle::caption, m_signInRow));
    QLabel* const text = SteeringViewStyle::text(tr("Sign in to Norvanta to enable steering."),
                                                 SteeringViewStyle::caption, m_signInRow);
    text->setWordWrap(true);
    SteeringViewStyle::setColour(*text, SteeringViewStyle::orange());
    row->addWidget(text, 1);
    m_signIn = new QPushButton(tr("Sign in"), m_signInRow);
    m_signIn->setObjectName(QStringLiteral("steeringSignIn"));
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_signInOpening.openSignIn(); });
    row->addWidget(m_signIn);
    return m_signInRow;
}

QWidget* SteerPopover::buildMode() {
    auto* const mode = new QWidget(this);
    mode->setObjectName(QStringLiteral("steeringMode"));
    mode->setAccessibleName(tr("Mode"));
    auto* const row = popoverRow(mode, 0);
    row->addWidget(sectionLabel(tr("Mode"), mode));
    row->addSpacing(8);
    // Exclusive by hand: buttons of an exclusive group make one Tab stop, reached by arrows.
    for (const SteeringMode each : allSteeringModes) {
        auto* const button = new QPushButton(displayNameOf(each), mode);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("mode-") + textOf(each));
        // A click toggles a checkable button before clicked is emitted, so pressing the mode
        // already in force unchecks it, and showLocals checks it again. setChecked does not emit
        // clicked, so this causes no second save.
        connect(button, &QPushButton::clicked, this, [this, each] {
            m_localMode = each;
            showLocals();
            pushChanges();
        });
        // The enum value serves as the index here, in showLocals and in modeButton, so each mode's
        // value must stay below allSteeringModes.size().
        m_modeButtons[size_t(each)] = button;
        row->addWidget(button, 1);
    }
    return mode;
}

QWidget* SteerPopover::buildPrompt() {
    auto* const section = new QWidget(this);
    auto* const column = popoverColumn(section, 4);
    column->addWidget(sectionLabel(tr("Steering prompt"), section));
    auto* const row = new QHBoxLayout;
    row->setSpacing(8);
    m_picker = new QComboBox(section);
    m_picker->setObjectName(QStringLiteral("steeringPromptPicker"));
    m_picker->setAccessibleName(tr("Steering prompt"));
    // Filling the picker and selecting in it from code emit this signal just as a user's choice
    // does; m_hydrating tells the two apart. Index -1 means that nothing is selected and must not
    // replace the local prompt id.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_hydrating || index < 0)
            return;
        m_localPromptId = m_picker->itemData(index).toUuid();
        renderWarning();
        pushChanges();
    });
    row->addWidget(m_picker, 1);
    m_manage = new QPushButton(tr("Manage\u2026"), section);
    m_manage->setObjectName(QStringLiteral("manageSteeringPrompts"));
    m_manage->setFlat(true);
    connect(m_manage, &QPushButton::clicked, this, &SteerPopover::openLibrary);
    row->addWidget(m_manage);
    column->addLayout(row);
    return section;
}

QWidget* SteerPopover::buildExtras() {
    auto* const section = new QWidget(this);
    auto* const column = popoverColumn(section, 4);
    column->addWidget(sectionLabel(tr("Extra instructions for this session"), section));
    m_extras = new QPlainTextEdit(section);
    m_extras->setObjectName(QStringLiteral("steeringExtras"));
    m_extras->setAccessibleName(tr("Extra instructions for this session"));
    // Return adds a line; Tab moves on, so the keyboard reaches Done.
    m_extras->setTabChangesFocus(true);
    m_extras->setMinimumHeight(60);
    m_extras->setMaximumHeight(120);
    m_extras->setStyleSheet(
        QStringLiteral("QPlainTextEdit#steeringExtras { border: 1px solid rgba(142, 142, 147, 77); "
                       "border-radius: 6px; }"));
    // Runs for each edit, so every typed character sends the whole config. setPlainText emits
    // textChanged too, which is why showLocals raises m_hydrating before it writes the text.
    connect(m_extras, &QPlainTextEdit::textChanged, this, [this] {
        if (m_hydrating)
            return;
        m_localExtras = m_extras->toPlainText();
        pushChanges();
    });
    column->addWidget(m_extras);
    return section;
}

QWidget* SteerPopover::buildButtons() {
    auto* const buttons = new QWidget(this);
    auto* const row = popoverRow(buttons, 8);
    row->addStretch(1);
    m_done = new QPushButton(tr("Done"), buttons);
    m_done->setObjectName(QStringLiteral("steeringDone"));
    // Outside a QDialog, Qt does not pass Return on to the default button, so keyPressEvent
    // presses Done itself.
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(m_done);
    return buttons;
}

// The spinner, sign-in row and error line follow the model; the fields reload when the
// session's stored settings change to something else than this popover last saved.
void SteerPopover::followModel() {
    m_steering.steeringInFlight().subscribe(this, [this](const QSet<QString>& keys) {
        m_spinner->setVisible(keys.contains(steeringKey()));
    });
    m_steering.hasSteeringAPIKey().subscribe(
        this, [this](bool hasKey) { m_signInRow->setVisible(!hasKey); });
    // No entry for this session means no error: the line is then hidden and emptied, so an earlier
    // message does not linger.
    m_steering.steeringErrors().subscribe(this, [this](const QHash<QString, QString>& errors) {
        const auto found = errors.constFind(steeringKey());
        m_error->setVisible(found != errors.cend());
        m_error->setText(found == errors.cend() ? QString() : *found);
    });
    m_steering.steeringPrompts().subscribe(this, [this](const QList<SteeringPrompt>& prompts) {
        fillPicker(prompts);
        renderWarning();
    });
    m_steering.steeringConfigs().subscribe(
        this, [this](const QHash<QString, PerSessionSteeringConfig>& configs) {
            const auto stored = configs.constFind(steeringKey());
            if (stored == configs.cend() || m_hydrating)
                return;
            // When the model announces what this popover has just sent, the fields are equal and
            // nothing reloads, so typing is not disturbed. The context is left out of the
            // comparison because pushChanges reads it afresh. If the session has no stored entry,
            // the locals stay as they are.
            const bool same = stored->mode == m_localMode && stored->promptId == m_localPromptId &&
                              stored->extraInstructions == m_localExtras;
            if (!same)
                // Read once the model has stored the value it is announcing.
                QMetaObject::invokeMethod(this, &SteerPopover::hydrateLocalsFromModel,
                                          Qt::QueuedConnection);
        });
}

// Rebuilds the list under the guard: adding the first item to an empty combo box selects it, which
// would otherwise be saved as the user's choice. The previous flag is put back at the end rather
// than set to false, so a caller that is already loading stays guarded.
void SteerPopover::fillPicker(const QList<SteeringPrompt>& prompts) {
    const bool wasHydrating = std::exchange(m_hydrating, true);
    m_picker->clear();
    for (const SteeringPrompt& prompt : prompts)
        m_picker->addItem(prompt.label, prompt.id);
    // findData gives -1 for an id that is not in the list. The picker then shows no selection,
    // while m_localPromptId keeps the id.
    m_picker->setCurrentIndex(m_localPromptId ? m_picker->findData(*m_localPromptId) : -1);
    m_hydrating = wasHydrating;
}

// ---- Loading and saving ----

QString SteerPopover::steeringKey() const {
    // The in-flight set, the errors and the configs are all looked up by this key.
    return PerSessionSteeringConfig::storageKey(m_session.serverId, m_session.socketName,
                                                m_session.sessionName);
}

// For a session without a stored config, this makes one with steering off, the first prompt if the
// library has any, and no extra text or context. It is only returned: nothing is stored until an
// edit calls pushChanges.
PerSessionSteeringConfig SteerPopover::storedOrDefault() const {
    const auto& configs = m_steering.steeringConfigs().get();
    if (const auto stored = configs.constFind(steeringKey()); stored != configs.cend())
        return *stored;
    const QList<SteeringPrompt>& prompts = m_steering.steeringPrompts().get();
    return {m_session.serverId,
            m_session.socketName,
            m_session.sessionName,
            SteeringMode::off,
            prompts.isEmpty() ? std::nullopt : std::optional(prompts.first().id),
            {},
            {}};
}

void SteerPopover::hydrateLocalsFromModel() {
    const PerSessionSteeringConfig config = storedOrDefault();
    const QList<SteeringPrompt>& prompts = m_steering.steeringPrompts().get();
    m_localMode = config.mode;
    m_localPromptId = config.promptId;
    // A stored config can lack a prompt, for example when it was saved while the library was
    // empty. The first prompt then stands in locally and is sent along with the next edit.
    if (!m_localPromptId && !prompts.isEmpty())
        m_localPromptId = prompts.first().id;
    m_localExtras = config.extraInstructions;
    showLocals();
}

void SteerPopover::showLocals() {
    const bool wasHydrating = std::exchange(m_hydrating, true);
    for (const SteeringMode each : allSteeringModes)
        m_modeButtons[size_t(each)]->setChecked(each == m_localMode);
    m_picker->setCurrentIndex(m_localPromptId ? m_picker->findData(*m_localPromptId) : -1);
    // setPlainText moves the cursor to the start and drops the undo history, so it is skipped when
    // the text already matches, as it does after a click on a mode button.
    if (m_extras->toPlainText() != m_localExtras)
        m_extras->setPlainText(m_localExtras);
    m_hydrating = wasHydrating;
    renderWarning();
}

// The model is sent a complete config, so the context, which has no field here, must be looked up
// and passed back; otherwise the update would carry an empty one. Looking it up at each save picks
// up a context that changed after the popover opened.
void SteerPopover::pushChanges() {
    const auto& configs = m_steering.steeringConfigs().get();
    const auto stored = configs.constFind(steeringKey());
    const QString context = stored == configs.cend() ? QString() : stored->context;
    m_asking.updateSteeringConfig({m_session.serverId, m_session.socketName, m_session.sessionName,
                                   m_localMode, m_localPromptId, m_localExtras, context});
}

// Gives nullopt both when no prompt is chosen and when the chosen id is not in the library.
// renderWarning treats the two alike and shows nothing.
std::optional<SteeringPrompt> SteerPopover::selectedPrompt() const {
    if (!m_localPromptId)
        return std::nullopt;
    for (const SteeringPrompt& prompt : m_steering.steeringPrompts().get())
        if (prompt.id == *m_localPromptId)
            return prompt;
    return std::nullopt;
}

// The result depends on the mode, the chosen prompt and the library, so whatever changes one of
// them must call this again. For example, autoSteer with a prompt whose allowsAutoSubmit is false
// shows the warning, and leaving autoSteer hides it.
void SteerPopover::renderWarning() {
    const std::optional<SteeringPrompt> prompt = selectedPrompt();
    m_warning->setVisible(prompt && m_localMode == SteeringMode::autoSteer &&
                          !prompt->allowsAutoSubmit);
}

QPushButton& SteerPopover::modeButton(SteeringMode mode) const {
    return *m_modeButtons[size_t(mode)];
}

// ---- The library ----

ManageSteeringPromptsSheet* SteerPopover::librarySheet() const {
    // Null until the library is first opened, and null again once the sheet has deleted itself,
    // since m_library is a QPointer.
    return m_library;
}

// A popup gives way to a window-modal sheet: it steps aside and comes back, reloaded, when the
// sheet closes, since the library may have switched this session off meanwhile.
void SteerPopover::openLibrary() {
    // The sheet belongs to the anchor's window, not to the popover, which is hidden while the
    // sheet is open.
    QWidget* const host = m_anchor ? m_anchor->window() : parentWidget();
    // This must hide, not close: under WA_DeleteOnClose, closing would delete the popover and
    // there would be nothing to bring back.
    hide();
    m_library = new ManageSteeringPromptsSheet(m_steering, m_asking, host);
    m_library->setAttribute(Qt::WA_DeleteOnClose);
    // With this as the context object, the connection goes away if the popover is deleted while
    // the sheet is open. Showing again runs showEvent, which does the reloading.
    connect(m_library, &QDialog::finished, this, [this] {
        if (m_anchor)
            showUnder(*m_anchor);
        else
            show();
    });
    m_library->open();
}

// ---- Events ----

void SteerPopover::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    hydrateLocalsFromModel();
}

// Gets the keys that the focused child leaves alone. The extras editor takes Return for a new
// line, so Return closes the popover only from elsewhere. Other keys go to the base class, where
// Escape closes a popup.
void SteerPopover::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        m_done->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace pelicarte
