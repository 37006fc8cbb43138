/*
 * Gathers the sessions a pane can switch to from the saved servers, discovery, workspaces and
 * labels, and turns a chosen row into a switchSession event on the window's bus. rebuild() drives
 * it all: the target methods return plain SessionSwitchTarget rows, and addRows() makes menu
 * actions of them. The recent and workspace rows leave out the pane's own session through
 * isPaneSession(), while the last section hands the pane's identity to switchableOtherSessions().
 * The sources and the bus are held by reference, so they must outlive the menu.
 */
#include "PelicarteKit/screens/pane/SessionSwitcherMenu.h"

#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

namespace pelicarte {

namespace {

QString switcherIdPart(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

SessionSwitcherMenu::SessionSwitcherMenu(PaneSession pane, const SavedServersReading& savedServers,
                                         const SessionDiscoveryReading& directory,
                                         const WorkspaceListReading& workspaceList,
                                         const SessionLabelsReading& labels,
                                         WindowEventBus& windowEvents, QWidget* parent)
    : QMenu(parent), m_pane(std::move(pane)), m_savedServers(savedServers), m_directory(directory),
      m_workspaceList(workspaceList), m_labels(labels), m_windowEvents(windowEvents) {
    setObjectName(QStringLiteral("sessionSwitcherMenu"));
    setAccessibleName(tr("Switch session"));
    // aboutToShow comes before the menu is laid out on screen, so the rows are read afresh at each
    // opening and no source has to be observed in between. The direct call below fills the menu
    // before its first opening.
    connect(this, &QMenu::aboutToShow, this, &SessionSwitcherMenu::rebuild);
    rebuild();
}

// All three parts must match. An absent socket name equals another absent one but differs from one
// that is present and empty.
bool SessionSwitcherMenu::isPaneSession(const QUuid& serverId, const QString& sessionName,
                                        const std::optional<QString>& socketName) const {
    return serverId == m_pane.serverId && sessionName == m_pane.sessionName &&
           socketName == m_pane.socketName;
}

QString SessionSwitcherMenu::serverSuffix(const QUuid& serverId) const {
    if (serverId == m_pane.serverId)
        return {};
    for (const Server& server : m_savedServers.servers().get())
        if (server.id == serverId)
            return server.displayName.isEmpty() ? QString()
                                                : QStringLiteral(" \u00B7 ") + server.displayName;
    // A server id that is not among the saved servers gets no suffix either.
    return {};
}

QList<SessionSwitchTarget> SessionSwitcherMenu::recentTargets() const {
    QList<SessionSwitchTarget> rows;
    const auto& live = m_directory.sessionsByServerId().get();
    for (const RecentlyUsedSession& entry : m_labels.switchableRecentSessions()) {
        // The limit counts the rows kept, not the entries read, so the pane's own session uses up
        // no place: of seven entries with the pane's among them, six are still listed.
        if (rows.size() == recentLimit)
            break;
        if (isPaneSession(entry.serverId, entry.tmuxSessionName, entry.socketName))
            continue;
        // The tmux name is the fallback. A better label needs a live session of the same name and
        // socket on that server, so an entry for a server without discovered sessions keeps the
        // plain name.
        QString label = entry.tmuxSessionName;
        for (const TmuxSession& session : live.value(entry.serverId))
            if (session.name == entry.tmuxSessionName && session.socketName == entry.socketName) {
                label = m_labels.displayLabel(session, entry.serverId);
                break;
            }
        rows.append({QStringLiteral("recent|") + entry.id(), label + serverSuffix(entry.serverId),
                     label, entry.serverId, entry.tmuxSessionName, entry.socketName});
    }
    return rows;
}

// None when no workspace is active, and also when the active id matches no workspace in the list.
std::optional<Workspace> SessionSwitcherMenu::activeWorkspace() const {
    const std::optional<QUuid> active = m_workspaceList.activeWorkspaceId().get();
    for (const Workspace& workspace : m_workspaceList.workspaces().get())
        if (active && workspace.id == *active)
            return workspace;
    return std::nullopt;
}

// The complement of activeWorkspace(): with no active workspace, or an active id that matches
// nothing, the whole list is returned, so each workspace turns up in one of the two.
QList<Workspace> SessionSwitcherMenu::otherWorkspaces() const {
    const std::optional<QUuid> active = m_workspaceList.activeWorkspaceId().get();
    QList<Workspace> others;
    for (const Workspace& workspace : m_workspaceList.workspaces().get())
        if (!active || workspace.id != *active)
            others.append(workspace);
    return others;
}

QList<SessionSwitchTarget> SessionSwitcherMenu::targets(const Workspace& workspace) const {
    QList<SessionSwitchTarget> rows;
    for (const WorkspaceItem& item : m_labels.switchableWorkspaceItems(workspace)) {
        if (isPaneSession(item.serverId, item.tmuxSessionName, item.socketName))
            continue;
        const QString label = m_labels.displayLabel(item);
        // The id joins the workspace's and the item's ids, so a session that belongs to two
        // workspaces still gets two distinct rows.
        rows.append(
            {QStringLiteral("ws|") + switcherIdPart(workspace.id) + u'|' + switcherIdPart(item.id),
             label + serverSuffix(item.serverId), label, item.serverId, item.tmuxSessionName,
             item.socketName});
    }
    return rows;
}

QList<SessionSwitchTarget> SessionSwitcherMenu::otherSessionTargets() const {
    QList<SessionSwitchTarget> rows;
    for (const TmuxSession& session :
         m_labels.switchableOtherSessions(m_pane.serverId, m_pane.sessionName, m_pane.socketName)) {
        const QString label = m_labels.displayLabel(session, m_pane.serverId);
        // An absent socket leaves the last part of the id empty, as in "here|build|". The menu
        // label and the title are the same because these sessions are on the pane's server, which
        // takes no suffix.
        rows.append(
            {QStringLiteral("here|") + session.name + u'|' + session.socketName.value_or(QString()),
             label, label, m_pane.serverId, session.name, session.socketName});
    }
    return rows;
}

void SessionSwitcherMenu::addRows(QMenu& menu, const QList<SessionSwitchTarget>& rows) {
    // The icon is drawn in the palette's text colour of the moment, so a change of theme reaches
    // it at the next rebuild.
    const QIcon icon = IconCatalogue::icon(QStringLiteral("terminal"), palette().text().color());
    for (const SessionSwitchTarget& row : rows) {
        QAction* const action = menu.addAction(icon, row.menuLabel);
        action->setObjectName(row.id);
        // The row is captured by value because the list it comes from is a local of rebuild() and
        // is gone before the user can click.
        connect(action, &QAction::triggered, this, [this, row] {
            Q_EMIT m_windowEvents.switchSession(
                {row.serverId, row.sessionName, row.socketName, row.navTitle});
        });
    }
}

void SessionSwitcherMenu::rebuild() {
    // Without this each opening would add a second set of rows below the first.
    clear();
    if (const QList<SessionSwitchTarget> recent = recentTargets(); !recent.isEmpty()) {
        addSection(tr("Recently used"));
        addRows(*this, recent);
    }
    if (const std::optional<Workspace> active = activeWorkspace()) {
        // An active workspace without rows loses its heading too, unlike the other workspaces
        // below, which keep their submenu and show a disabled line in it.
        if (const QList<SessionSwitchTarget> rows = targets(*active); !rows.isEmpty()) {
            addSection(active->name);
            addRows(*this, rows);
        }
    }
    if (const QList<Workspace> others = otherWorkspaces(); !others.isEmpty()) {
        addSection(tr("Other workspaces"));
        for (const Workspace& workspace : others) {
            QMenu* const submenu = addMenu(workspace.name);
            if (const QList<SessionSwitchTarget> rows = targets(workspace); !rows.isEmpty())
                addRows(*submenu, rows);
            else
                submenu->addAction(tr("No sessions in this workspace"))->setEnabled(false);
        }
    }
    if (const QList<SessionSwitchTarget> here = otherSessionTargets(); !here.isEmpty()) {
        addSection(tr("Other sessions here"));
        addRows(*this, here);
    }
    // Added whatever the sections gave, so the menu has at least this entry to show.
    addSeparator();
    QAction* const all =
        addAction(IconCatalogue::icon(QStringLiteral("list.bullet"), palette().text().color()),
                  tr("All sessions\u2026"));
    all->setObjectName(QStringLiteral("allSessions"));
    connect(all, &QAction::triggered, this, [this] { emit serverSessionsAsked(m_pane.serverId); });
}

} // namespace pelicarte
