/*
 * Shows a server's sessions as a column of row widgets, with a toolbar, banners, an empty state, a
 * footer and a section of ended sessions around them. Notices from the services only schedule a
 * refresh for the next turn of the event loop. The refresh reads the state anew, splits the
 * sessions into live and ended, and reuses row widgets by session id. Events of the rows pass
 * through eventFilter to rowEvent, which turns them into taps, drags, menus and focus moves. A tap
 * then changes the selection, signals the window event bus or asks for a new window.
 */
#include "PelicarteKit/sessions/SessionListView.h"
#include "PelicarteKit/creation/SessionCreation.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/directory/SessionDirectory.h"
#include "PelicarteKit/directory/StaleSnapshots.h"
#include "PelicarteKit/discovery/SessionDiscovery.h"
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/onboarding/StaleSnapshotBanner.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/sessions/AuthRetriesPausedBanner.h"
#include "PelicarteKit/sessions/ConnectionFailureBanner.h"
#include "PelicarteKit/sessions/EmptySessionsView.h"
#include "PelicarteKit/sessions/EndedSessionRow.h"
#include "PelicarteKit/sessions/EndedSessionsSection.h"
#include "PelicarteKit/sessions/FavoriteMenus.h"
#include "PelicarteKit/sessions/MenuSymbols.h"
#include "PelicarteKit/sessions/SessionAccountMenus.h"
#include "PelicarteKit/sessions/WorkspaceMembershipMenu.h"
#include "PelicarteKit/sessions/WorkspacePicker.h"
#include "PelicarteKit/shell/IconTooltip.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/policy/SessionMoveSelection.h"
#include "PelicarteCore/presentation/IconLabels.h"
#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr qsizetype sessionListHeadlineLength = 140;

// Runs the work unless the feature it belongs to has gone.
void sessionListStart(QObject& feature, std::function<QCoro::Task<void>()> work) {
    TaskHandle::start([feature = QPointer<QObject>(&feature),
                       work = std::move(work)](CancellationToken) -> QCoro::Task<void> {
        // Checked once, before the work begins; a feature that goes away later is not noticed
        // here.
        if (feature)
            co_await work();
    });
}

} // namespace

// The pickers are created without a parent and are handed to the scrolled content below, which
// then owns them. The row and empty-state layouts likewise get their owner when they are added to
// the content layout.
SessionListView::SessionListView(const QUuid& serverId, Services services,
                                 WindowEventBus& windowEvents, SessionRow::Clock now,
                                 QWidget* parent)
    : QWidget(parent), m_serverId(serverId), m_services(std::move(services)),
      m_windowEvents(windowEvents), m_now(std::move(now)), m_toolbar(new QToolBar(this)),
      m_banners(new QWidget(this)), m_bannerLayout(new QVBoxLayout(m_banners)),
      m_rowLayout(new QVBoxLayout), m_notFound(new QLabel(tr("Server not found."), this)),
      m_footer(new QLabel(this)),
      m_pickerHeader(new WorkspacePicker(m_services.workspaces, WorkspacePicker::Layout::header)),
      m_pickerRow(new WorkspacePicker(m_services.workspaces, WorkspacePicker::Layout::row)),
      m_emptyLayout(new QVBoxLayout), m_ended(new EndedSessionsSection(this)),
      m_accountMenus(new SessionAccountMenus(
          m_services.tokenAccounts, m_services.workspaces, serverId,
          [this](const SessionNavigationTarget& target) { openSession(target); }, this)) {
    setObjectName(QStringLiteral("sessionList"));
    auto* const outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildToolbar();
    outer->addWidget(m_toolbar);
    auto* const scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* const content = new QWidget(scroll);
    auto* const contentLayout = new QVBoxLayout(content);
    // Banners and the empty state lie above the rows, where they scroll rather than being
    // squeezed when the window is short.
    m_banners->setParent(content);
    m_bannerLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_banners);
    // Both pickers stay in the layout and refresh shows at most one: this one with the empty
    // state, the header one above live rows.
    m_pickerRow->setParent(content);
    contentLayout->addWidget(m_pickerRow);
    contentLayout->addLayout(m_emptyLayout);
    m_pickerHeader->setParent(content);
    contentLayout->addWidget(m_pickerHeader);
    m_rowLayout->setSpacing(2);
    contentLayout->addLayout(m_rowLayout);
    m_footer->setWordWrap(true);
    contentLayout->addWidget(m_footer);
    m_ended->setParent(content);
    contentLayout->addWidget(m_ended);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    m_notFound->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_notFound);
    connect(m_ended, &EndedSessionsSection::dismissRequested, this,
            &SessionListView::dismissEndedSession);

    // One generic lambda serves publications of different types, since the published value is
    // ignored and refresh reads the services itself.
    const auto later = [this](const auto&) { scheduleRefresh(); };
    m_services.savedServers.servers().subscribe(this, later);
    m_services.directory.sessionsByServerId.subscribe(this, later);
    m_services.staleSnapshots.staleSnapshotSince.subscribe(this, later);
    m_services.directory.sessionLabelsByServerId.subscribe(this, later);
    m_services.statusSampling.sessionStates().subscribe(this, later);
    m_services.workspaces.workspaces.subscribe(this, later);
    m_services.workspaces.activeWorkspaceId.subscribe(this, later);
    // Only this server's attempts and paused retries change what the list shows.
    m_services.connections.serverChanges().subscribe(
        this, [this](const ServerConnections::ServerChanges::Changes& changed) {
            if (changed.contains(m_serverId))
                scheduleRefresh();
        });
    // The subscriptions may already have scheduled a refresh. The view is filled at once instead,
    // and with the mark cleared a notice that arrives before that timer fires gets a refresh of
    // its own.
    m_refreshPending = false;
    refresh();
}

void SessionListView::buildToolbar() {
    const QColor ink = palette().color(QPalette::Text);
    m_newSession = m_toolbar->addAction(MenuSymbols::icon(QStringLiteral("plus.circle"), ink),
                                        tr("New session"), this, &SessionListView::startNewSession);
    QAction* const refreshAction =
        m_toolbar->addAction(MenuSymbols::icon(QStringLiteral("arrow.clockwise"), ink),
                             tr("Refresh"), this, &SessionListView::refreshServerSessions);
    const std::pair<QAction*, QLatin1String> tips[] = {
        {m_newSession, IconLabels::newSession}, {refreshAction, IconLabels::refreshSessions}};
    for (const auto& [action, label] : tips)
        if (QWidget* const button = m_toolbar->widgetForAction(action)) {
            iconTooltip(*button, label, false);
            // Tab reaches the buttons, but a click on one leaves the keyboard focus where it was,
            // for instance on a row.
            button->setFocusPolicy(Qt::TabFocus);
        }
}

void SessionListView::refreshServerSessions() {
    const QUuid serverId = m_serverId;
    // The task is tied to the discovery feature and not to this view, so it carries its own copies
    // of the function and the id and can go on after the view has closed.
    sessionListStart(m_services.discovery, [refresh = m_services.refreshSessions, serverId] {
        return refresh(serverId);
    });
}

// A publication announces before it stores: read the model once the change has landed.
void SessionListView::scheduleRefresh() {
    // Several notices in one turn share a single refresh.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        // A refresh may delete the row being dragged, so it is put off and noted; dragRow makes up
        // for it when the drag is over.
        if (m_rowDragActive) {
            m_refreshAfterDrag = true;
            return;
        }
        refresh();
    });
}

QList<TmuxSession> SessionListView::workspaceSessions() const {
    const QList<TmuxSession> visible = m_services.labels.visibleSessions(m_serverId);
    const std::optional<QUuid> active = m_services.workspaces.activeWorkspaceId.get();
    if (!active)
        return visible;
    for (const Workspace& workspace : m_services.workspaces.workspaces.get()) {
        if (workspace.id != *active)
            continue;
        // Name and socket count together: two sessions of the same name on different sockets are
        // held separately.
        QList<SessionIdentity> held;
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == m_serverId)
                held.append({item.tmuxSessionName, item.socketName});
        // Walks the visible sessions rather than the workspace's items, which keeps their order
        // and leaves out items without a visible session.
        QList<TmuxSession> shown;
        for (const TmuxSession& session : visible)
            if (held.contains(SessionIdentity{session.name, session.socketName}))
                shown.append(session);
        return shown;
    }
    // An active id that matches no workspace hides nothing.
    return visible;
}

int SessionListView::otherWorkspaceCount(const QList<TmuxSession>& shown) const {
    const std::optional<QUuid> active = m_services.workspaces.activeWorkspaceId.get();
    // A set, so a session held by two other workspaces counts once.
    QSet<SessionIdentity> elsewhere;
    for (const Workspace& workspace : m_services.workspaces.workspaces.get())
        if (workspace.id != active)
            for (const WorkspaceItem& item : workspace.items)
                if (item.serverId == m_serverId)
                    elsewhere.insert({item.tmuxSessionName, item.socketName});
    // Sessions shown here are not hidden, even if another workspace holds them too. With a, b and
    // c visible, a shown, and a and b held elsewhere, only b remains and the count is 1; c is in
    // no other workspace and is not counted.
    for (const TmuxSession& session : shown)
        elsewhere.remove({session.name, session.socketName});
    int count = 0;
    // Counting over the visible sessions leaves out workspace items whose session is not visible.
    for (const TmuxSession& session : m_services.labels.visibleSessions(m_serverId))
        count += elsewhere.contains({session.name, session.socketName});
    return count;
}

// A count of 1 gives "1 more session", while 0 and 3 give "0 more sessions" and "3 more sessions".
QString SessionListView::hiddenSessionsNote(int hiddenCount) {
    return QString::number(hiddenCount) + tr(" more session") +
           (hiddenCount == 1 ? QString() : QStringLiteral("s")) +
           tr(" in other workspaces. Use the workspace picker above to switch.");
}

QString SessionListView::footerText() const {
    // isHidden looks at the footer's own flag, so the text is reported even while the window
    // around it is not on screen.
    return m_footer->isHidden() ? QString() : m_footer->text();
}

void SessionListView::refresh() {
    // The local copy keeps the iterator below valid to the end of the method.
    const QList<Server> servers = m_services.savedServers.servers().get();
    const auto server = std::find_if(servers.cbegin(), servers.cend(),
                                     [this](const Server& s) { return s.id == m_serverId; });
    const bool found = server != servers.cend();
    m_notFound->setVisible(!found);
    m_banners->setVisible(found);
    m_toolbar->setVisible(found);
    m_newSession->setEnabled(!m_startingNewSession);
    if (!found) {
        // Empty lists delete the live rows and clear the ended section, so nothing of a removed
        // server can be clicked.
        refreshRows({});
        refreshEnded({});
        m_footer->hide();
        m_pickerHeader->hide();
        m_pickerRow->hide();
        return;
    }
    setWindowTitle(server->displayName);
    const QList<TmuxSession> sessions = workspaceSessions();
    const auto& states = m_services.statusSampling.sessionStates().get();
    QList<TmuxSession> live;
    QList<TmuxSession> ended;
    // A session without a sample counts as busy and goes among the live ones.
    for (const TmuxSession& session : sessions)
        (states.value({m_serverId, session.name, session.socketName}, AwaitingState::agentBusy) ==
                 AwaitingState::shellAfterAgent
             ? ended
             : live)
            .append(session);
    refreshBanners();
    refreshRows(live);
    refreshEnded(ended);
    // Compared with live and ended sessions alike, so an ended session of this workspace is not
    // reported as hidden.
    const int hidden = otherWorkspaceCount(sessions);
    m_footer->setText(hiddenSessionsNote(hidden));
    // The note stands below live rows only; the empty state is given the same count itself.
    m_footer->setVisible(!live.isEmpty() && hidden > 0);
    m_pickerHeader->setVisible(!live.isEmpty());
    // Made anew each time, because its names, count and callback are handed over at construction.
    // Deleting the widget also takes it out of its layout.
    delete m_empty;
    m_empty = nullptr;
    const auto phase = m_services.connections.presentationProjection(m_serverId).phase.kind();
    using Kind = ServerPresentationProjection::Phase::Kind;
    // Before the first listing nothing is known about the server's sessions.
    const bool listed = m_services.directory.sessionsByServerId.get().contains(m_serverId);
    // While the server is connecting or has failed, the banner speaks for it, and a claim that
    // there are no sessions would be premature.
    const bool emptyState =
        listed && live.isEmpty() && (phase == Kind::idle || phase == Kind::connected);
    m_pickerRow->setVisible(emptyState);
    if (emptyState) {
        const std::optional<QUuid> active = m_services.workspaces.activeWorkspaceId.get();
        QString workspaceName;
        for (const Workspace& workspace : m_services.workspaces.workspaces.get())
            if (active && workspace.id == *active)
                workspaceName = workspace.name;
        m_empty = new EmptySessionsView(
            server->displayName, workspaceName, hidden, [this] { startNewSession(); },
            m_pickerRow->parentWidget());
        // The view may replace one that was showing a start in progress, so the state is passed
        // on.
        m_empty->setStarting(m_startingNewSession);
        m_emptyLayout->addWidget(m_empty);
    }
    // Decided last, from what refreshBanners left in the layout; an empty container would still
    // take up spacing.
    m_banners->setVisible(m_bannerLayout->count() > 0);
}

void SessionListView::refreshEnded(const QList<TmuxSession>& ended) {
    QList<EndedSessionsSection::Entry> entries;
    for (const TmuxSession& session : ended)
        entries.append({session, m_services.labels.displayLabel(session, m_serverId)});
    m_ended->setEntries(entries);
    m_ended->setVisible(!entries.isEmpty());
}

void SessionListView::refreshBanners() {
    // takeAt returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so the two are deleted separately.
    while (QLayoutItem* item = m_bannerLayout->takeAt(0)) {
        // Refreshes run from the event loop, never inside a banner's own click.
        if (item->widget())
            delete item->widget();
        delete item;
    }
    const ServerPresentationProjection projection =
        m_services.connections.presentationProjection(m_serverId);
    using Kind = ServerPresentationProjection::Phase::Kind;
    const auto stale = m_services.staleSnapshots.staleSnapshotSince.get().constFind(m_serverId);
    const QUuid serverId = m_serverId;
    const Server* const saved = m_services.savedServers.savedServer(serverId);
    const QString name = saved ? saved->displayName : QString();
    switch (projection.phase.kind()) {
    case Kind::failed:
        m_bannerLayout->addWidget(new ConnectionFailureBanner(
            *projection.phase.diagnostic(), [this] { refreshServerSessions(); },
            [this, serverId] {
                // The sessions are fetched again only if the call reports success.
                if (m_services.connections.trustNewHostIdentity(serverId))
                    refreshServerSessions();
            },
            m_banners));
        break;
    case Kind::connecting: {
        auto* const progress = new QProgressBar(m_banners);
        // Equal limits make the bar a busy indicator, as there is no progress to measure.
        progress->setRange(0, 0);
        progress->setFormat(tr("Connecting to ") + name + tr("…"));
        progress->setTextVisible(true);
        progress->setAccessibleName(progress->format());
        m_bannerLayout->addWidget(progress);
        break;
    }
    case Kind::idle:
    case Kind::connected:
        // The notice about stale data appears only in these two phases; a failure or a running
        // attempt has its own banner.
        if (stale != m_services.staleSnapshots.staleSnapshotSince.get().cend()) {
            auto* const banner = new StaleSnapshotBanner(m_banners);
            banner->setSince(*stale);
            m_bannerLayout->addWidget(banner);
        }
        break;
    }
    // Stands outside the switch, so this banner can appear below that of any phase.
    if (m_services.connections.authRetryPausedServerIds().get().contains(serverId)) {
        m_bannerLayout->addWidget(new AuthRetriesPausedBanner(
            name,
            [this, serverId] {
                // The pause is lifted before the refresh asks the server again.
                m_services.connections.resumeAutomaticRetries(serverId);
                refreshServerSessions();
            },
            m_banners));
    }
}

SessionRow::Inputs SessionListView::rowInputs(const TmuxSession& session,
                                              const SessionRow* shown) const {
    SessionRow::Inputs in;
    in.session = session;
    in.displayLabel = m_services.labels.displayLabel(session, m_serverId);
    const SessionStateKey key{m_serverId, session.name, session.socketName};
    const auto& states = m_services.statusSampling.sessionStates().get();
    // A missing sample leaves the status empty, so the row can tell it from a busy session,
    // although refresh lists both as live.
    if (const auto state = states.constFind(key); state != states.cend())
        in.status = *state;
    const auto& stale = m_services.staleSnapshots.staleSnapshotSince.get();
    if (const auto since = stale.constFind(m_serverId); since != stale.cend())
        in.staleSince = *since;
    in.peekRawText =
        m_services.statusSampling.scrollbackText({m_serverId, session.name, session.socketName});
    // The agent and the headline follow from the command and the tail alone: a row whose two
    // are unchanged keeps them rather than reading its tail again.
    if (shown && shown->inputs().session.currentCommand == session.currentCommand &&
        shown->inputs().peekRawText == in.peekRawText) {
        in.agentKind = shown->inputs().agentKind;
        in.lastOutputLine = shown->inputs().lastOutputLine;
        return in;
    }
    // The agent is looked for in text freed of escape sequences, while the headline is given the
    // raw capture. Without a capture the agent has to follow from the command and an empty tail.
    const QString plainTail =
        in.peekRawText ? SessionStatus::stripANSI(*in.peekRawText) : QString();
    in.agentKind = AgentProfile::identify(session.currentCommand, std::nullopt, plainTail).kind;
    if (in.peekRawText)
        in.lastOutputLine =
            SessionStatus::activityHeadline(*in.peekRawText, sessionListHeadlineLength);
    return in;
}

void SessionListView::refreshRows(const QList<TmuxSession>& live) {
    QHash<QString, SessionRow*> kept;
    QList<SessionRow*> order;
    for (const TmuxSession& session : live) {
        // Taking each row out of the old map leaves there just the rows whose session is no longer
        // live.
        SessionRow* row = m_rowsById.take(session.id());
        if (row) {
            row->setInputs(rowInputs(session, row));
        } else {
            row = new SessionRow(rowInputs(session, nullptr), m_now, this);
            // Installed once, when the row is made; a kept row already has the filter.
            row->installEventFilter(this);
        }
        kept.insert(session.id(), row);
        order.append(row);
    }
    // The new rows were made before these are deleted, so none of them can have been given an old
    // row's address. The comparison of pointers below therefore notices every replacement.
    for (SessionRow* gone : std::as_const(m_rowsById))
        delete gone;
    m_rowsById = kept;
    // Touches the layout only when a row came, went or moved. Inserting a widget that the layout
    // already holds moves it, so going up from 0 puts old and new rows in order.
    if (order != m_rowOrder) {
        for (int i = 0; i < order.size(); ++i)
            m_rowLayout->insertWidget(i, order[i]);
        m_rowOrder = order;
    }
    // New rows do not carry the selection's tint yet.
    markSelection();
}

// The label travels as a title only when it says more than the name: a session "api" labelled
// "api" has none, one labelled "Backend" has that.
SessionNavigationTarget SessionListView::target(const TmuxSession& session,
                                                const QString& label) const {
    return {m_serverId, session.name, session.socketName,
            label == session.name ? std::nullopt : std::optional<QString>(label)};
}

void SessionListView::handleRowTap(const SessionIdentity& identity,
                                   const SessionNavigationTarget& target,
                                   Qt::KeyboardModifiers modifiers) {
    // Shift is tested first, so Shift with Control selects and opens nothing.
    if (modifiers & Qt::ShiftModifier) {
        // Toggles: remove reports false when the session was not selected, and then it is added.
        if (!m_selection.remove(identity))
            m_selection.insert(identity);
        markSelection();
        return;
    }
    // A tap without Shift ends the selection before it opens the session.
    m_selection.clear();
    markSelection();
    if (modifiers & Qt::ControlModifier)
        openInNewWindow(target);
    else
        openSession(target);
}

void SessionListView::openSession(const SessionNavigationTarget& target) {
    Q_EMIT m_windowEvents.openSession(target);
}

void SessionListView::openInNewWindow(const SessionNavigationTarget& target) {
    m_services.windows.requestOpenSessionWindow(
        SessionWindowKey{target.serverId, target.sessionName, target.socketName, target.title});
}

void SessionListView::markSelection() {
    for (SessionRow* row : std::as_const(m_rowOrder)) {
        const bool selected = m_selection.contains(
            SessionIdentity{row->inputs().session.name, row->inputs().session.socketName});
        // The Window colour set below is painted only while the row fills its own background.
        row->setAutoFillBackground(selected);
        QPalette colours = row->palette();
        QColor tint = colours.color(QPalette::Highlight);
        // Mostly transparent, so the row's text stays readable in its normal colour.
        tint.setAlphaF(0.18);
        colours.setColor(QPalette::Window, selected ? tint : QColor(Qt::transparent));
        row->setPalette(colours);
        row->setProperty("selected", selected);
    }
}

// The sequence that Up and Down walk through: the live rows as laid out, then the ended section's
// header and rows while that section is visible.
QList<QWidget*> SessionListView::keyboardOrder() const {
    QList<QWidget*> order(m_rowOrder.cbegin(), m_rowOrder.cend());
    if (m_ended->isVisible()) {
        order.append(&m_ended->header());
        for (EndedSessionRow* row : m_ended->rows())
            order.append(row);
    }
    return order;
}

// Returning true keeps the event from the watched widget. What rowEvent declines therefore still
// reaches the row's own handling.
bool SessionListView::eventFilter(QObject* watched, QEvent* event) {
    if (auto* const row = qobject_cast<SessionRow*>(watched))
        return rowEvent(row, row->inputs().session, row->inputs().displayLabel, event) ||
               QWidget::eventFilter(watched, event);
    if (auto* const row = qobject_cast<EndedSessionRow*>(watched))
        return rowEvent(row, row->session(), row->displayLabel(), event) ||
               QWidget::eventFilter(watched, event);
    // The header hands over key presses only and deals with the mouse itself. It stands for no
    // session, hence the empty arguments.
    if (watched == &m_ended->header() && event->type() == QEvent::KeyPress)
        return rowEvent(&m_ended->header(), {}, {}, event) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

bool SessionListView::rowEvent(QWidget* row, const TmuxSession& session, const QString& label,
                               QEvent* event) {
    // Three kinds of widget come here: live rows, ended rows and the ended section's header. This
    // flag sets the header apart, and liveRow marks the rows that can be dragged.
    const bool sessionRow = row != &m_ended->header();
    const SessionIdentity identity{session.name, session.socketName};
    const bool liveRow = qobject_cast<SessionRow*>(row) != nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is remembered as a possible start of a drag and still passed on to the row.
        if (liveRow)
            m_rowDrag.pressed(*static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseMove:
        return liveRow && dragRow(row, target(session, label), *static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_rowDrag.released();
        // A tap needs the left button released inside the row. On a live row the press must not
        // have become a drag either, or dropping a session would also open it.
        if (!sessionRow || mouse->button() != Qt::LeftButton ||
            !row->rect().contains(mouse->position().toPoint()) || (liveRow && m_rowDrag.dragged()))
            return false;
        handleRowTap(identity, target(session, label), mouse->modifiers());
        return true;
    }
    case QEvent::ContextMenu: {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = nullptr;
        // A live row gets the full menu and an ended one just Dismiss. The header gets none, and
        // its request is passed on.
        if (auto* const live = qobject_cast<SessionRow*>(row)) {
            menu = contextMenu(*live);
        } else if (sessionRow) {
            menu = new QMenu(this);
            QAction* const dismiss = menu->addAction(tr("Dismiss"));
            MenuSymbols::set(*dismiss, QStringLiteral("xmark"));
            // The session is captured by value, because a refresh may delete the row while its
            // menu is open.
            connect(dismiss, &QAction::triggered, this,
                    [this, session] { dismissEndedSession(session); });
        }
        if (!menu)
            return false;
        // popup returns at once and the menu is a child of this view, so without this each closed
        // menu would stay until the view goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A request from the keyboard has no useful pointer position, so the menu opens inside the
        // row, 24 pixels from its left edge and at half its height.
        const QPoint at = request->reason() == QContextMenuEvent::Keyboard
                              ? row->mapToGlobal(QPoint(24, row->height() / 2))
                              : request->globalPos();
        menu->popup(at);
        // Marks the first entry, so Return and the arrow keys work without the mouse.
        if (request->reason() == QContextMenuEvent::Keyboard && !menu->actions().isEmpty())
            menu->setActiveAction(menu->actions().constFirst());
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QList<QWidget*> order = keyboardOrder();
        // This is -1 for a widget outside the order: Down then goes to the first entry, if there
        // is one, and Up does nothing.
        const qsizetype index = order.indexOf(row);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (sessionRow)
                handleRowTap(identity, target(session, label), key->modifiers());
            else
                m_ended->toggle();
            return true;
        case Qt::Key_Menu:
        case Qt::Key_F10: {
            // F10 counts only with Shift and no other modifier, while the menu key works with any.
            if (!sessionRow || (key->key() == Qt::Key_F10 && key->modifiers() != Qt::ShiftModifier))
                return false;
            const QPoint at(24, row->height() / 2);
            // Goes through rowEvent once more as a context menu request, so keyboard and mouse
            // share one path.
            QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, at, row->mapToGlobal(at));
            return rowEvent(row, session, label, &fromKeyboard);
        }
        case Qt::Key_Down:
            // On the last entry the focus stays put, but the key is still consumed, as it is for
            // Up on the first.
            if (index + 1 < order.size())
                order[index + 1]->setFocus(Qt::TabFocusReason);
            return true;
        case Qt::Key_Up:
            if (index > 0)
                order[index - 1]->setFocus(Qt::BacktabFocusReason);
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

bool SessionListView::dragRow(QWidget* row, const SessionNavigationTarget& target,
                              const QMouseEvent& event) {
    // Handling a drag can let other events run, and one of them may destroy this view. After that
    // no member may be touched, so the method leaves at once.
    const QPointer<SessionListView> self(this);
    // Set for the whole call, so that a refresh falling due meanwhile is put off and row stays
    // alive.
    m_rowDragActive = true;
    const bool dragged =
        m_rowDrag.moved(*row, event, [&target] { return SessionDragPayload::mimeData(target); });
    if (!self)
        return true;
    m_rowDragActive = false;
    // Reads and clears the note in one step, then schedules the refresh that was put off.
    if (std::exchange(m_refreshAfterDrag, false))
        scheduleRefresh();
    return dragged;
}

QMenu* SessionListView::contextMenu(const SessionRow& row) {
    // The session and its target are copied, since the actions may run after the row has been
    // refreshed or deleted.
    const TmuxSession session = row.inputs().session;
    const SessionNavigationTarget opened = target(session, row.inputs().displayLabel);
    auto* const menu = new QMenu(this);
    QAction* const newWindow = menu->addAction(tr("Open in new window"));
    MenuSymbols::set(*newWindow, QStringLiteral("macwindow.badge.plus"));
    connect(newWindow, &QAction::triggered, this, [this, opened] { openInNewWindow(opened); });
    menu->addSeparator();
    // The submenu is a child of this menu and is deleted with it.
    menu->addMenu(FavoriteMenus::priorityMenu(m_services.favorites, m_serverId, session.name,
                                              session.socketName, menu));
    m_accountMenus->addSubmenus(*menu, session);
    QAction* const fixDisplay = menu->addAction(tr("Fix display"));
    MenuSymbols::set(*fixDisplay, QStringLiteral("rectangle.stack.badge.minus"));
    connect(fixDisplay, &QAction::triggered, this, [this, opened] {
        // The repaint is requested first, so it has already been asked for when the session opens.
        m_services.viewing.requestCleanRepaint(m_serverId, opened.sessionName, opened.socketName);
        openSession(opened);
    });
    menu->addMenu(moveToWorkspaceMenu({session.name, session.socketName}, menu));
    QMenu* const membership = menu->addMenu(tr("Workspaces"));
    WorkspaceMembershipMenu::addItems(*membership, m_services.workspaces, m_serverId, session);
    return menu;
}

QString SessionListView::moveMenuTitle(qsizetype targetCount) {
    // One target, or none, gives "Move to"; three give "Move 3 sessions to".
    if (targetCount < 2)
        return tr("Move to");
    return tr("Move ") + QString::number(targetCount) + tr(" sessions to");
}

QMenu* SessionListView::moveToWorkspaceMenu(const SessionIdentity& identity, QWidget* parent) {
    // Settled when the menu is built: the title's count and the sessions moved agree even if the
    // selection changes while the menu is open.
    const QList<SessionIdentity> targets = SessionMoveSelection::targets(identity, m_selection);
    auto* const menu = new QMenu(moveMenuTitle(targets.size()), parent);
    for (const Workspace& workspace : m_services.workspaces.workspaces.get()) {
        QAction* const entry = menu->addAction(workspace.name);
        connect(entry, &QAction::triggered, this, [this, targets, to = workspace.id] {
            for (const SessionIdentity& moved : targets)
                m_services.workspaces.moveItemAcrossWorkspaces(m_serverId, moved.name,
                                                               moved.socketName, to);
            // The selection has served its purpose, and the rows lose their tint at once instead
            // of at the next refresh.
            m_selection.clear();
            markSelection();
        });
    }
    return menu;
}

// No widget is changed here; the row goes when a refresh finds the session no longer listed.
void SessionListView::dismissEndedSession(const TmuxSession& session) {
    m_services.workspaces.dismissEndedSession({m_serverId, session.name, session.socketName});
    m_services.discovery.forgetSessionEverywhere(m_serverId, session.name, session.socketName);
}

void SessionListView::startNewSession() {
    // The toolbar and the empty state both lead here, so a second request during a running start
    // is dropped.
    if (m_startingNewSession)
        return;
    m_startingNewSession = true;
    m_newSession->setEnabled(false);
    if (m_empty)
        m_empty->setStarting(true);
    // View and feature are held weakly, because either may go before the task runs or while it
    // waits.
    TaskHandle::start([self = QPointer<SessionListView>(this),
                       creation = QPointer<SessionCreation>(&m_services.creation),
                       serverId = m_serverId](CancellationToken) -> QCoro::Task<void> {
        if (!creation)
            co_return;
        // Named: GCC 12 destroys a braced temporary of a co_await expression twice.
        SessionCreation::NewSessionRequest request;
        const std::optional<QString> name =
            co_await creation->createSession(serverId, std::move(request));
        // The view may have closed during the wait. The session has been asked for all the same,
        // but there is nothing left to update or open.
        if (!self)
            co_return;
        // The buttons come back whether or not a name was returned.
        self->m_startingNewSession = false;
        self->m_newSession->setEnabled(true);
        if (self->m_empty)
            self->m_empty->setStarting(false);
        // Without a name nothing is opened. With one, the session opens with neither a socket nor
        // a title of its own.
        if (name)
            self->openSession({serverId, *name, std::nullopt, std::nullopt});
    });
}

void SessionListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fetches on showing only if the server is known and has nothing to list, be it live or ended.
    // isHidden reads the label's own flag as refresh set it, whatever the state of its parents.
    if (!m_notFound->isHidden() || !workspaceSessions().isEmpty())
        return;
    refreshServerSessions();
}

} // namespace pelicarte
