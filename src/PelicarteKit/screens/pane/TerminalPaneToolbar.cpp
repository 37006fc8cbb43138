/*
 * Builds the pane's row of tool buttons and keeps their looks in step with the session. The
 * constructor makes the buttons in display order, wires them to the pane or to a service,
 * subscribes to the values the looks depend on and refreshes once. A change does not touch a
 * button directly: scheduleRefresh folds a burst of changes into one queued refresh, which works
 * out each Look from current state and applies it. Clicking the favourite button, for instance,
 * only asks for the change, and the new star comes back through the subscription.
 */
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"

#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/focus/FocusRunAsking.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/SessionSwitcherMenu.h"
#include "PelicarteKit/screens/pane/TerminalPaneOverflowMenu.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/ui/IconTooltip.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/PaneToolbarContribution.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include "PelicarteCore/model/AppShortcut.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/presentation/IconLabels.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace pelicarte {

namespace {

// Fixed colours, the same under every palette: yellow marks a starred session and suggesting
// steering, orange paused dictation. The other tints are taken from the palette.
const QColor toolbarYellow(0xFF, 0xCC, 0x00);
const QColor toolbarOrange(0xFF, 0x95, 0x00);

} // namespace

TerminalPaneToolbar::TerminalPaneToolbar(TerminalPaneView& pane, QWidget* parent)
    : QWidget(parent), m_pane(pane) {
    setObjectName(QStringLiteral("terminalToolbar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 4, 8, 4);
    m_row->setSpacing(2);

    // Each addButton call appends to the row, so the order of these calls is the order on screen.
    m_title = addButton(QStringLiteral("terminalTitleBarSessionSwitcher"));
    m_title->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // With an instant popup a click opens the menu at once, so there is no clicked handler to
    // connect.
    m_title->setPopupMode(QToolButton::InstantPopup);
    QFont headline = m_title->font();
    headline.setWeight(QFont::DemiBold);
    m_title->setFont(headline);
    // Needs m_title, which becomes the menu's parent and carries it.
    makeSwitcher();
    // The stretch takes the spare width: the title stays at the leading edge and the buttons added
    // after it move to the trailing one.
    m_row->addStretch(1);

    m_next = addButton(QStringLiteral("terminalTitleBarNextSession"));
    connect(m_next, &QToolButton::clicked, this, &TerminalPaneToolbar::goToNextSession);

    m_favorite = addButton(QStringLiteral("terminalTitleBarFavorite"));
    // Splits the button: its main part still emits clicked, which toggles the star, and only the
    // arrow opens the menu.
    m_favorite->setPopupMode(QToolButton::MenuButtonPopup);
    m_favoriteMenu = new QMenu(m_favorite);
    m_favoriteMenu->setAccessibleName(tr("Favorite"));
    // Refilled at each opening, so the items fit the session shown at that moment. Without a
    // toolbar contribution the menu stays empty.
    connect(m_favoriteMenu, &QMenu::aboutToShow, this, [this] {
        m_favoriteMenu->clear();
        if (const PaneToolbarContribution* items = m_pane.contributions().toolbarItems())
            items->fillFavoriteMenu(*m_favoriteMenu, m_pane);
    });
    m_favorite->setMenu(m_favoriteMenu);
    connect(m_favorite, &QToolButton::clicked, this, &TerminalPaneToolbar::clickFavorite);

    m_openInTerminal = addButton(QStringLiteral("terminalTitleBarOpenInTerminal"));
    connect(m_openInTerminal, &QToolButton::clicked, this,
            [this] { m_pane.openInExternalTerminal(); });

    m_steer = addButton({});
    connect(m_steer, &QToolButton::clicked, this, &TerminalPaneToolbar::openSteerPopover);

    m_dictate = addButton(QStringLiteral("terminalTitleBarDictate"));
    connect(m_dictate, &QToolButton::clicked, this, &TerminalPaneToolbar::clickDictate);
    // The pane opens its dictation popover under this button; without one it falls back to its own
    // top corner.
    pane.setDictationButton(m_dictate);

    m_prompts = addButton(QStringLiteral("terminalPromptsMenu"));
    m_prompts->setPopupMode(QToolButton::InstantPopup);
    m_promptsMenu = new QMenu(m_prompts);
    m_promptsMenu->setAccessibleName(tr("Prompts"));
    connect(m_promptsMenu, &QMenu::aboutToShow, this, &TerminalPaneToolbar::fillPromptsMenu);
    m_prompts->setMenu(m_promptsMenu);

    m_reading = addButton(QStringLiteral("terminalTitleBarReadingToggle"));
    connect(m_reading, &QToolButton::clicked, this, [this] { m_pane.toggleReadableView(); });

    m_overflow = addButton(QStringLiteral("terminalTitleBarOverflowMenu"));
    m_overflow->setPopupMode(QToolButton::InstantPopup);
    // The button is passed twice, as the anchor of the info popover and as the menu's parent.
    m_overflowMenu = new TerminalPaneOverflowMenu(pane, m_overflow, m_overflow);
    m_overflow->setMenu(m_overflowMenu);

    // Comes after all the buttons are made, because refresh dereferences each of them.
    watchChanges();
    refresh();
}

QToolButton* TerminalPaneToolbar::addButton(const QString& objectName) {
    auto* const button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    // Tab and a click both give the button the focus; a QToolButton left as it is takes it by Tab
    // only.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setIconSize(QSize(18, 18));
    m_row->addWidget(button);
    return button;
}

// The switcher gets its session when it is constructed, so a change of session means a new menu
// and not an update of the old one.
void TerminalPaneToolbar::makeSwitcher() {
    const TerminalPaneView::Session& s = m_pane.session();
    // The old menu's connections go with it. On the first call the pointer is null and delete does
    // nothing.
    delete m_switcher;
    m_switcher = new SessionSwitcherMenu(
        {s.serverId, s.sessionName, s.socketName}, m_pane.services().savedServers,
        m_pane.services().directory, m_pane.services().workspaces, m_pane.services().labels,
        m_pane.windowEvents(), m_title);
    connect(m_switcher, &SessionSwitcherMenu::serverSessionsAsked, this, [this](QUuid serverId) {
        if (const PaneToolbarContribution* items = m_pane.contributions().toolbarItems())
            items->openServerSessions(m_pane, serverId);
    });
    m_title->setMenu(m_switcher);
}

void TerminalPaneToolbar::showSession() {
    makeSwitcher();
    refresh();
}

void TerminalPaneToolbar::watchChanges() {
    const TerminalPaneServices& services = m_pane.services();
    // The value delivered is ignored: refresh reads everything again from its source once its turn
    // comes.
    const auto later = [this](const auto&) { scheduleRefresh(); };
    services.favorites.starredSessions().subscribe(this, later);
    services.directory.sessionsByServerId().subscribe(this, later);
    // Sampling reports which facets changed. Only state and tool activity matter to the looks, so
    // a sample that changed something else schedules nothing.
    services.sampling.sampleChanges().subscribe(
        this, [this](const StatusSamplingReading::SampleChanges::Changes& changes) {
            using Facet = StatusSamplingReading::SampleFacet;
            if (StatusSamplingReading::SampleChanges::anyIn(changes,
                                                            Facet::state | Facet::toolActivity))
                scheduleRefresh();
        });
    services.steering.steeringConfigs().subscribe(this, later);
    m_pane.dictation().isRecording().subscribe(this, later);
    m_pane.dictation().isPaused().subscribe(this, later);
    m_pane.sessionModel().liveTitle().subscribe(this, later);
    m_pane.hideWhileWorkingCollapsed().subscribe(this, later);
}

void TerminalPaneToolbar::scheduleRefresh() {
    // Subscribers hear a value before it is stored: look again once it is.
    if (m_refreshPending)
        return;
    // Set before the call is queued and cleared when refresh begins, so ten changes within one
    // turn of the event loop lead to one refresh.
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &TerminalPaneToolbar::refresh, Qt::QueuedConnection);
}

void TerminalPaneToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The tints are drawn into the icons, so a new palette shows only after the looks are applied
    // again.
    if (event->type() == QEvent::PaletteChange)
        scheduleRefresh();
}

QColor TerminalPaneToolbar::primary() const {
    return palette().color(QPalette::WindowText);
}

// The dimmed tint, for steering that is off and for a next button with nowhere to go.
QColor TerminalPaneToolbar::secondary() const {
    return palette().color(QPalette::PlaceholderText);
}

// Puts a look on a button. The symbol and tint last drawn are kept as dynamic properties of the
// button itself, so the function can be static and still tell whether the icon changed.
void TerminalPaneToolbar::apply(QToolButton& button, const Look& look) {
    button.setText(look.title);
    // A new icon repaints and relayouts the button even when it draws the same.
    if (button.property("symbolName").toString() != look.symbolName ||
        button.property("tint").value<QColor>() != look.tint) {
        // On a button's first pass both properties are unset and read as an empty string and an
        // invalid colour, so the icon is drawn then.
        button.setIcon(IconCatalogue::icon(look.symbolName, look.tint, 18));
        button.setProperty("symbolName", look.symbolName);
        button.setProperty("tint", look.tint);
    }
    iconTooltip(button, look.tooltip, false);
}

void TerminalPaneToolbar::refresh() {
    // Cleared first, so that a change raised while this runs queues another refresh and is not
    // lost.
    m_refreshPending = false;
    const bool tucked = m_pane.hideWhileWorkingCollapsed().get();
    // m_next has to stay out of this list, or a tucked window would be left with no button at all.
    for (QToolButton* button : {m_title, m_favorite, m_openInTerminal, m_steer, m_dictate,
                                m_prompts, m_reading, m_overflow})
        button->setVisible(!tucked);
    refreshAgentBadge();
    const QString label = m_pane.displayLabel();
    // The title button shows text only, so it bypasses Look and apply and gets its accessible name
    // and tooltip here.
    m_title->setText(label);
    m_title->setAccessibleName(label);
    m_title->setToolTip(tr("Switch to another session"));
    m_next->setEnabled(hasNextSession());
    apply(*m_next, nextSessionLook());
    apply(*m_favorite, favoriteLook());
    apply(*m_openInTerminal,
          {QString(IconLabels::openInTerminal), QStringLiteral("arrow.up.right.square"), primary(),
           QString(IconLabels::openInTerminal)});
    apply(*m_steer, steerLook());
    apply(*m_dictate, dictateLook());
    apply(*m_prompts, {tr("Prompts"), QStringLiteral("text.badge.plus"), primary(),
                       tr("Send a saved prompt to this terminal")});
    apply(*m_reading, readingLook());
    apply(*m_overflow,
          {tr("More actions"), QStringLiteral("ellipsis.circle"), primary(), tr("More actions")});
}

// Brings the badge in line in two steps: an existing one is dropped when it is unwanted or of
// another kind, then one is made if it is wanted and missing. When the agent changes from one
// badged kind to another, the old badge is deleted, the pointer is null again and the second step
// makes the new one.
void TerminalPaneToolbar::refreshAgentBadge() {
    const TerminalPaneView::Session& session = m_pane.session();
    const AgentKind kind =
        m_pane.services()
            .labels.agentProfile(session.serverId, session.sessionName, session.socketName)
            .kind;
    const bool wanted = isNonDefaultAssistant(kind) && !m_pane.hideWhileWorkingCollapsed().get();
    if (m_agentBadge && (!wanted || m_badgeKind != kind)) {
        delete m_agentBadge;
        m_agentBadge = nullptr;
        m_badgeKind.reset();
    }
    const PaneToolbarContribution* const items = m_pane.contributions().toolbarItems();
    if (!wanted || m_agentBadge || !items)
        return;
    m_agentBadge = items->makeAgentBadge(kind, this);
    // Remembered beside the widget, since this is what the next pass compares to decide whether
    // the badge can stay.
    m_badgeKind = kind;
    // Index 0 puts the badge ahead of the title, which was added to the row first.
    m_row->insertWidget(0, m_agentBadge);
}

QList<QWidget*> TerminalPaneToolbar::shownItems() const {
    QList<QWidget*> shown;
    // The stretch is a layout item without a widget and is skipped. isHidden looks at the button's
    // own flag, so the answer also holds while the toolbar as a whole is not on screen.
    for (int i = 0; i < m_row->count(); ++i)
        if (QWidget* const item = m_row->itemAt(i)->widget(); item && !item->isHidden())
            shown << item;
    return shown;
}

// ---- Looks ----

bool TerminalPaneToolbar::hasNextSession() const {
    // A refresh asks this twice, for the enabled flag and for the tint, so it only peeks; the call
    // without the peek is left to a real click.
    return m_pane.services().focusRun.peekNextMostImportantSession(m_pane.sessionRef()).has_value();
}

TerminalPaneToolbar::Look TerminalPaneToolbar::nextSessionLook() const {
    return {tr("Next session"), QStringLiteral("forward.end"),
            hasNextSession() ? primary() : secondary(),
            tr("Go to the next session that needs you — the next one in the same priority order "
               "the “Waiting for you” run uses. It's instant: it reuses the order from the last "
               "time it was worked out.")};
}

// A starred session with priority 2 gives "2.circle.fill" and one without a priority "star.fill";
// when nothing is starred the priority is ignored.
QString TerminalPaneToolbar::favoriteSymbol(bool starred, std::optional<int> priority) {
    if (!starred)
        return QStringLiteral("star");
    return priority ? QString::number(*priority) + QStringLiteral(".circle.fill")
                    : QStringLiteral("star.fill");
}

TerminalPaneToolbar::Look TerminalPaneToolbar::favoriteLook() const {
    const TerminalPaneView::Session& s = m_pane.session();
    const FavoritesReading& favorites = m_pane.services().favorites;
    const bool starred = favorites.isStarred(s.serverId, s.sessionName, s.socketName);
    const QString symbol =
        favoriteSymbol(starred, favorites.starPriority(s.serverId, s.sessionName, s.socketName));
    if (!starred)
        return {tr("Add to favorites"), symbol, primary(),
                tr("Add to favorites — click to star, or use the menu to set a priority.")};
    return {tr("Favorite"), symbol, toolbarYellow,
            tr("Favorited — click to remove, or use the menu to set a priority.")};
}

SteeringMode TerminalPaneToolbar::steeringMode() const {
    const TerminalPaneView::Session& s = m_pane.session();
    const auto& configs = m_pane.services().steering.steeringConfigs().get();
    // storageKey takes the socket before the session name, unlike the star and label lookups,
    // which take it last.
    const auto found = configs.constFind(
        PerSessionSteeringConfig::storageKey(s.serverId, s.socketName, s.sessionName));
    // A session with no stored configuration counts as off.
    return found == configs.cend() ? SteeringMode::off : found->mode;
}

QString TerminalPaneToolbar::steerSymbol(SteeringMode mode) {
    switch (mode) {
    case SteeringMode::off:
        return QStringLiteral("scope");
    case SteeringMode::suggest:
        return QStringLiteral("lightbulb");
    case SteeringMode::autoSteer:
        return QStringLiteral("paperplane.fill");
    }
    // Reached only for a mode without a case above. As the switch has no default label, a compiler
    // can warn here when a mode is added.
    return {};
}

QString TerminalPaneToolbar::steerTooltip(SteeringMode mode) {
    switch (mode) {
    case SteeringMode::off:
        return tr("Steering is off — click to set up");
    case SteeringMode::suggest:
        return tr("Steering is suggesting");
    case SteeringMode::autoSteer:
        return tr("Auto-steering");
    }
    return {};
}

TerminalPaneToolbar::Look TerminalPaneToolbar::steerLook() const {
    const SteeringMode mode = steeringMode();
    // The last arm takes every mode other than off and suggest, so a new mode would get the accent
    // colour.
    const QColor tint = mode == SteeringMode::off       ? secondary()
                        : mode == SteeringMode::suggest ? toolbarYellow
                                                        : IconCatalogue::accent(palette());
    return {tr("Steer"), steerSymbol(mode), tint, steerTooltip(mode)};
}

TerminalPaneToolbar::Look TerminalPaneToolbar::dictateLook() const {
    const AppShortcut shortcut = AppShortcuts::dictate();
    // Paused is tested before recording, in the same order as clickDictate, so a click does what
    // the tooltip offers even if both flags are set.
    if (m_pane.dictation().isPaused().get())
        return {tr("Resume dictation"), QStringLiteral("mic.fill"), toolbarOrange,
                shortcut.displayedWithShortcut(
                    tr("Dictation paused — say “resume dictation”, or click to resume."))};
    if (m_pane.dictation().isRecording().get())
        return {tr("Stop dictation"), QStringLiteral("mic.fill"), IconCatalogue::accent(palette()),
                shortcut.displayedWithShortcut(tr("Dictating — click to stop."))};
    return {QString(IconLabels::dictate), QStringLiteral("mic"), primary(),
            shortcut.displayedWithShortcut(QString(IconLabels::dictate))};
}

TerminalPaneToolbar::Look TerminalPaneToolbar::readingLook() const {
    const AppShortcut shortcut = AppShortcuts::briefMode();
    // The title names what a click leads to, while the symbol and tint show what is on now.
    if (m_pane.readableViewOn())
        return {tr("Detailed view"), QStringLiteral("text.bubble.fill"),
                IconCatalogue::accent(palette()),
                shortcut.displayedWithShortcut(
                    tr("Showing the readable view — just the chat, with the tool activity "
                       "hidden. Click for the detailed view (the live terminal)."))};
    return {tr("Readable view"), QStringLiteral("text.bubble"), primary(),
            shortcut.displayedWithShortcut(
                tr("Readable view: a clean, chat-style view of just the conversation, with the "
                   "assistant's tool activity hidden."))};
}

// ---- Actions ----

void TerminalPaneToolbar::goToNextSession() {
    // Asked again at the click: the enabled state dates from the last refresh, and there may be no
    // next session any more.
    const std::optional<SessionRef> next =
        m_pane.services().focusRun.nextMostImportantSession(m_pane.sessionRef());
    if (!next)
        return;
    // Only announces the target on the window's bus; the toolbar does not change the pane's
    // session itself.
    Q_EMIT m_pane.windowEvents().switchSession(
        SessionNavigationTarget{next->serverId, next->sessionName, next->socketName, std::nullopt});
}

void TerminalPaneToolbar::clickFavorite() {
    const TerminalPaneView::Session& s = m_pane.session();
    const FavoritesReading& favorites = m_pane.services().favorites;
    FavoritesAsking& favoritesAsking = m_pane.services().favoritesAsking;
    // Decided from the stored star and not from the button's look, which can lag behind by a
    // queued refresh. A star set by a click has no priority.
    if (favorites.isStarred(s.serverId, s.sessionName, s.socketName))
        favoritesAsking.unstar(s.serverId, s.sessionName, s.socketName);
    else
        favoritesAsking.setStar(s.serverId, s.sessionName, s.socketName, std::nullopt);
}

void TerminalPaneToolbar::openSteerPopover() {
    const PanePopoverContribution* const popover =
        m_pane.contributions().popover(PanePopoverContribution::Opener::steerButton);
    // Without a contribution for this button, or with its popover still on screen, the click does
    // nothing.
    if (!popover || (m_steerPopover && m_steerPopover->isVisible()))
        return;
    m_steerPopover = popover->showPopover(m_pane, m_steer);
    if (!m_steerPopover)
        return;
    // The flag is tied to the popover's destruction below, not to its hiding.
    m_showingSteerPopover.set(true);
    connect(m_steerPopover, &QObject::destroyed, this,
            [this] { m_showingSteerPopover.set(false); });
    // A contribution may return a window it has not shown yet, which is then sized, placed and
    // shown here. One that is already visible, or that is not a window, stays where the
    // contribution put it.
    if (m_steerPopover->isWindow() && !m_steerPopover->isVisible()) {
        m_steerPopover->adjustSize();
        // For a button 26 pixels high the local point (0, 26) is its lower left corner, so the
        // popover hangs directly below it.
        m_steerPopover->move(m_steer->mapToGlobal(QPoint(0, m_steer->height())));
        m_steerPopover->show();
    }
}

void TerminalPaneToolbar::clickDictate() {
    if (m_pane.dictation().isPaused().get()) {
        m_pane.resumeDictation();
        return;
    }
    m_pane.toggleDictation();
}

// Runs each time the menu is about to open, so prompts edited since the last time are in it.
void TerminalPaneToolbar::fillPromptsMenu() {
    m_promptsMenu->clear();
    const QList<CannedPrompt>& prompts = m_pane.services().curation.cannedPrompts().get();
    if (prompts.isEmpty()) {
        // A disabled entry stands in for an empty list, so the button still opens something that
        // explains itself.
        m_promptsMenu->addAction(tr("No saved prompts yet"))->setEnabled(false);
        return;
    }
    for (const CannedPrompt& prompt : prompts) {
        QAction* const item = m_promptsMenu->addAction(prompt.label);
        item->setData(prompt.id);
        // The body is copied into the handler: the list may change while the menu is open, and a
        // reference into it could dangle.
        connect(item, &QAction::triggered, this,
                [this, body = prompt.body] { m_pane.sendCannedPrompt(body); });
    }
}

} // namespace pelicarte
