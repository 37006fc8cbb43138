/*
 * Shows one server's sessions as a scrolling list with a toolbar, banners, an ended section and an
 * empty state. Two paths keep it current: the list model's row signals change the row widgets one
 * by one, with m_rowOrder matching the model's row numbers, while changes in the services schedule
 * one deferred refresh() of what surrounds the rows. During a row drag the first path is held, and
 * the rows are matched to the model afterwards. Mouse and key events of the rows arrive through
 * the event filter in rowEvent(), which turns them into selection, navigation, drags and menus.
 */
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/sessions/AuthRetriesPausedBanner.h"
#include "PelicarteKit/screens/sessions/ConnectionFailureBanner.h"
#include "PelicarteKit/screens/sessions/EmptySessionsView.h"
#include "PelicarteKit/screens/sessions/EndedSessionRow.h"
#include "PelicarteKit/screens/sessions/EndedSessionsSection.h"
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"
#include "PelicarteKit/screens/sessions/MenuSymbols.h"
#include "PelicarteKit/screens/sessions/SessionAccountMenus.h"
#include "PelicarteKit/screens/sessions/WorkspaceMembershipMenu.h"
#include "PelicarteKit/screens/sessions/WorkspacePicker.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/sessionrows/SessionListModel.h"
#include "PelicarteKit/ui/IconTooltip.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/viewing/SessionViewingAsking.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/policy/SessionMoveSelection.h"
#include "PelicarteCore/presentation/IconLabels.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// What the row shows of the entry: only the parts of roles, or all of it when roles is empty.
void takeEntry(SessionRow::Inputs& in, const SessionListModel::Entry& entry,
               const QList<int>& roles) {
    // An empty role list counts as a change to everything, as in Qt's dataChanged; insertRows()
    // and matchRowsToModel() pass {} to fill in a whole row.
    const auto wanted = [&roles](int role) { return roles.isEmpty() || roles.contains(role); };
    if (wanted(Qt::DisplayRole))
        in.displayLabel = entry.displayLabel;
    if (wanted(SessionListModel::sessionRole))
        in.session = entry.session;
    if (wanted(SessionListModel::statusRole))
        in.status = entry.status;
    if (wanted(SessionListModel::staleSinceRole))
        in.staleSince = entry.staleSince;
    if (wanted(SessionListModel::peekTextRole))
        in.peekRawText = entry.peekRawText;
    if (wanted(SessionListModel::agentKindRole))
        in.agentKind = entry.agentKind;
    if (wanted(SessionListModel::lastOutputLineRole))
        in.lastOutputLine = entry.lastOutputLine;
}

} // namespace

// The pickers, the account menus and the list model are built from m_services, not from the
// services parameter, which has been moved from by then. m_services must therefore stay declared
// ahead of them in the class.
SessionListView::SessionListView(const QUuid& serverId, Services services,
                                 WindowEventBus& windowEvents, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_serverId(serverId), m_services(std::move(services)),
      m_windowEvents(windowEvents), m_clock(clock), m_toolbar(new QToolBar(this)),
      m_banners(new QWidget(this)), m_bannerLayout(new QVBoxLayout(m_banners)),
      m_rowLayout(new QVBoxLayout), m_notFound(new QLabel(tr("Server not found."), this)),
      m_footer(new QLabel(this)),
      m_pickerHeader(new WorkspacePicker(m_services.workspaces, m_services.workspacesAsking,
                                         WorkspacePicker::Layout::header)),
      m_pickerRow(new WorkspacePicker(m_services.workspaces, m_services.workspacesAsking,
                                      WorkspacePicker::Layout::row)),
      m_emptyLayout(new QVBoxLayout), m_ended(new EndedSessionsSection(this)),
      m_accountMenus(new SessionAccountMenus(
          m_services.tokenAccounts, m_services.tokenAccountsAsking, m_services.workspaces, serverId,
          [this](const SessionNavigationTarget& target) { openSession(target); }, this)),
      m_listModel(new SessionListModel(
          serverId,
          {m_services.savedServers, m_services.directory, m_services.staleSnapshots,
           m_services.statusSampling, m_services.workspaces, m_services.titles, m_services.labels},
          this)) {
    setObjectName(QStringLiteral("sessionList"));
    auto* const outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildToolbar();
    outer->addWidget(m_toolbar);
    auto* const scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes no focus of its own, so keyboard focus lands on the rows and controls
    // inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* const content = new QWidget(scroll);
    auto* const contentLayout = new QVBoxLayout(content);
    // Banners and the empty state lie above the rows, where they scroll rather than being
    // squeezed when the window is short.
    m_banners->setParent(content);
    m_bannerLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_banners);
    // Both pickers are created without a parent; content takes ownership of them here and below.
    m_pickerRow->setParent(content);
    contentLayout->addWidget(m_pickerRow);
    contentLayout->addLayout(m_emptyLayout);
    m_pickerHeader->setParent(content);
    contentLayout->addWidget(m_pickerHeader);
    m_rowLayout->setSpacing(2);
    // Once the row layout is part of content's layout, the widgets put into it become children of
    // content. The rows are inserted further down for that reason.
    contentLayout->addLayout(m_rowLayout);
    m_footer->setWordWrap(true);
    contentLayout->addWidget(m_footer);
    m_ended->setParent(content);
    contentLayout->addWidget(m_ended);
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // out.
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // Rows out of view draw what changed once they are scrolled into it, or the view grows.
    const auto drawRowsInView = [this] {
        for (SessionRow* const row : std::as_const(m_rowOrder))
            row->drawKept();
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, drawRowsInView);
    // A change in the window's height or in the content's length alters the scroll range without
    // necessarily moving the bar, so valueChanged alone would miss it.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, drawRowsInView);
    m_notFound->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_notFound);
    connect(m_ended, &EndedSessionsSection::dismissRequested, this,
            &SessionListView::dismissEndedSession);

    // The published value is ignored, since refresh() reads the current state of each service
    // itself.
    const auto later = [this](const auto&) { scheduleRefresh(); };
    m_services.savedServers.servers().subscribe(this, later);
    m_services.directory.sessionsByServerId().subscribe(this, later);
    m_services.staleSnapshots.staleSnapshotSince().subscribe(this, later);
    m_services.directory.sessionLabelsByServerId().subscribe(this, later);
    m_services.workspaces.workspaces().subscribe(this, later);
    m_services.workspaces.activeWorkspaceId().subscribe(this, later);
    // Only this server's attempts and paused retries change what the list shows.
    m_services.connections.serverChanges().subscribe(
        this, [this](const ServerConnectionsReading::ServerChanges::Changes& changed) {
            if (changed.contains(m_serverId))
                scheduleRefresh();
        });
    followSampling();
    followListModel();
    // Rows the model already held when its signals were connected are not announced again, so they
    // are added by hand.
    if (m_listModel->rowCount() > 0)
        insertRows(0, m_listModel->rowCount() - 1);
    // The direct refresh below reads the current state, so a request raised while subscribing is
    // already met. With the flag cleared, the next change can schedule a refresh of its own.
    m_refreshPending = false;
    refresh();
}

// A sample of a live row that stays live changes only that row, which the list model redraws;
// any other sample of the server may change the ended section or the empty state.
void SessionListView::followSampling() {
    m_services.statusSampling.sampleChanges().subscribe(
        this, [this](const StatusSamplingReading::SampleChanges::Changes& changes) {
            for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
                const SessionStateKey& key = change.key();
                // A key that is not ended and has a row is skipped. One match is enough to leave
                // the loop, because a refresh covers the whole server.
                if (key.serverId == m_serverId &&
                    (m_listModel->isEnded(key) || !m_listModel->showsRow(key)))
                    return scheduleRefresh();
            }
        });
}

// Keeps the row widgets in step with the model: widget i in m_rowOrder and in the row layout
// stands for model row i. Each handler relies on this, so a signal may be skipped only if
// matchRowsToModel() runs later.
void SessionListView::followListModel() {
    connect(m_listModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertRows(first, last); });
    connect(m_listModel, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
    connect(m_listModel, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                moveRows(first, last, before);
            });
    connect(m_listModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                updateRows(top.row(), bottom.row(), roles);
            });
}

void SessionListView::buildToolbar() {
    // The icons are drawn in the text colour the palette has at this moment.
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
            // The buttons can be reached with Tab, while a click on one leaves the focus where it
            // was.
            button->setFocusPolicy(Qt::TabFocus);
        }
}

void SessionListView::refreshServerSessions() {
    // The task holds its own copies of the callable and the id and does not refer to the view, so
    // it can finish after the view is gone.
    const QUuid serverId = m_serverId;
    TaskHandle::start([refresh = m_services.refreshSessions, serverId](
                          CancellationToken) -> QCoro::Task<void> { co_await refresh(serverId); });
}

// A publication announces before it stores: read the model once the change has landed.
void SessionListView::scheduleRefresh() {
    // Several changes in one turn of the event loop end in a single refresh: the first sets the
    // flag and starts the timer, the others return here.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh() runs, so that a change published during the refresh schedules
        // another one instead of being lost.
        m_refreshPending = false;
        refresh();
    });
}

// Counts the sessions that can be seen on this server but belong only to other workspaces. If the
// others hold a, b and c, the list shows a, and a, b and d are visible, then b and c remain in the
// set and only b is counted: the result is 1.
int SessionListView::otherWorkspaceCount(const QList<TmuxSession>& shown) const {
    // With no active workspace the optional is empty and differs from every id, so the items of
    // all workspaces count as elsewhere.
    const std::optional<QUuid> active = m_services.workspaces.activeWorkspaceId().get();
    QSet<SessionIdentity> elsewhere;
    for (const Workspace& workspace : m_services.workspaces.workspaces().get())
        if (workspace.id != active)
            for (const WorkspaceItem& item : workspace.items)
                if (item.serverId == m_serverId)
                    elsewhere.insert({item.tmuxSessionName, item.socketName});
    // A session may belong to several workspaces; one that is already listed here is not hidden.
    for (const TmuxSession& session : shown)
        elsewhere.remove({session.name, session.socketName});
    int count = 0;
    // Counting over the visible sessions leaves out workspace items whose session is not among
    // them.
    for (const TmuxSession& session : m_services.labels.visibleSessions(m_serverId))
        count += elsewhere.contains({session.name, session.socketName});
    return count;
}

// A count of 1 gives "1 more session in other workspaces", 3 gives "3 more sessions in other
// workspaces". Zero would read "0 more sessions", but refresh() hides the footer in that case.
QString SessionListView::hiddenSessionsNote(int hiddenCount) {
    return QString::number(hiddenCount) + tr(" more session") +
           (hiddenCount == 1 ? QString() : QStringLiteral("s")) +
           tr(" in other workspaces. Use the workspace picker above to switch.");
}

QString SessionListView::footerText() const {
    // isHidden() reports whether the footer itself was hidden, so the text can be read even while
    // the window is not on screen; isVisible() would be false then.
    return m_footer->isHidden() ? QString() : m_footer->text();
}

// Brings everything except the live rows up to date; those follow the model's signals. It may
// delete and rebuild the banners and the empty state, so it must not be called from inside one of
// their handlers: use scheduleRefresh() there.
void SessionListView::refresh() {
    const QList<Server> servers = m_services.savedServers.servers().get();
    const auto server = std::find_if(servers.cbegin(), servers.cend(),
                                     [this](const Server& s) { return s.id == m_serverId; });
    const bool found = server != servers.cend();
    m_notFound->setVisible(!found);
    m_banners->setVisible(found);
    m_toolbar->setVisible(found);
    // Follows the creation in progress, so a refresh that arrives meanwhile does not enable the
    // button early.
    m_newSession->setEnabled(!m_startingNewSession);
    if (!found) {
        // An empty list clears and hides the ended section, so no sessions of a removed server
        // stay on show.
        refreshEnded({});
        m_footer->hide();
        m_pickerHeader->hide();
        m_pickerRow->hide();
        return;
    }
    setWindowTitle(server->displayName);
    const QList<TmuxSession> sessions = m_listModel->workspaceSessions();
    QList<TmuxSession> live;
    QList<TmuxSession> ended;
    // Ended sessions are split off for their own section, and both lists keep the model's order.
    for (const TmuxSession& session : sessions)
        (m_listModel->isEnded(session) ? ended : live).append(session);
    refreshBanners();
    refreshEnded(ended);
    // Both live and ended sessions of this workspace count as shown here, so neither adds to the
    // hidden number.
    const int hidden = otherWorkspaceCount(sessions);
    m_footer->setText(hiddenSessionsNote(hidden));
    // Without live rows the footer stays hidden, and the empty state is given the same count
    // instead.
    m_footer->setVisible(!live.isEmpty() && hidden > 0);
    m_pickerHeader->setVisible(!live.isEmpty());
    delete m_empty;
    // The pointer must not dangle: startNewSession() and its finished task test it for null before
    // using it.
    m_empty = nullptr;
    const auto phase = m_services.connectionsAsking.presentationProjection(m_serverId).phase.kind();
    using Kind = ServerPresentationProjection::Phase::Kind;
    // Before the first listing nothing is known about the server's sessions.
    const bool listed = m_services.directory.sessionsByServerId().get().contains(m_serverId);
    // While the server is connecting or has failed, a banner tells its state, so "no sessions" is
    // claimed only in the idle and connected phases. The row picker needs an empty live list and
    // the header picker a filled one, so the two are not shown together.
    const bool emptyState =
        listed && live.isEmpty() && (phase == Kind::idle || phase == Kind::connected);
    m_pickerRow->setVisible(emptyState);
    if (emptyState) {
        const std::optional<QUuid> active = m_services.workspaces.activeWorkspaceId().get();
        // Stays empty when no workspace is active or the active id is not in the list.
        QString workspaceName;
        for (const Workspace& workspace : m_services.workspaces.workspaces().get())
            if (active && workspace.id == *active)
                workspaceName = workspace.name;
        m_empty = new EmptySessionsView(
            server->displayName, workspaceName, hidden, [this] { startNewSession(); },
            m_pickerRow->parentWidget());
        // The empty state is a new widget after each refresh, so a creation already under way has
        // to be passed on to it.
        m_empty->setStarting(m_startingNewSession);
        m_emptyLayout->addWidget(m_empty);
    }
    // Must come after refreshBanners(), which decides how many banners there are; an empty
    // container would still take up its place in the layout.
    m_banners->setVisible(m_bannerLayout->count() > 0);
}

void SessionListView::refreshEnded(const QList<TmuxSession>& ended) {
    QList<EndedSessionsSection::Entry> entries;
    for (const TmuxSession& session : ended)
        entries.append({session, m_services.labels.displayLabel(session, m_serverId)});
    m_ended->setEntries(entries);
    m_ended->setVisible(!entries.isEmpty());
}

// Rebuilds the banners from scratch. The phase gives at most one: failure, progress, or a stale
// snapshot when idle or connected. Paused retries add their own below it, whatever the phase.
void SessionListView::refreshBanners() {
    // takeAt() hands over the layout item but not the widget it holds, so both are deleted.
    while (QLayoutItem* item = m_bannerLayout->takeAt(0)) {
        // Refreshes run from the event loop, never inside a banner's own click.
        if (item->widget())
            delete item->widget();
        delete item;
    }
    const ServerPresentationProjection projection =
        m_services.connectionsAsking.presentationProjection(m_serverId);
    using Kind = ServerPresentationProjection::Phase::Kind;
    const auto stale = m_services.staleSnapshots.staleSnapshotSince().get().constFind(m_serverId);
    const QUuid serverId = m_serverId;
    const Server* const saved = m_services.savedServers.savedServer(serverId);
    const QString name = saved ? saved->displayName : QString();
    switch (projection.phase.kind()) {
    case Kind::failed:
        // Relies on a failed phase carrying a diagnostic, which is dereferenced unchecked.
        m_bannerLayout->addWidget(new ConnectionFailureBanner(
            *projection.phase.diagnostic(), [this] { refreshServerSessions(); },
            [this, serverId] {
                // The sessions are fetched again only if the new identity was accepted.
                if (m_services.connectionsAsking.trustNewHostIdentity(serverId))
                    refreshServerSessions();
            },
            m_banners));
        break;
    case Kind::connecting: {
        auto* const progress = new QProgressBar(m_banners);
        // A range of 0 to 0 makes Qt show a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setFormat(tr("Connecting to ") + name + tr("…"));
        progress->setTextVisible(true);
        // Gives assistive technology the same words that are painted on the bar.
        progress->setAccessibleName(progress->format());
        m_bannerLayout->addWidget(progress);
        break;
    }
    case Kind::idle:
    case Kind::connected:
        if (stale != m_services.staleSnapshots.staleSnapshotSince().get().cend()) {
            auto* const banner = new StaleSnapshotBanner(m_banners);
            banner->setSince(*stale);
            m_bannerLayout->addWidget(banner);
        }
        break;
    }
    if (m_services.connections.authRetryPausedServerIds().get().contains(serverId)) {
        m_bannerLayout->addWidget(new AuthRetriesPausedBanner(
            name,
            [this, serverId] {
                m_services.connectionsAsking.resumeAutomaticRetries(serverId);
                refreshServerSessions();
            },
            m_banners));
    }
}

// first and last are the model's row numbers after the insertion. Going upwards, each widget lands
// at its final index, since the ones before it are already in place.
void SessionListView::insertRows(int first, int last) {
    if (holdRowsForDrag())
        return;
    for (int i = first; i <= last; ++i) {
        SessionRow::Inputs in;
        takeEntry(in, m_listModel->entry(i), {});
        auto* const row = new SessionRow(in, m_clock, this);
        // Without the filter the row's clicks, keys and menu requests would not reach rowEvent().
        row->installEventFilter(this);
        // Removing a row leaves its session in m_selection, so a session that comes back may have
        // to be tinted at once.
        markSelection(*row);
        m_rowOrder.insert(i, row);
        m_rowLayout->insertWidget(i, row);
    }
}

void SessionListView::removeRows(int first, int last) {
    if (holdRowsForDrag())
        return;
    // Goes from last to first so that the remaining indexes stay valid: for rows 2 to 4 it takes
    // 4, then 3, then 2. Deleting a widget also takes it out of the layout.
    for (int i = last; i >= first; --i)
        delete m_rowOrder.takeAt(i);
}

// before counts the rows as they stood before the move.
void SessionListView::moveRows(int first, int last, int before) {
    if (holdRowsForDrag())
        return;
    const QList<SessionRow*> moved = m_rowOrder.mid(first, last - first + 1);
    m_rowOrder.remove(first, moved.size());
    // Taking the rows out first shifts a target that lies behind them. In A B C D E, moving rows 1
    // to 2 before 4 leaves A D E and gives 4 - 2 = 2, so the result is A D B C E. A target ahead
    // of the rows needs no correction.
    const int at = before > first ? before - static_cast<int>(moved.size()) : before;
    for (int i = 0; i < moved.size(); ++i) {
        m_rowOrder.insert(at + i, moved[i]);
        m_rowLayout->removeWidget(moved[i]);
        m_rowLayout->insertWidget(at + i, moved[i]);
    }
}

void SessionListView::updateRows(int first, int last, const QList<int>& roles) {
    if (holdRowsForDrag())
        return;
    for (int i = first; i <= last; ++i) {
        SessionRow& row = *m_rowOrder[i];
        // Starts from what the row shows now, because takeEntry() replaces only the parts named in
        // roles.
        SessionRow::Inputs in = row.inputs();
        takeEntry(in, m_listModel->entry(i), roles);
        // An empty socket and an absent one share a row but not a place in the selection.
        const bool respelt = in.session.socketName != row.inputs().session.socketName;
        // The socket names have to be compared before this call, which replaces the row's old
        // inputs.
        row.setInputs(in);
        if (respelt)
            markSelection(row);
    }
}

// Tells the row handlers to leave the widgets alone. The first change during a drag sets
// m_rowsOutOfStep, and it stays set after the drag: once one signal has been skipped, the row
// numbers of later ones no longer fit m_rowOrder. Only the rematch queued by dragRow() clears it.
bool SessionListView::holdRowsForDrag() {
    m_rowsOutOfStep = m_rowsOutOfStep || m_rowDragActive;
    return m_rowsOutOfStep;
}

// Reuses the rows of the sessions still listed.
void SessionListView::matchRowsToModel() {
    // A multi-hash keeps every widget even if two rows have the same id; each take() below uses up
    // one of them.
    QMultiHash<QString, SessionRow*> shown;
    for (SessionRow* row : std::as_const(m_rowOrder))
        shown.insert(row->inputs().session.id(), row);
    // The widgets live on through the hash: each one is either appended again below or deleted at
    // the end.
    m_rowOrder.clear();
    for (int i = 0; i < m_listModel->rowCount(); ++i) {
        const SessionListModel::Entry& entry = m_listModel->entry(i);
        SessionRow* const row = shown.take(entry.session.id());
        if (!row) {
            // At this point m_rowOrder holds exactly i rows, so the new widget goes to its end.
            // m_rowsOutOfStep must already be false, or insertRows() would return without adding
            // anything.
            insertRows(i, i);
            continue;
        }
        SessionRow::Inputs in = row->inputs();
        takeEntry(in, entry, {});
        row->setInputs(in);
        m_rowOrder.append(row);
        // Inserting a widget the layout already holds moves it to index i, ahead of the rows not
        // matched yet.
        m_rowLayout->insertWidget(i, row);
    }
    // What is left in the hash are rows whose sessions the model no longer lists.
    qDeleteAll(shown);
    // A reused row may have a different spelling of its socket, which the selection tells apart,
    // so all of them are marked anew.
    markSelection();
}

SessionNavigationTarget SessionListView::target(const TmuxSession& session,
                                                const QString& label) const {
    // A title is passed on only if it says more than the name: name "build" with label "build"
    // gives none, while label "Nightly" is kept.
    return {m_serverId, session.name, session.socketName,
            label == session.name ? std::nullopt : std::optional<QString>(label)};
}

// Shift adds the session to the selection or takes it out and opens nothing, even together with
// Control. Any other tap drops the selection and opens the session, in a new window with Control.
void SessionListView::handleRowTap(const SessionIdentity& identity,
                                   const SessionNavigationTarget& target,
                                   Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier) {
        // remove() returns false when the identity was not selected, and only then is it inserted.
        if (!m_selection.remove(identity))
            m_selection.insert(identity);
        markSelection();
        return;
    }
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
    for (SessionRow* row : std::as_const(m_rowOrder))
        markSelection(*row);
}

void SessionListView::markSelection(SessionRow& row) const {
    const bool selected = m_selection.contains(
        SessionIdentity{row.inputs().session.name, row.inputs().session.socketName});
    // Without this the widget would not paint the Window colour set below, and the tint would not
    // show.
    row.setAutoFillBackground(selected);
    QPalette colours = row.palette();
    QColor tint = colours.color(QPalette::Highlight);
    tint.setAlphaF(0.18);
    colours.setColor(QPalette::Window, selected ? tint : QColor(Qt::transparent));
    row.setPalette(colours);
    row.setProperty("selected", selected);
}

// The order in which Up and Down walk: live rows, then the ended section's header and its rows,
// those only while the section is visible.
QList<QWidget*> SessionListView::keyboardOrder() const {
    QList<QWidget*> order(m_rowOrder.cbegin(), m_rowOrder.cend());
    if (m_ended->isVisible()) {
        order.append(&m_ended->header());
        for (EndedSessionRow* row : m_ended->rows())
            order.append(row);
    }
    return order;
}

// True from rowEvent() uses the event up; otherwise it goes on to the watched widget. Of the ended
// section's header only key presses are taken over, so its mouse handling stays its own.
bool SessionListView::eventFilter(QObject* watched, QEvent* event) {
    if (auto* const row = qobject_cast<SessionRow*>(watched))
        return rowEvent(row, row->inputs().session, row->inputs().displayLabel, event) ||
               QWidget::eventFilter(watched, event);
    if (auto* const row = qobject_cast<EndedSessionRow*>(watched))
        return rowEvent(row, row->session(), row->displayLabel(), event) ||
               QWidget::eventFilter(watched, event);
    if (watched == &m_ended->header() && event->type() == QEvent::KeyPress)
        return rowEvent(&m_ended->header(), {}, {}, event) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

// Handles the events of live rows, ended rows and the ended section's header alike. The header
// comes with an empty session, so the branches that act on a session check sessionRow first.
bool SessionListView::rowEvent(QWidget* row, const TmuxSession& session, const QString& label,
                               QEvent* event) {
    const bool sessionRow = row != &m_ended->header();
    const SessionIdentity identity{session.name, session.socketName};
    const bool liveRow = qobject_cast<SessionRow*>(row) != nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is only noted as the possible start of a drag; returning false lets the row
        // handle it as usual.
        if (liveRow)
            m_rowDrag.pressed(*static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::MouseMove:
        return liveRow && dragRow(row, target(session, label), *static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_rowDrag.released();
        // Only a left-button release inside the row counts as a tap. Dragging off the row cancels
        // it, and the release that ends a row drag must not open the session as well.
        if (!sessionRow || mouse->button() != Qt::LeftButton ||
            !row->rect().contains(mouse->position().toPoint()) || (liveRow && m_rowDrag.dragged()))
            return false;
        handleRowTap(identity, target(session, label), mouse->modifiers());
        return true;
    }
    case QEvent::ContextMenu: {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = nullptr;
        if (auto* const live = qobject_cast<SessionRow*>(row)) {
            menu = contextMenu(*live);
        } else if (sessionRow) {
            menu = new QMenu(this);
            QAction* const dismiss = menu->addAction(tr("Dismiss"));
            MenuSymbols::set(*dismiss, QStringLiteral("xmark"));
            // The session is captured by value, since the ended row may be gone by the time the
            // action is chosen.
            connect(dismiss, &QAction::triggered, this,
                    [this, session] { dismissEndedSession(session); });
        }
        if (!menu)
            return false;
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A menu asked for by key opens at the row, 24 pixels in and at half its height, as the
        // mouse pointer may be anywhere.
        const QPoint at = request->reason() == QContextMenuEvent::Keyboard
                              ? row->mapToGlobal(QPoint(24, row->height() / 2))
                              : request->globalPos();
        menu->popup(at);
        // With the first entry active, the arrow keys and Return work in the menu right away.
        if (request->reason() == QContextMenuEvent::Keyboard && !menu->actions().isEmpty())
            menu->setActiveAction(menu->actions().constFirst());
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QList<QWidget*> order = keyboardOrder();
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
            // The Menu key works with any modifiers, F10 only with Shift and nothing else.
            if (!sessionRow || (key->key() == Qt::Key_F10 && key->modifiers() != Qt::ShiftModifier))
                return false;
            const QPoint at(24, row->height() / 2);
            // Sent through the ContextMenu branch above, so keyboard and mouse build the same
            // menu.
            QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, at, row->mapToGlobal(at));
            return rowEvent(row, session, label, &fromKeyboard);
        }
        case Qt::Key_Down:
            if (index + 1 < order.size())
                order[index + 1]->setFocus(Qt::TabFocusReason);
            // The arrow key is used up even at the end of the list, so it does not travel on to
            // the scroll area.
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
    // Events may be processed while moved() runs a drag, and the view may be deleted in the
    // meantime; the guarded pointer shows that afterwards.
    const QPointer<SessionListView> self(this);
    // Set before the drag starts, so model changes that arrive during it are held instead of
    // deleting the row being dragged.
    m_rowDragActive = true;
    const bool dragged =
        m_rowDrag.moved(*row, event, [&target] { return SessionDragPayload::mimeData(target); });
    // No member may be touched any more. Returning true also keeps eventFilter() from calling the
    // base class on the deleted view.
    if (!self)
        return true;
    m_rowDragActive = false;
    // The dragged row's own event is still being handled: it may go only on the next turn.
    if (m_rowsOutOfStep)
        QTimer::singleShot(0, this, [this] {
            // Must be cleared first, because matchRowsToModel() adds missing rows through
            // insertRows(), which does nothing while the flag is set.
            m_rowsOutOfStep = false;
            matchRowsToModel();
        });
    return dragged;
}

QMenu* SessionListView::contextMenu(const SessionRow& row) {
    // The session and its target are copied, as the row may be updated or removed while the menu
    // is open.
    const TmuxSession session = row.inputs().session;
    const SessionNavigationTarget opened = target(session, row.inputs().displayLabel);
    auto* const menu = new QMenu(this);
    QAction* const newWindow = menu->addAction(tr("Open in new window"));
    MenuSymbols::set(*newWindow, QStringLiteral("macwindow.badge.plus"));
    connect(newWindow, &QAction::triggered, this, [this, opened] { openInNewWindow(opened); });
    menu->addSeparator();
    menu->addMenu(FavoriteMenus::priorityMenu(m_services.favorites, m_services.favoritesAsking,
                                              m_serverId, session.name, session.socketName, menu));
    m_accountMenus->addSubmenus(*menu, session);
    QAction* const fixDisplay = menu->addAction(tr("Fix display"));
    MenuSymbols::set(*fixDisplay, QStringLiteral("rectangle.stack.badge.minus"));
    connect(fixDisplay, &QAction::triggered, this, [this, opened] {
        // The repaint is requested before the session is opened.
        m_services.viewing.requestCleanRepaint(m_serverId, opened.sessionName, opened.socketName);
        openSession(opened);
    });
    menu->addMenu(moveToWorkspaceMenu({session.name, session.socketName}, menu));
    QMenu* const membership = menu->addMenu(tr("Workspaces"));
    WorkspaceMembershipMenu::addItems(*membership, m_services.workspaces,
                                      m_services.workspacesAsking, m_serverId, session);
    return menu;
}

// One target gives "Move to", three give "Move 3 sessions to".
QString SessionListView::moveMenuTitle(qsizetype targetCount) {
    if (targetCount < 2)
        return tr("Move to");
    return tr("Move ") + QString::number(targetCount) + tr(" sessions to");
}

QMenu* SessionListView::moveToWorkspaceMenu(const SessionIdentity& identity, QWidget* parent) {
    // The targets are fixed when the menu is built, so its title and its actions speak of the same
    // sessions even if the selection changes afterwards.
    const QList<SessionIdentity> targets = SessionMoveSelection::targets(identity, m_selection);
    auto* const menu = new QMenu(moveMenuTitle(targets.size()), parent);
    for (const Workspace& workspace : m_services.workspaces.workspaces().get()) {
        QAction* const entry = menu->addAction(workspace.name);
        // The workspace's id is copied, since the list it comes from can be replaced while the
        // menu is open.
        connect(entry, &QAction::triggered, this, [this, targets, to = workspace.id] {
            for (const SessionIdentity& moved : targets)
                m_services.workspacesAsking.moveItemAcrossWorkspaces(m_serverId, moved.name,
                                                                     moved.socketName, to);
            // The move is complete for the whole selection, so it is dropped and the rows lose
            // their tint.
            m_selection.clear();
            markSelection();
        });
    }
    return menu;
}

// Serves both the ended section's own dismiss signal and the Dismiss entry of an ended row's
// context menu.
void SessionListView::dismissEndedSession(const TmuxSession& session) {
    m_services.workspacesAsking.dismissEndedSession({m_serverId, session.name, session.socketName});
    m_services.discovery.forgetSessionEverywhere(m_serverId, session.name, session.socketName);
}

void SessionListView::startNewSession() {
    // The toolbar and the empty state both lead here; the flag stops a second creation from
    // starting while the first is still running.
    if (m_startingNewSession)
        return;
    m_startingNewSession = true;
    m_newSession->setEnabled(false);
    if (m_empty)
        m_empty->setStarting(true);
    // The view may be closed before the creation ends, so the task holds it only through a
    // QPointer. The creation service is held by plain address and has to outlive the task.
    TaskHandle::start([self = QPointer<SessionListView>(this), creation = &m_services.creation,
                       serverId = m_serverId](CancellationToken) -> QCoro::Task<void> {
        // Named: GCC 12 destroys a braced temporary of a co_await expression twice.
        SessionCreationAsking::NewSessionRequest request;
        const std::optional<QString> name =
            co_await creation->createSession(serverId, std::move(request));
        // Checked right after the wait and before any member is used. If the view is gone the
        // result is dropped, and no session is opened.
        if (!self)
            co_return;
        // The controls are released whether or not a session was created; without a name the list
        // simply stays open.
        self->m_startingNewSession = false;
        self->m_newSession->setEnabled(true);
        if (self->m_empty)
            self->m_empty->setStarting(false);
        if (name)
            self->openSession({serverId, *name, std::nullopt, std::nullopt});
    });
}

void SessionListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On being shown, the list asks for sessions only if the server is known and this workspace
    // has none to show. refresh() already ran in the constructor, so the label's hidden state
    // tells whether the server was found.
    if (!m_notFound->isHidden() || !m_listModel->workspaceSessions().isEmpty())
        return;
    refreshServerSessions();
}

} // namespace pelicarte
