/*
 * Builds the row that starts terminals and keeps its button text and menus in step with the model.
 * setServer stores the server that the button and the menus act on. The menus are filled from the
 * model's current values when they open, and their start actions hand over to the sidebar view,
 * which does the starting. Two NextTurnRedraw objects follow model values: one refills the options
 * menu while it is visible, the other renews the start button's title.
 */
#include "PelicarteKit/screens/sidebar/NewTerminalRow.h"

#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/screens/sessions/AccountMenuRows.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/servers/SavedServersAsking.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/ui/IconTooltip.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace pelicarte {

namespace {

// A menu item with the 12-point check column: checked or blank.
QAction* newTerminalCheckedItem(QMenu& menu, const QString& text, bool checked) {
    const QIcon mark = checked ? IconCatalogue::icon(QStringLiteral("checkmark"),
                                                     menu.palette().color(QPalette::Text), 12)
                               : QIcon();
    QAction* const action = menu.addAction(mark, text);
    // The action isn't made checkable, so its state is kept as a property that can be read without
    // looking at the icon.
    action->setProperty("checkmark", checked);
    return action;
}

} // namespace

NewTerminalRow::NewTerminalRow(SidebarView& sidebar, Services services, QWidget* parent)
    : QWidget(parent), m_sidebar(sidebar), m_services(services), m_start(new QPushButton(this)),
      m_options(new QToolButton(this)), m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("newTerminalRow"));
    m_start->setObjectName(QStringLiteral("newTerminalButton"));
    m_start->setFlat(true);
    m_start->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 6px;"));
    m_start->setIcon(IconCatalogue::icon(QStringLiteral("plus.rectangle.on.rectangle"),
                                         IconCatalogue::accent(palette())));
    m_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // m_server is read when the click arrives, so a later setServer takes effect without a new
    // connection. The clicked signal carries no modifiers, which is why Ctrl is asked of the
    // application. std::nullopt stands where the launcher items pass a command.
    connect(m_start, &QPushButton::clicked, this, [this] {
        const bool ownWindow = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
        m_sidebar.startNewTerminal(m_server.id, std::nullopt, ownWindow);
    });

    m_options->setObjectName(QStringLiteral("newTerminalOptions"));
    m_options->setAutoRaise(true);
    m_options->setIcon(IconCatalogue::icon(QStringLiteral("chevron.down.circle"),
                                           palette().color(QPalette::Text), 18));
    m_options->setFixedWidth(28);
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setMenu(m_menu);
    iconTooltip(*m_options, tr("Start a different agent, or choose a server or Claude account…"),
                false);
    m_menu->setObjectName(QStringLiteral("newTerminalOptionsMenu"));
    // Runs before each opening. clear() deletes the actions the menu owns together with their
    // connections, so items neither pile up nor act on values from an earlier opening.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_menu->clear();
        fillOptionsMenu(*m_menu);
    });

    // As an event filter on both buttons, the sidebar sees their events before the buttons do.
    m_start->installEventFilter(&m_sidebar);
    m_options->installEventFilter(&m_sidebar);

    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_start, 1, Qt::AlignVCenter);
    layout->addWidget(m_options, 0, Qt::AlignVCenter);

    // The flag's subscribers hear the new value before it is stored: use the value given.
    m_sidebar.creatingTerminal().subscribe(this,
                                           [this](bool creating) { showStartButton(creating); });
    // The menu follows the model while it is open.
    auto* const follow = new NextTurnRedraw([this] { refreshOpenMenu(); }, this);
    follow->follow(m_services.tokenAccounts.tokenAccountsByServerId());
    follow->follow(m_services.tokenAccounts.tokenLookupOutcomeByServerId());
    follow->follow(m_services.tokenAccounts.tokenRefreshInFlight());
    follow->follow(m_services.preferences.terminalLaunchers());
    follow->follow(m_services.preferences.defaultLauncherId());
    // Kept apart from the menu's redraw because the title has to follow launcher changes while the
    // menu is closed, when refreshOpenMenu returns early.
    auto* const label = new NextTurnRedraw([this] { refreshStartButton(); }, this);
    label->follow(m_services.preferences.terminalLaunchers());
    label->follow(m_services.preferences.defaultLauncherId());
}

void NewTerminalRow::setServer(const Server& server) {
    m_server = server;
    refreshStartButton();
}

// For use outside a change of the flag, when the stored value is current. The subscriber in the
// constructor goes straight to showStartButton with the value it is handed.
void NewTerminalRow::refreshStartButton() {
    showStartButton(m_sidebar.creatingTerminal().get());
}

// While a terminal is being created the button is disabled, so a second click can't start another
// one from it.
void NewTerminalRow::showStartButton(bool creating) {
    const QString title = creating ? tr("Starting…") : m_sidebar.newTerminalButtonLabel(m_server);
    m_start->setText(title);
    m_start->setAccessibleName(title);
    m_start->setEnabled(!creating);
}

// A closed menu needs no refill here, because aboutToShow fills it at the next opening.
void NewTerminalRow::refreshOpenMenu() {
    if (!m_menu->isVisible())
        return;
    m_menu->clear();
    fillOptionsMenu(*m_menu);
}

void NewTerminalRow::fillOptionsMenu(QMenu& menu) {
    menu.addSection(tr("Open on…"));
    for (const Server& server : m_services.savedServers.servers().get()) {
        const bool own = server.id == m_server.id;
        // The action fires after the loop has ended, so the id and the own flag are captured by
        // value. Choosing another server makes it the default before the terminal starts there;
        // choosing the row's own server only starts the terminal.
        connect(newTerminalCheckedItem(menu, server.displayName, own), &QAction::triggered, this,
                [this, id = server.id, own] {
                    if (!own)
                        m_services.savedServersAsking.makeDefault(id);
                    m_sidebar.startNewTerminal(id, std::nullopt, false);
                });
    }
    const QList<TerminalLauncher>& launchers = m_services.preferences.terminalLaunchers().get();
    // With no launcher or a single one there is nothing to choose between, so the section is left
    // out.
    if (launchers.size() >= 2) {
        const std::optional<TerminalLauncher> chosen = m_services.preferences.defaultLauncher();
        menu.addSeparator();
        menu.addSection(tr("Start with…"));
        for (const TerminalLauncher& launcher : launchers)
            connect(newTerminalCheckedItem(menu, launcher.displayLabel(),
                                           chosen && chosen->id == launcher.id),
                    &QAction::triggered, this, [this, launcher] {
                        // The launcher becomes the default for later starts, and its trimmed
                        // command is also passed along explicitly for this one. Both come from the
                        // copy captured when the menu was filled.
                        m_services.preferencesAsking.chooseDefaultLauncher(launcher.id);
                        m_sidebar.startNewTerminal(m_server.id, launcher.command.trimmed(), false);
                    });
    }
    menu.addSeparator();
    menu.addSection(tr("Start with account…"));
    fillAccountSection(menu);
}

// Shows one of four states, tested in this order: known accounts, a running lookup, the last
// outcome, nothing yet. Accounts win over the rest, so a refresh that runs while three accounts
// are known leaves those three on show instead of the waiting text.
void NewTerminalRow::fillAccountSection(QMenu& menu) {
    const AccountMenuRows::ServerTokens tokens =
        AccountMenuRows::serverTokens(m_services.tokenAccounts, m_server.id);
    // The server's id is fixed when the menu is filled. Each connection keeps its own copy of this
    // lambda, so it stays usable after the function returns.
    const auto lookUp = [this, id = m_server.id] {
        AccountMenuRows::startLookup(m_services.tokenAccounts, id);
    };
    if (!tokens.accounts.isEmpty()) {
        for (const AccountGroup& group : SidebarView::groupedAccounts(tokens.accounts)) {
            menu.addSection(group.label);
            for (const TokenAccount& account : group.accounts)
                AccountMenuRows::addAccountItem(menu, account, [this, email = account.email] {
                    m_sidebar.startNewTerminalUsingToken(m_server.id, email, false);
                });
        }
        menu.addSeparator();
        connect(menu.addAction(tr("Refresh account list")), &QAction::triggered, this, lookUp);
        return;
    }
    if (tokens.lookupRunning) {
        AccountMenuRows::addInertText(menu, tr("Looking up accounts…"));
        return;
    }
    // An outcome without a text falls through to the plain offer of a lookup below.
    if (const std::optional<QString> line = AccountMenuRows::outcomeText(tokens.outcome)) {
        AccountMenuRows::addInertText(menu, *line);
        connect(menu.addAction(tr("Try again")), &QAction::triggered, this, lookUp);
        return;
    }
    connect(menu.addAction(tr("Look up available accounts")), &QAction::triggered, this, lookUp);
}

// Both items start without a launcher command on the row's server and differ only in the last
// argument, which asks for a separate window.
void NewTerminalRow::fillContextMenu(QMenu& menu) {
    const QColor ink = palette().color(QPalette::Text);
    connect(menu.addAction(IconCatalogue::icon(QStringLiteral("macwindow.badge.plus"), ink),
                           tr("Open new terminal in new window")),
            &QAction::triggered, this,
            [this] { m_sidebar.startNewTerminal(m_server.id, std::nullopt, true); });
    connect(menu.addAction(IconCatalogue::icon(QStringLiteral("plus.rectangle.on.rectangle"), ink),
                           tr("Open new terminal")),
            &QAction::triggered, this,
            [this] { m_sidebar.startNewTerminal(m_server.id, std::nullopt, false); });
}

void NewTerminalRow::contextMenuEvent(QContextMenuEvent* event) {
    auto* const menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("newTerminalContextMenu"));
    // popup() returns at once, so the menu must outlive this function; it is made on the heap for
    // each request and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillContextMenu(*menu);
    // A request that didn't come from the mouse opens the menu at the start button instead: for a
    // button 240 wide and 30 high, at (80, 30) in its coordinates, a third of the way along its
    // lower edge.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : m_start->mapToGlobal(QPoint(m_start->width() / 3, m_start->height()));
    menu->popup(at);
}

} // namespace pelicarte
