/*
 * Builds the scrolling sidebar and keeps the state its sections share, such as which workspaces
 * are open and which sheet is up. Changes in the services lead to rebuild() or to a refresh of the
 * groups section, while a change of focus goes its own way to the workspace expansion. Sheets are
 * driven by setters: an empty or false value closes the sheet, and a sheet that is closed by hand
 * clears the value again. New terminals are started in coroutines that share one busy flag and
 * check after their wait that the view still exists.
 */
#include "PelicarteKit/screens/sidebar/SidebarView.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/events/RowPlaceHold.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteKit/agents/TokenAccountsAsking.h"
#include "PelicarteKit/agents/TokenAccountsReading.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/creation/SessionCreationReading.h"
#include "PelicarteKit/detached/DetachedAssistsAsking.h"
#include "PelicarteKit/detached/DetachedAssistsReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"
#include "PelicarteKit/screens/groups/WorkspaceNameOrder.h"
#include "PelicarteKit/screens/sessions/ManageTagsSheet.h"
#include "PelicarteKit/screens/sessions/NewTagSheet.h"
#include "PelicarteKit/screens/sessions/TagSheets.h"
#include "PelicarteKit/screens/sidebar/NewTerminalRow.h"
#include "PelicarteKit/screens/sidebar/ServersSection.h"
#include "PelicarteKit/screens/sidebar/SidebarSelectBar.h"
#include "PelicarteKit/screens/sidebar/SidebarToastOverlay.h"
#include "PelicarteKit/screens/sidebar/SpecialGroupsSection.h"
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"
#include "PelicarteKit/servers/SavedServersAsking.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/SessionWindowOpenRequest.h"
#include "PelicarteCore/model/WindowTitle.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

// The later initialisers read m_services and m_environment, not the parameters, which have been
// moved from by then. Those two members must therefore be initialised before m_recovery.
SidebarView::SidebarView(Services services, WindowEventBus& windowEvents, WindowFocus& windowFocus,
                         Environment environment, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_windowEvents(windowEvents),
      m_windowFocus(windowFocus), m_environment(std::move(environment)),
      m_refresh(new NextTurnRedraw([this] { rebuild(); }, this)),
      m_recovery(new SidebarRecovery(
          *this, m_services.recovery, m_services.recoveryAsking, m_services.detachedConversations,
          m_services.detachedConversationsAsking, windowEvents, m_environment.toastSleeper)),
      m_rowPlaceHold(new RowPlaceHold(this)), m_list(new QScrollArea(this)) {
    setObjectName(QStringLiteral("sidebarView"));
    // An opener from the environment wins; only without one does the view publish open requests to
    // the window service itself.
    m_openWindow = m_environment.openWindow;
    if (!m_openWindow)
        // The windows go with the favourites, and so with their list's notifier.
        m_openWindow = [favorites =
                            QPointer<const QObject>(&m_services.favorites.starredSessions()),
                        windows = &m_services.windowsAsking](const SessionWindowKey& key) {
            if (favorites)
                windows->publishSessionWindowOpenRequest(key);
        };

    auto* const content = new QWidget(m_list);
    content->setObjectName(QStringLiteral("sidebarList"));
    m_anchor = new QWidget(content);
    m_anchor->setObjectName(QStringLiteral("sidebarTopAnchor"));
    // The anchor takes no height; it only marks the top of the rows for scrollSidebarToTop().
    m_anchor->setFixedHeight(0);
    m_selectBar = new SidebarSelectBar(
        m_services.labels, m_services.windowsAsking, m_selection,
        [this](const SessionWindowKey& key) { m_openWindow(key); }, content);
    m_newTerminalRow = new NewTerminalRow(
        *this,
        {m_services.savedServers, m_services.savedServersAsking, m_services.preferences,
         m_services.preferencesAsking, m_services.tokenAccounts, m_services.tokenAccountsAsking},
        content);
    m_newTerminalSection = m_newTerminalRow;
    m_servers = new ServersSection(*this, m_services.connections, m_services.connectionsAsking,
                                   m_services.savedServers, m_services.savedServersAsking,
                                   m_services.staleSnapshots, content);
    m_groups = new SpecialGroupsSection(
        *this,
        {m_services.favorites, m_services.favoritesAsking, m_services.favoriteReconnection,
         m_services.labels, m_services.windows, m_services.windowsAsking, m_services.statusSampling,
         m_services.staleSnapshots, m_services.workspaces, m_services.workspacesAsking,
         m_services.groups, m_windowEvents, m_windowFocus, m_selection, m_openWindow,
         m_rowPlaceHold},
        {m_services.groups, m_services.detachedConversations,
         m_services.detachedConversationsAsking, m_services.detachedAssists,
         m_services.detachedAssistsAsking, m_services.titles, m_services.preferences,
         m_services.groupChanges},
        m_environment.clock, content);
    m_specialGroups = makeSection(tr("Session groups"), m_groups);
    m_specialGroups->setObjectName(QStringLiteral("sidebarSpecialGroups"));
    m_workspaces = new WorkspacesSection(
        *this,
        {m_services.workspaces, m_services.workspacesAsking, m_services.groups,
         m_services.statusSampling, m_services.labels, m_services.curation,
         m_services.curationAsking, m_services.favorites, m_services.favoritesAsking,
         m_services.windows, m_services.windowsAsking, m_services.creation,
         m_services.creationAsking, m_services.upkeep, groupInputs()},
        m_windowEvents, m_windowFocus, content);

    // The order of the calls is the order on screen, and the stretch at the end keeps the rows at
    // the top when the list is taller than they are.
    auto* const rows = new QVBoxLayout(content);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(8);
    rows->addWidget(m_anchor);
    rows->addWidget(m_selectBar);
    rows->addWidget(m_newTerminalSection);
    QWidget* const servers = makeSection(tr("Servers"), m_servers);
    servers->setObjectName(QStringLiteral("sidebarServers"));
    rows->addWidget(servers);
    rows->addWidget(m_specialGroups);
    rows->addWidget(m_workspaces);
    rows->addStretch(1);

    m_list->setObjectName(QStringLiteral("sidebarScroll"));
    m_list->setAccessibleName(tr("Sidebar"));
    m_list->setWidget(content);
    // The content takes the width of the viewport, which matters because the horizontal scroll bar
    // is off and wider rows could not be reached.
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    // A click aimed at a row must find it there: the rows keep their places under the pointer.
    m_list->viewport()->installEventFilter(this);
    // This has to come after setWidget(), which switches the background filling of the content on.
    content->setAutoFillBackground(false);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_toastOverlay = new SidebarToastOverlay(
        *this, m_services.creation, m_list,
        m_environment.toastTransition.value_or(SidebarToastOverlay::defaultTransition));

    listen();
    // Fills the list and the title now, without waiting for one of the followed values to change.
    rebuild();
}

SidebarView::~SidebarView() = default;

// Puts a small bold header above the content and moves the content into the new section. The
// content must already have a parent, since the section is created in that parent; adding the
// section to a layout is left to the caller.
QWidget* SidebarView::makeSection(const QString& header, QWidget* content) {
    auto* const section = new QWidget(content->parentWidget());
    auto* const title = new QLabel(header, section);
    title->setObjectName(QStringLiteral("sidebarSectionHeader"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    title->setFont(font);
    title->setForegroundRole(QPalette::PlaceholderText);
    auto* const layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title);
    content->setParent(section);
    layout->addWidget(content);
    return section;
}

void SidebarView::listen() {
    m_refresh->follow(m_services.savedServers.servers());
    m_refresh->follow(m_services.workspaces.workspaces());
    m_refresh->follow(m_services.workspaces.activeWorkspaceId());
    m_refresh->follow(m_windowFocus.serverId());
    m_refresh->follow(m_windowFocus.sessionName());
    m_refresh->follow(m_windowFocus.socketName());
    followGroups();

    followFocus();

    // The flag lives in the lambda and drops the first call, which is taken as the value standing
    // at the time of subscribing. A request from before that moment opens no window here; each
    // later one goes to openDuplicateWindow().
    m_services.creation.pendingDuplicateWindow().subscribe(
        this, [this, first = true](const std::optional<SessionWindowKey>& key) mutable {
            if (!std::exchange(first, false))
                openDuplicateWindow(key);
        });

    connect(&m_windowEvents, &WindowEventBus::requestRecoverSession, m_recovery,
            &SidebarRecovery::handleRecoverSessionRequest);
    connect(&m_windowEvents, &WindowEventBus::requestQuickRecoverSession, m_recovery,
            &SidebarRecovery::handleQuickRecoverRequest);
    connect(&m_windowEvents, &WindowEventBus::requestRecoverDetached, m_recovery,
            &SidebarRecovery::handleRecoverDetachedRequest);
}

// The workspaces section and followGroups() both take their inputs from here and so work from the
// same services. The list is positional: its order must match the fields of SessionGroupInputs.
SessionGroupInputs SidebarView::groupInputs() const {
    return {m_services.savedServers,    m_services.directory,
            m_services.staleSnapshots,  m_services.detachedConversations,
            m_services.detachedAssists, m_services.titles,
            m_services.favorites,       m_services.windows,
            m_services.workspaces,      m_services.statusSampling,
            m_services.groupChanges};
}

// Gives the groups a redraw of their own. Ticking a session, for example, refreshes this section
// without running rebuild(), which does not follow the selection.
void SidebarView::followGroups() {
    // The section hears the samples in the change itself, so that a sample redraws only its
    // sessions' rows.
    auto* const groups = new NextTurnRedraw([this] { m_groups->refresh(); }, this);
    groupInputs().changes.followUnsampled(*groups);
    groups->follow(m_windowFocus.serverId());
    groups->follow(m_windowFocus.sessionName());
    groups->follow(m_windowFocus.socketName());
    groups->follow(m_selection.selectMode());
    groups->follow(m_selection.selected());
}

// No widget is created again here. The select bar is hidden while there are no servers, the new
// terminal row while there is none to start on, and a hidden row keeps the server it was last
// given.
void SidebarView::rebuild() {
    const QList<Server>& servers = m_services.savedServers.servers().get();
    m_selectBar->setVisible(!servers.isEmpty());
    const std::optional<Server> quickStart = quickStartServer(servers);
    m_newTerminalSection->setVisible(quickStart.has_value());
    if (quickStart)
        m_newTerminalRow->setServer(*quickStart);
    applyTitle();
}

// The window title is written on each call that may set it, even if the text is the same, because
// a terminal may have put its own label there in between. The signal goes out only when the text
// differs from the last one. While the view is itself the window, no window title is set.
void SidebarView::applyTitle() {
    const QString title = navigationTitle();
    // A shown terminal titles the window with its label; the sidebar's title waits until it goes.
    if (window() != this && !m_windowFocus.sessionName().get())
        window()->setWindowTitle(title);
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT navigationTitleChanged(title);
}

// The view may get its window only after construction, so the title is applied again on showing.
// This runs on each show, so the expansion is matched to the focused session each time as well.
void SidebarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyTitle();
    expandWorkspaceHoldingCurrentSession(AutoExpandTrigger::appeared);
}

void SidebarView::followFocus() {
    // A published value is stored after its subscribers hear of it: read the focus a turn later.
    // The focus publishes every assignment; only a new session moves the expansion, so rows
    // opened by hand stay open while the window keeps showing the same session.
    m_followedFocus = currentFocus();
    // Comparing with the stored focus makes several publishes count once. If server and session
    // change in the same turn, two checks are queued: the first finds a difference and stores the
    // new focus, the second finds none and does nothing.
    const auto changed = [this](const auto&) {
        QTimer::singleShot(0, this, [this] {
            if (std::exchange(m_followedFocus, currentFocus()) != m_followedFocus)
                expandWorkspaceHoldingCurrentSession(AutoExpandTrigger::focusChanged);
        });
    };
    m_windowFocus.serverId().subscribe(this, changed);
    m_windowFocus.sessionName().subscribe(this, changed);
    m_windowFocus.socketName().subscribe(this, changed);
}

SidebarView::FocusedSession SidebarView::currentFocus() const {
    return {m_windowFocus.serverId().get(), m_windowFocus.sessionName().get(),
            m_windowFocus.socketName().get()};
}

bool SidebarView::workspaceExpanded(const QUuid& workspaceId) const {
    return expandedWorkspaces.contains(workspaceId);
}

// A workspace is open when its id is in the set. Setting the state it already has returns early
// and costs no refresh.
void SidebarView::setWorkspaceExpanded(const QUuid& workspaceId, bool open) {
    if (open == expandedWorkspaces.contains(workspaceId))
        return;
    if (open)
        expandedWorkspaces.insert(workspaceId);
    else
        expandedWorkspaces.remove(workspaceId);
    m_workspaces->refreshNow();
}

// Replaces the whole set instead of adding to it. With A and B open and the session held by B and
// C, the result is B and C; a session held by no workspace closes them all. Without a focused
// session the set stays as it is, and the list scrolls to its top only if the view has just
// appeared.
void SidebarView::expandWorkspaceHoldingCurrentSession(AutoExpandTrigger trigger) {
    const std::optional<QUuid> serverId = m_windowFocus.serverId().get();
    const std::optional<QString> sessionName = m_windowFocus.sessionName().get();
    if (!serverId || !sessionName) {
        if (trigger == AutoExpandTrigger::appeared)
            scrollSidebarToTop();
        return;
    }
    QSet<QUuid> holding;
    for (const Workspace& workspace : m_services.workspaces.workspacesContainingSession(
             *sessionName, *serverId, m_windowFocus.socketName().get()))
        holding.insert(workspace.id);
    // An equal set needs no redraw, so showing the view again with the right workspaces open
    // leaves the rows alone.
    if (holding == expandedWorkspaces)
        return;
    expandedWorkspaces = std::move(holding);
    m_workspaces->refreshNow();
}

// Waits a turn because the rows may not have been laid out yet when the view is being shown.
void SidebarView::scrollSidebarToTop() {
    QTimer::singleShot(0, this, [this] {
        // The anchor's position is taken in the coordinates of the scrolled content. With the top
        // margin of 6 it lies at 6, so the bar goes there and not to 0.
        m_list->verticalScrollBar()->setValue(m_anchor->mapTo(m_list->widget(), QPoint()).y());
    });
}

// With "Untitled" and "Untitled 2" taken the result is "Untitled 3". Once all numbers up to 999
// are in use it returns the plain name again, so the result is not certain to be unique.
QString SidebarView::defaultNewWorkspaceName() const {
    QSet<QString> taken;
    // Names are brought to one Unicode form first, so that an accented letter counts as the same
    // whether it is stored as one character or as a letter with a combining mark.
    for (const Workspace& workspace : m_services.workspaces.workspaces().get())
        taken.insert(workspace.name.normalized(QString::NormalizationForm_C));
    const QString base = tr("Untitled");
    if (!taken.contains(base))
        return base;
    for (int number = 2; number <= 999; ++number) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(number);
        if (!taken.contains(candidate))
            return candidate;
    }
    return base;
}

void SidebarView::addNewWorkspaceAndStartRename() {
    const QUuid id = m_services.workspacesAsking.addWorkspace(defaultNewWorkspaceName());
    // The new workspace is marked as open and as waiting for its rename before the refresh is
    // scheduled, so both are in place when the section redraws.
    expandedWorkspaces.insert(id);
    pendingRenameWorkspaceId = id;
    m_workspaces->scheduleRefresh();
}

// Although const, this also records the session shown last, so a call while a session is focused
// affects the order that later calls return without one.
QList<Workspace> SidebarView::sortedWorkspaces() const {
    QList<Workspace> sorted = WorkspaceNameOrder::sorted(m_services.workspaces.workspaces().get());
    // The workspace of the session shown last stays first while the window shows none (a page,
    // the settings), so that opening its page does not move its row; another session moves it.
    if (const FocusedSession focus = currentFocus(); focus.serverId && focus.sessionName)
        m_lastShownSession = focus;
    const FocusedSession& shown = m_lastShownSession;
    if (!shown.serverId || !shown.sessionName)
        return sorted;
    const QList<Workspace> holding = m_services.workspaces.workspacesContainingSession(
        *shown.sessionName, *shown.serverId, shown.socketName);
    if (holding.isEmpty())
        return sorted;
    // If several workspaces hold the session, the first one the service returns is the one moved.
    const auto focused = std::find_if(sorted.begin(), sorted.end(), [&](const Workspace& w) {
        return w.id == holding.first().id;
    });
    // Only the focused workspace changes its place: A, B, C, D with C focused becomes C, A, B, D.
    // A workspace that is missing from the sorted list leaves the order alone.
    if (focused != sorted.end())
        std::rotate(sorted.begin(), focused, focused + 1);
    return sorted;
}

// A second call replaces an open sheet. The old one is disconnected before it is closed, so its
// finished signal no longer touches the target, and an empty target just closes the sheet.
void SidebarView::setNewTagTarget(std::optional<SessionStateKey> target) {
    if (m_newTagSheet) {
        m_newTagSheet->disconnect(this);
        m_newTagSheet->close();
    }
    m_newTagTarget = std::move(target);
    if (!m_newTagTarget)
        return;
    m_newTagSheet = TagSheets::openNewTag(m_services.curation, m_services.curationAsking,
                                          *m_newTagTarget, this);
    // When the user closes the sheet, the target is cleared with it, so a target stays set only
    // while its sheet is up.
    connect(m_newTagSheet, &QDialog::finished, this, [this] { m_newTagTarget.reset(); });
}

// Follows the same order as setNewTagTarget(): cut off and close the old sheet, store the target,
// then open a new sheet if there is a target.
void SidebarView::setRecoverTarget(std::optional<RecoverSessionContext> target) {
    if (m_recoverSheet) {
        m_recoverSheet->disconnect(this);
        m_recoverSheet->close();
    }
    m_recoverTarget = std::move(target);
    if (!m_recoverTarget)
        return;
    m_recoverSheet =
        new RecoverSessionSheet(m_services.recoveryAsking, m_windowEvents,
                                m_recoverTarget->serverId, m_recoverTarget->workspaceId, this);
    // The sheet deletes itself once closed; nothing here deletes it.
    m_recoverSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_recoverSheet, &QDialog::finished, this, [this] { m_recoverTarget.reset(); });
    m_recoverSheet->open();
}

// Asking again while the sheet is open keeps that sheet. It needs no disconnecting before it is
// closed, as its finished handler only sets the flag to false, which is the value already stored.
void SidebarView::setShowingManageTags(bool showing) {
    m_showingManageTags = showing;
    if (!showing) {
        if (m_manageTagsSheet)
            m_manageTagsSheet->close();
        return;
    }
    if (m_manageTagsSheet)
        return;
    m_manageTagsSheet =
        TagSheets::openManageTags(m_services.curation, m_services.curationAsking, this);
    connect(m_manageTagsSheet, &QDialog::finished, this, [this] { m_showingManageTags = false; });
}

// Entering and leaving the viewport switches the hold on the rows, but the event still goes on to
// the base class. Only the handled keys are consumed.
bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    // Arrow keys walk the sidebar's controls as Tab does; the menu key (or Shift+F10) opens
    // the context menu of the control, or of the row holding it.
    if (watched == m_list->viewport() &&
        (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        m_rowPlaceHold->setHeld(event->type() == QEvent::Enter);
    auto* const control = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && control) {
        const auto* const press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Returning true afterwards keeps the control from acting on the arrow key too, which
            // would otherwise do two things at once.
            focusNextPrevChild(key == Qt::Key_Down);
            return true;
        }
        if (key == Qt::Key_Menu ||
            (key == Qt::Key_F10 && press->modifiers() == Qt::ShiftModifier)) {
            // Without a pointer the menu needs a made-up position: a third across and halfway
            // down, so (80, 15) in a control of 240 by 30.
            const QPoint at(control->width() / 3, control->height() / 2);
            QContextMenuEvent request(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
            // The event is delivered before sendEvent() returns, so it can live on the stack. If
            // the control ignores it, Qt offers it to the parents in turn, which is how the row
            // gets to show its menu.
            QCoreApplication::sendEvent(control, &request);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The flag and the sheet go together: false closes the sheet, and closing the sheet sets the flag
// to false. An open sheet is kept when true is set again. No server is passed to the factory here,
// and the callback receives the id for openNewlyAddedServer().
void SidebarView::setShowingAddServer(bool showing) {
    m_showingAddServer = showing;
    if (!showing) {
        if (m_addServerSheet)
            m_addServerSheet->close();
        return;
    }
    if (m_addServerSheet)
        return;
    AddServerView* const sheet = m_services.makeAddServer(
        std::nullopt, [this](const QUuid& id) { openNewlyAddedServer(id); }, this,
        m_environment.addServer);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_showingAddServer = false; });
    m_addServerSheet = sheet;
    sheet->open();
}

// Unlike the sheet for adding, an open one is replaced, since the new call may be about another
// server. Its signals are cut first, so that closing it does not clear m_editingServer. No
// callback is passed, as there is no new server to open.
void SidebarView::setEditingServer(std::optional<Server> server) {
    if (m_editServerSheet) {
        m_editServerSheet->disconnect(this);
        m_editServerSheet->close();
    }
    m_editingServer = std::move(server);
    if (!m_editingServer)
        return;
    AddServerView* const sheet =
        m_services.makeAddServer(m_editingServer, {}, this, m_environment.addServer);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_editingServer.reset(); });
    m_editServerSheet = sheet;
    sheet->open();
}

// The new value is stored before the old dialog is closed, so the disconnect is essential: the
// dialog's finished handler would otherwise clear the value just set and the new question would
// not appear.
void SidebarView::setServerPendingDeletion(std::optional<Server> server) {
    m_serverPendingDeletion = std::move(server);
    if (m_deleteConfirmation) {
        m_deleteConfirmation->disconnect(this);
        m_deleteConfirmation->close();
        // This can run inside a click on one of the dialog's own buttons, so the dialog is deleted
        // later, once that click has been dealt with.
        m_deleteConfirmation->deleteLater();
    }
    if (m_serverPendingDeletion)
        presentDeleteConfirmation();
}

// Needs a pending server, as the value is dereferenced unchecked; setServerPendingDeletion() tests
// it first. The copy keeps the texts independent of the member.
void SidebarView::presentDeleteConfirmation() {
    const Server server = *m_serverPendingDeletion;
    auto* const dialog = new QMessageBox(QMessageBox::Warning, deletionTitle(server),
                                         deletionTitle(server), QMessageBox::NoButton, this);
    dialog->setObjectName(QStringLiteral("deleteServerConfirmation"));
    // The texts contain names entered for the server, which are to appear as written and not be
    // read as markup.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setInformativeText(deletionMessage(server));
    QPushButton* const remove =
        dialog->addButton(tr("Delete ") + server.displayName, QMessageBox::DestructiveRole);
    QPushButton* const cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Both Enter on the default button and Escape lead to Cancel, so deleting takes a deliberate
    // choice of the other button.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    // The id is captured by value because clearing the pending server empties the member. That
    // call also disconnects the dialog, so its finished handler does not run after a deletion.
    connect(remove, &QPushButton::clicked, this, [this, id = server.id] {
        m_services.savedServersAsking.deleteServer(id);
        setServerPendingDeletion(std::nullopt);
    });
    // Cancel, Escape or closing the window: the server stays and nothing is pending.
    connect(dialog, &QMessageBox::finished, this, [this] {
        if (m_serverPendingDeletion)
            setServerPendingDeletion(std::nullopt);
    });
    m_deleteConfirmation = dialog;
    dialog->open();
}

// Without a server the general word stands in for the name and the title reads "Delete server?".
QString SidebarView::deletionTitle(const std::optional<Server>& server) {
    return tr("Delete ") + (server ? server->displayName : tr("server")) + QLatin1Char('?');
}

QString SidebarView::deletionMessage(const Server& server) {
    return tr("This removes ") + server.displayName + QStringLiteral(" (") + server.username +
           QLatin1Char('@') + server.hostname +
           tr(") and its saved password or key from this device. Sessions already running on the "
              "server keep running — you can add it again anytime.");
}

// Closing a group touches only that group, while opening one also closes every other group outside
// the kept set. With starred and inProgress open, opening rateLimited leaves starred and
// rateLimited. The method only stores the set and redraws nothing.
void SidebarView::setPseudoExpansion(PseudoWorkspaceKind kind, bool open) {
    if (!open) {
        m_expandedPseudo.remove(kind);
        return;
    }
    static const QSet<PseudoWorkspaceKind> keptOpen{
        PseudoWorkspaceKind::recentlyUsed, PseudoWorkspaceKind::attentionNeeded,
        PseudoWorkspaceKind::rateLimited, PseudoWorkspaceKind::starred};
    QSet<PseudoWorkspaceKind> next = m_expandedPseudo & keptOpen;
    next.insert(kind);
    m_expandedPseudo = std::move(next);
}

// inProgress starts open although it is not among the groups setPseudoExpansion() keeps, so it
// closes when another group is opened.
QSet<PseudoWorkspaceKind> SidebarView::initialPseudoExpansion() {
    return {PseudoWorkspaceKind::attentionNeeded, PseudoWorkspaceKind::rateLimited,
            PseudoWorkspaceKind::recentlyUsed, PseudoWorkspaceKind::starred,
            PseudoWorkspaceKind::inProgress};
}

// An active workspace whose id is no longer in the list is treated like none, and the title says
// "All sessions". In the same way an unknown focused server leaves the server name empty.
QString SidebarView::navigationTitle() const {
    QString workspaceName = tr("All sessions");
    if (const std::optional<QUuid> active = m_services.workspaces.activeWorkspaceId().get())
        for (const Workspace& workspace : m_services.workspaces.workspaces().get())
            if (workspace.id == *active) {
                workspaceName = workspace.name;
                break;
            }
    const QList<Server>& servers = m_services.savedServers.servers().get();
    std::optional<QString> serverName;
    if (const std::optional<QUuid> focused = m_windowFocus.serverId().get())
        for (const Server& server : servers)
            if (server.id == *focused) {
                serverName = server.displayName;
                break;
            }
    return WindowTitle::sessionsWindow(workspaceName, serverName, servers.size());
}

// The first server marked as default wins, wherever it stands; without one the first in the list
// is taken. With a, b and c and the mark on b the result is b. An empty list gives no server,
// which hides the new terminal row and stops addTerminal().
std::optional<Server> SidebarView::quickStartServer(const QList<Server>& servers) {
    for (const Server& server : servers)
        if (server.isDefault)
            return server;
    if (servers.isEmpty())
        return std::nullopt;
    return servers.first();
}

CompactSpecialGroupsBar& SidebarView::compactGroups() const {
    return m_groups->compactBar();
}

void SidebarView::openSelectedSessions() {
    m_selectBar->openSelectedSessions();
}

void SidebarView::routeWindow(const SidebarSelection& selection) {
    Q_EMIT m_windowEvents.openSidebar(WindowRequestInfo::selection(selection));
}

void SidebarView::openDuplicateWindow(const std::optional<SessionWindowKey>& key) {
    if (!key)
        return;
    m_openWindow(*key);
    // The request is stored after its subscribers hear of it: clear it a turn later, unless a
    // newer one has taken its place.
    QTimer::singleShot(0, this, [this, handled = *key] {
        m_services.creationAsking.noteDuplicateWindowOpened(handled);
    });
}

// A default launcher goes into the middle of the text: "New X terminal on web" for a launcher
// labelled X, and "New terminal on web" without one.
QString SidebarView::newTerminalButtonLabel(const Server& server) const {
    if (const std::optional<TerminalLauncher> launcher = m_services.preferences.defaultLauncher())
        return tr("New ") + launcher->displayLabel() + tr(" terminal on ") + server.displayName;
    return tr("New terminal on ") + server.displayName;
}

// This method, startNewTerminalUsingToken() and addTerminal() share m_creatingTerminal. While one
// start is running, a further request from any of them is dropped, not queued. The flag is set
// before the task starts, so a double click cannot slip a second one in.
void SidebarView::startNewTerminal(const QUuid& serverId, std::optional<QString> command,
                                   bool inNewWindow) {
    if (m_creatingTerminal.get())
        return;
    m_creatingTerminal.set(true);
    // The workspace is read before the wait, so the session is filed where the user was when
    // asking, even if another workspace is activated in the meantime.
    const std::optional<QUuid> workspace = m_services.workspaces.activeWorkspaceId().get();
    // The task may outlive the view, so it holds the view only weakly. It has its own pointer to
    // the creation service, which must stay alive until the call returns.
    TaskHandle::start([self = QPointer<SidebarView>(this), creation = &m_services.creationAsking,
                       serverId, command, workspace,
                       inNewWindow](CancellationToken) -> QCoro::Task<void> {
        std::optional<QString> name;
        bool cancelled = false;
        // A named request: GCC 12 destroys a braced temporary of a co_await expression twice.
        SessionCreationAsking::NewSessionRequest request{
            .name = std::nullopt, .fileInto = workspace, .command = command};
        try {
            name = co_await creation->createSession(serverId, std::move(request));
        } catch (const CancellationError&) {
            cancelled = true;
        }
        // The view may have been destroyed during the wait, so this check comes before any use of
        // self.
        if (!self)
            co_return;
        // The flag is cleared ahead of the branches below, so that a cancelled or failed start
        // does not block the next one.
        self->m_creatingTerminal.set(false);
        // Cancelling is no failure and ends silently; only a start that returns no name leads to
        // the toast.
        if (cancelled)
            co_return;
        if (name)
            self->openCreatedTerminal({serverId, *name, std::nullopt, std::nullopt}, inNewWindow);
        else
            self->showQuickRecoverToast(
                QuickRecoverToast{QUuid::createUuid(), QuickRecoverToast::Kind::failure,
                                  self->newTerminalFailureMessage(serverId)});
    });
}

// Works like startNewTerminal(), but the request goes to the account service. The account socket
// is read before the wait and goes into the target together with the session name, as the name
// alone would not tell which socket the session is on.
void SidebarView::startNewTerminalUsingToken(const QUuid& serverId, const QString& email,
                                             bool inNewWindow) {
    if (m_creatingTerminal.get())
        return;
    m_creatingTerminal.set(true);
    const std::optional<QUuid> workspace = m_services.workspaces.activeWorkspaceId().get();
    TaskHandle::start([self = QPointer<SidebarView>(this),
                       accounts = &m_services.tokenAccountsAsking,
                       socket = m_services.tokenAccounts.accountSocket(), serverId, email,
                       workspace, inNewWindow](CancellationToken) -> QCoro::Task<void> {
        std::optional<QString> name;
        try {
            name = co_await accounts->createSessionUsingToken(serverId, email, workspace);
        } catch (const CancellationError&) {
            // Cancelling is treated like a start without a session: the flag is cleared and no
            // window or toast appears.
            name.reset();
        }
        if (!self)
            co_return;
        self->m_creatingTerminal.set(false);
        // A start that made no session says why where the model publishes the server's state.
        if (name)
            self->openCreatedTerminal({serverId, *name, socket, std::nullopt}, inNewWindow);
    });
}

// In the same window the target is sent as an event on the window's bus. For a window of its own
// it becomes a key, and the expansion request follows the opening, in the same order as for ticked
// sessions.
void SidebarView::openCreatedTerminal(const SessionNavigationTarget& target, bool inNewWindow) {
    if (!inNewWindow) {
        Q_EMIT m_windowEvents.openSession(target);
        return;
    }
    const SessionWindowKey key{target.serverId, target.sessionName, target.socketName,
                               target.title};
    m_openWindow(key);
    m_services.windowsAsking.requestExpandSessionWindow(key);
}

// Starts on the quick-start server and files the session in the given workspace, which need not be
// the active one. Without a server, or while another start is running, it does nothing.
void SidebarView::addTerminal(const QUuid& workspaceId) {
    const std::optional<Server> server = quickStartServer(m_services.savedServers.servers().get());
    if (!server || m_creatingTerminal.get())
        return;
    m_creatingTerminal.set(true);
    TaskHandle::start([self = QPointer<SidebarView>(this), creation = &m_services.creationAsking,
                       serverId = server->id, workspaceId](CancellationToken) -> QCoro::Task<void> {
        std::optional<QString> name;
        // The request names no workspace to file into, because the item is added by hand below;
        // naming one here as well would file the session twice.
        SessionCreationAsking::NewSessionRequest request;
        try {
            name = co_await creation->createSession(serverId, std::move(request));
        } catch (const CancellationError&) {
            name.reset();
        }
        if (!self)
            co_return;
        self->m_creatingTerminal.set(false);
        // No toast is shown here, neither for a failed start nor for a cancelled one.
        if (!name)
            co_return;
        WorkspaceItem item;
        item.id = QUuid::createUuid();
        item.serverId = serverId;
        item.tmuxSessionName = *name;
        // The item is added before the session is opened, so the workspace already holds it when
        // the focus moves there and the expansion looks for workspaces with that session.
        self->m_services.workspacesAsking.addItem(item, workspaceId);
        Q_EMIT self->m_windowEvents.openSession({serverId, *name, std::nullopt, std::nullopt});
    });
}

// Prefers the diagnostic of the server's connection, with the suggested action after a space:
// "Timed out." and "Check the network." become "Timed out. Check the network." Without a
// diagnostic the general sentence is used, so the toast always has a text to show.
QString SidebarView::newTerminalFailureMessage(const QUuid& serverId) {
    const ServerPresentationProjection projection =
        m_services.connectionsAsking.presentationProjection(serverId);
    if (const std::optional<ConnectionDiagnostic>& failure = projection.failureDiagnostic()) {
        if (failure->suggestedAction)
            return failure->userFacingMessage + QLatin1Char(' ') + *failure->suggestedAction;
        return failure->userFacingMessage;
    }
    return tr("Couldn't start a new terminal on this server.");
}

} // namespace pelicarte
