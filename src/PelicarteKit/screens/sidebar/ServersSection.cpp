/*
 * Draws the saved servers as a column of rows and turns clicks on them into requests. Data comes
 * in through the reading interfaces: rebuild() compares their present values with the rows it
 * already has, reuses what it can and drops the rest. Clicks go out through the sidebar or the
 * asking interfaces, and the handlers don't touch the rows themselves. A hidden or newly shown
 * server therefore appears here when the followed values change and rebuild() runs again. Both
 * menus are filled just before they open, so they start from the values of that moment.
 */
#include "PelicarteKit/screens/sidebar/ServersSection.h"

#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sidebar/ServerRow.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/servers/SavedServersAsking.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/ui/IconTooltip.h"

#include "PelicarteCore/presentation/IconLabels.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The accent colour is taken from the parent's palette once, when the button is made, so the
// parent must already exist. The parent also owns the button.
QPushButton* serversSectionButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* const button = new QPushButton(
        IconCatalogue::icon(symbol, IconCatalogue::accent(parent->palette())), text, parent);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 6px;"));
    return button;
}

} // namespace

// Holds references to the sidebar and the five interfaces without owning them, so they must
// outlive this widget.
ServersSection::ServersSection(SidebarView& sidebar, const ServerConnectionsReading& connections,
                               ServerConnectionsAsking& connectionsAsking,
                               const SavedServersReading& savedServers,
                               SavedServersAsking& serversAsking,
                               const StaleSnapshotsReading& staleSnapshots, QWidget* parent)
    : QWidget(parent), m_sidebar(sidebar), m_connections(connections),
      m_connectionsAsking(connectionsAsking), m_savedServers(savedServers),
      m_serversAsking(serversAsking), m_staleSnapshots(staleSnapshots),
      m_rowLayout(new QVBoxLayout),
      m_addFirst(
          serversSectionButton(tr("Add your first server"), QStringLiteral("plus.circle"), this)),
      m_hidden(new QToolButton(this)), m_hiddenMenu(new QMenu(this)),
      m_add(serversSectionButton(tr("Add server"), QStringLiteral("plus"), this)) {
    setObjectName(QStringLiteral("serversSection"));
    m_addFirst->setObjectName(QStringLiteral("addFirstServerButton"));
    iconTooltip(*m_addFirst, IconLabels::addFirstServer, true);
    m_add->setObjectName(QStringLiteral("addServerButton"));
    iconTooltip(*m_add, IconLabels::addServer, true);
    // Both buttons start the same add flow; rebuild() shows one or the other.
    for (QPushButton* button : {m_addFirst, m_add})
        connect(button, &QPushButton::clicked, this,
                [this] { m_sidebar.setShowingAddServer(true); });

    m_hidden->setObjectName(QStringLiteral("hiddenServersButton"));
    m_hidden->setIcon(IconCatalogue::icon(QStringLiteral("eye.slash"),
                                          palette().color(QPalette::PlaceholderText)));
    m_hidden->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_hidden->setAutoRaise(true);
    m_hidden->setPopupMode(QToolButton::InstantPopup);
    m_hidden->setForegroundRole(QPalette::PlaceholderText);
    m_hidden->setMenu(m_hiddenMenu);
    m_hiddenMenu->setObjectName(QStringLiteral("hiddenServersMenu"));
    // The menu object lives as long as the section, but its entries are thrown away and made again
    // at each opening. Without the clear() they would pile up from one opening to the next.
    connect(m_hiddenMenu, &QMenu::aboutToShow, this, [this] {
        m_hiddenMenu->clear();
        fillHiddenMenu(*m_hiddenMenu);
    });

    // The list type is spelled out because the pointers differ in type, and a plain braced list
    // could not be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{m_addFirst, m_hidden, m_add})
        control->installEventFilter(&m_sidebar);

    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_addFirst);
    // m_rowLayout was made without a parent; this call hands it to the outer layout. Rows go into
    // this inner layout, so their index there starts at 0 whatever stands around them.
    layout->addLayout(m_rowLayout);
    layout->addWidget(m_hidden, 0, Qt::AlignLeft);
    layout->addWidget(m_add);

    // The five followed values are the ones a row or the hidden count can depend on. A new input
    // to rebuild() needs its own follow() here, or its changes leave the section stale.
    auto* const refresh = new NextTurnRedraw([this] { rebuild(); }, this);
    refresh->follow(m_savedServers.servers());
    refresh->follow(m_savedServers.hiddenServerIds());
    refresh->follow(m_staleSnapshots.staleSnapshotSince());
    refresh->follow(m_connections.serverPresentation());
    refresh->follow(m_connections.connectionState());
    // Fills the section at once instead of waiting for a first change.
    rebuild();
}

QList<Server> ServersSection::hiddenServers() const {
    // Walks the servers and not the id set, because a QSet has no dependable order.
    const QSet<QUuid>& hidden = m_savedServers.hiddenServerIds().get();
    QList<Server> result;
    for (const Server& server : m_savedServers.servers().get())
        if (hidden.contains(server.id))
            result.append(server);
    return result;
}

// Reconciles rows with servers in one pass: each shown server takes its row out of m_rowsById or
// gets a new one, and whatever stays behind in that hash has no shown server any more.
void ServersSection::rebuild() {
    const QList<Server>& servers = m_savedServers.servers().get();
    const QSet<QUuid>& hidden = m_savedServers.hiddenServerIds().get();
    // Tests the saved servers, not the visible rows: with two servers, both hidden, the plain add
    // button shows and the first-server one stays away.
    m_addFirst->setVisible(servers.isEmpty());
    m_add->setVisible(!servers.isEmpty());

    QList<ServerRow*> order;
    QHash<QUuid, ServerRow*> kept;
    for (const Server& server : servers) {
        if (hidden.contains(server.id))
            continue;
        const ServerRowStatus status = rowStatus(m_connectionsAsking, m_staleSnapshots, server.id);
        // take() removes the entry as it returns it, which is what makes the leftovers below the
        // rows to drop. For an unknown id it gives null.
        ServerRow* row = m_rowsById.take(server.id);
        if (row) {
            row->update(server, status);
        } else {
            row = new ServerRow(server, status, this);
            row->installEventFilter(&m_sidebar);
            // The handlers ask the row for its server when they fire. A row survives many rebuilds
            // through update(), so a server captured here could be out of date by then.
            connect(row, &ServerRow::activated, this, [this, row] {
                m_sidebar.routeWindow(SidebarSelection::server(row->server().id));
            });
            connect(row, &ServerRow::menuRequested, this,
                    [this, row](const QPoint& at) { showRowMenu(row->server(), at); });
        }
        kept.insert(server.id, row);
        order.append(row);
    }
    // These rows belong to servers that were deleted or have just been hidden. deleteLater() waits
    // for the event loop, so a row isn't destroyed while one of its own signals is still being
    // handled.
    for (ServerRow* gone : std::as_const(m_rowsById))
        gone->deleteLater();
    m_rowsById = std::move(kept);
    // Inserting a widget the layout already holds moves it. Going up from index 0 settles the rows
    // one by one and pushes rows awaiting deletion behind them.
    for (int i = 0; i < order.size(); ++i)
        m_rowLayout->insertWidget(i, order[i]);
    // Tab follows the stored order too.
    QWidget* previous = m_addFirst;
    for (ServerRow* row : order) {
        setTabOrder(previous, row);
        previous = row;
    }
    setTabOrder(previous, m_hidden);
    setTabOrder(m_hidden, m_add);
    // Moved from only now, since the layout and tab loops above still read it.
    m_rowOrder = std::move(order);

    // Counts hidden servers that are still saved, not hidden ids. With A and C saved and A and X
    // hidden, the label says 1.
    const qsizetype hiddenCount = hiddenServers().size();
    m_hidden->setVisible(hiddenCount > 0);
    const QString label =
        tr("Show hidden servers (") + QString::number(hiddenCount) + QLatin1Char(')');
    m_hidden->setText(label);
    m_hidden->setAccessibleName(label);
}

void ServersSection::showRowMenu(const Server& server, const QPoint& at) {
    // popup() returns while the menu is still open, so the menu can't be a local object. It
    // deletes itself on closing.
    auto* const menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("serverRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillRowMenu(*menu, server);
    menu->popup(at);
}

// The handlers run after this call has returned, so they capture the id or a copy, not the
// reference.
void ServersSection::fillRowMenu(QMenu& menu, const Server& server) {
    const QUuid id = server.id;
    connect(menu.addAction(tr("Edit ") + server.displayName + QStringLiteral("…")),
            &QAction::triggered, this, [this, id] {
                // Looks the server up again at the click, so the editor gets its present values;
                // if it was deleted while the menu was open, nothing happens.
                if (const Server* current = m_savedServers.savedServer(id))
                    m_sidebar.setEditingServer(*current);
            });
    connect(menu.addAction(tr("Hide ") + server.displayName + tr(" from sidebar")),
            &QAction::triggered, this, [this, id] { m_serversAsking.setServerHidden(id, true); });
    if (!server.isDefault)
        connect(menu.addAction(tr("Use as default for new terminals")), &QAction::triggered, this,
                [this, id] { m_serversAsking.makeDefault(id); });
    menu.addSeparator();
    QAction* const remove =
        menu.addAction(tr("Delete ") + server.displayName + QStringLiteral("…"));
    remove->setProperty("destructive", true);
    // Passes on the server as it was when the menu was filled. This handler deletes nothing
    // itself; it leaves the pending deletion with the sidebar.
    connect(remove, &QAction::triggered, this,
            [this, server] { m_sidebar.setServerPendingDeletion(server); });
}

void ServersSection::fillHiddenMenu(QMenu& menu) {
    const QList<Server> hidden = hiddenServers();
    for (const Server& server : hidden)
        connect(menu.addAction(tr("Show ") + server.displayName), &QAction::triggered, this,
                [this, id = server.id] { m_serversAsking.setServerHidden(id, false); });
    menu.addSeparator();
    // Works on its own copy of the list, so the loop isn't disturbed as its calls change the
    // hidden set. It shows the servers the menu listed, not ones hidden since.
    connect(menu.addAction(tr("Show all")), &QAction::triggered, this, [this, hidden] {
        for (const Server& server : hidden)
            m_serversAsking.setServerHidden(server.id, false);
    });
}

} // namespace pelicarte
