/*
 * Shows a window's detail column as a stack: a root page, and above it a path of selections of
 * which the last one has a live view. Requests from the window bus, the Back button, remote
 * control and the launch restore change the stack through setPath, which swaps the view on top.
 * The focused terminal is saved as it changes, and the first show tries to reopen the saved one,
 * trying again later if its state could not be learned. Watched values are announced before they
 * are stored, so the root rebuild and the save wait for the next event-loop turn.
 */
#include "PelicarteKit/screens/mainwindow/DetailContainerView.h"

#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/navigation/SidebarOpenRoute.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"
#include "PelicarteKit/screens/mainwindow/AddServerServices.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/mainwindow/EndedSessionNotice.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sessions/SessionListView.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/servers/views/EmptyStateView.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/shell/KeyWindowTracker.h"
#include "PelicarteKit/shell/RestorableTerminalSelection.h"
#include "PelicarteKit/shell/SessionKeyHandover.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include <QApplication>
#include <QGridLayout>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include <malloc.h>

namespace pelicarte {

namespace {

using namespace std::chrono_literals;

constexpr auto detailServerListWait = 100ms;
// Twenty waits of 100 ms: a restore gives the server list about two seconds to name its server,
// then goes on regardless.
constexpr int detailServerListWaits = 20;
constexpr auto detailRemoteControlWait = 350ms;

// Runs react on every write after the one subscribe delivers at once: reactions follow changes
// made while the view is up, not the values it starts with.
template <typename T, typename React>
void detailFollowChanges(const Published<T>& property, QObject* context, React react) {
    // Shared, so that copies of the callback agree on whether the first delivery has passed, and
    // so that a lambda that is not mutable can still clear it.
    auto initial = std::make_shared<bool>(true);
    property.subscribe(context, [initial, react](const T& value) {
        if (std::exchange(*initial, false))
            return;
        react(value);
    });
}

} // namespace

DetailContainerView::DetailContainerView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                                         const PaneContributions& contributions,
                                         Environment environment, QWidget* parent)
    : QWidget(parent), m_model(model), m_bus(bus), m_focus(focus), m_contributions(contributions),
      m_environment(std::move(environment)),
      m_scheduling(m_environment.scheduling ? *m_environment.scheduling
                                            : DelayedActionScheduling::timers()) {
    setObjectName(QStringLiteral("detailColumn"));
    setAccessibleName(tr("Detail"));
    auto* const header = new QWidget(this);
    buildHeader(header);
    m_pages = new QWidget(this);
    auto* const pages = new QGridLayout(m_pages);
    pages->setContentsMargins(0, 0, 0, 0);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_notice = new EndedSessionNotice(this);
    connect(m_notice, &EndedSessionNotice::typeHereRequested, this, [this] {
        // The path may be empty, or the view on top may have no pane; the request then does
        // nothing.
        if (m_view && m_view->pane())
            m_view->pane()->takeKeyboard();
    });
    // A click into the uncovered destination picks it: the notice has said its piece.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // now is null when the focus leaves the application, and focus in the header lies outside
        // m_view; neither hides the notice.
        if (m_notice->isVisible() && m_view && now && m_view->isAncestorOf(now))
            m_notice->hide();
    });
    layout->addWidget(header);
    layout->addWidget(m_notice);
    layout->addWidget(m_pages, 1);
    // openForRemoteControl reads this flag to choose between claiming a request at once and
    // waiting.
    new KeyWindowTracker([this](bool isKey) { m_isKeyWindow = isKey; }, this);
    // The root needs m_pages and its layout, and setPath needs a root to fall back on, so
    // listening starts last.
    rebuildRoot();
    listen();
}

DetailContainerView::~DetailContainerView() = default;

void DetailContainerView::buildHeader(QWidget* header) {
    auto* const back = new QToolButton(header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(
        IconCatalogue::icon(QStringLiteral("chevron.left"), palette().color(QPalette::ButtonText)));
    back->setText(tr("Back"));
    back->setAccessibleName(tr("Back"));
    back->setToolTip(tr("Back"));
    // Comes after setText, because setting a button's text replaces its shortcut.
    back->setShortcut(QKeySequence::Back);
    // The path starts empty; setPath enables the button once there is something to go back to.
    back->setEnabled(false);
    connect(back, &QToolButton::clicked, this, &DetailContainerView::goBack);
    m_backButton = back;

    auto* const waiting = new QToolButton(header);
    waiting->setObjectName(QStringLiteral("waitingForYouButton"));
    waiting->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    waiting->setIcon(IconCatalogue::icon(QStringLiteral("person.crop.circle.badge.exclamationmark"),
                                         palette().color(QPalette::ButtonText)));
    waiting->setText(tr("Waiting for you"));
    waiting->setAccessibleName(tr("Waiting for you"));
    waiting->setToolTip(tr("Show every session that's waiting on you"));
    // The click takes the way of every sidebar request, out on the bus and back into
    // openSelection, which decides whether to push.
    connect(waiting, &QToolButton::clicked, this, [this] {
        Q_EMIT m_bus.openSidebar(
            WindowRequestInfo::selection(SidebarSelection::waitingForYouSummary()));
    });

    m_headerRow = new QHBoxLayout(header);
    m_headerRow->setContentsMargins(6, 4, 6, 4);
    m_headerRow->addWidget(back);
    m_headerRow->addStretch();
    m_headerRow->addWidget(waiting);
}

// Each call inserts at the far left: adding A and then B shows B, A, Back. Inserting comes before
// setTabOrder because it moves the item into the header, and a tab order needs both widgets in the
// same window.
void DetailContainerView::addLeadingHeaderItem(QWidget* item) {
    m_headerRow->insertWidget(0, item);
    QWidget::setTabOrder(item, m_backButton);
}

void DetailContainerView::listen() {
    connect(&m_bus, &WindowEventBus::openSession, this, &DetailContainerView::openSession);
    connect(&m_bus, &WindowEventBus::adoptSession, this, &DetailContainerView::adoptSession);
    connect(&m_bus, &WindowEventBus::openSidebar, this, &DetailContainerView::openSelection);
    // An intent already present when this view is built is skipped by detailFollowChanges; later
    // ones are acted on.
    detailFollowChanges(m_model.remoteControl().remoteControlSelectIntent(), this,
                        [this](const auto& intent) { openForRemoteControl(intent); });
    connect(&m_bus, &WindowEventBus::switchSession, this, &DetailContainerView::switchSession);
    // One change of terminal can write all three fields, each announced on its own; scheduleSave
    // merges them into one save.
    detailFollowChanges(m_focus.serverId(), this, [this](const auto&) { scheduleSave(); });
    detailFollowChanges(m_focus.sessionName(), this, [this](const auto&) { scheduleSave(); });
    detailFollowChanges(m_focus.socketName(), this, [this](const auto&) { scheduleSave(); });
    // This tick and the next lead to the same retry, which does nothing unless an earlier attempt
    // ended without knowing whether the session is alive.
    detailFollowChanges(m_model.serverConnections().connectivityRecoveryTick(), this,
                        [this](const auto&) { retryRestoreIfPending(); });
    detailFollowChanges(m_model.serverConnections().presentationConnectedTick(), this,
                        [this](const auto&) { retryRestoreIfPending(); });
    detailFollowChanges(m_model.sessionWindows().poppedOutSessions(), this,
                        [this](const auto& poppedOut) { adjustForPoppedOut(poppedOut); });
    detailFollowChanges(m_model.savedServers().servers(), this, [this](const auto&) {
        // Stored after delivery: look once the write is complete.
        QTimer::singleShot(0, this, &DetailContainerView::rebuildRoot);
    });
}

void DetailContainerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window hidden and shown again gets this event again; the restore itself runs on the first
    // one alone.
    attemptRestoreIfNeeded();
}

// ---- The stack ----

void DetailContainerView::rebuildRoot() {
    const QList<Server>& servers = m_model.savedServers().servers().get();
    const std::optional<QUuid> first =
        servers.isEmpty() ? std::nullopt : std::optional<QUuid>(servers.first().id);
    // m_rootBuilt tells "no root yet" from "a root for an empty server list", as m_rootServerId is
    // empty in both. Without it, the first call with no servers would leave the column without a
    // page. A change that keeps the same first server keeps the root, and so its state.
    if (m_rootBuilt && first == m_rootServerId)
        return;
    delete m_root;
    m_rootBuilt = true;
    m_rootServerId = first;
    if (first) {
        m_root = new SessionListView(*first, DetailRouteView::sessionListServices(m_model), m_bus,
                                     SystemClock::shared(), m_pages);
    } else {
        m_root = new EmptyStateView(addServerServices(m_model), m_bus, m_pages);
    }
    // Root and destination share this one grid cell, so visibility decides which is seen; a root
    // rebuilt under an open destination must stay hidden.
    static_cast<QGridLayout*>(m_pages->layout())->addWidget(m_root, 0, 0);
    m_root->setVisible(m_path.isEmpty());
}

QWidget* DetailContainerView::topView() const {
    return m_view ? m_view : m_root;
}

// Every change of the stack passes through here. Selections below the top are kept as values,
// without views, and are built again when uncovered: going from [A, B] to [A] hides and releases
// B's view, then builds a new one for A. A path that differs only below the top rebuilds the top
// too. An equal path builds nothing, yet still shows the top and emits detailPathChanged.
void DetailContainerView::setPath(QList<SidebarSelection> path, Arrival arrival) {
    if (path != m_path) {
        m_notice->hide();
        // The leaving view goes off screen first, so a pane gives up the window's focus before the
        // arriving one takes it.
        topView()->hide();
        releaseDestination();
        if (!path.isEmpty())
            showDestination(path.last(), arrival);
    }
    // Moved this late because the comparison and showDestination above still read path.
    m_path = std::move(path);
    topView()->show();
    m_backButton->setEnabled(!m_path.isEmpty());
    Q_EMIT detailPathChanged();
}

void DetailContainerView::showDestination(const SidebarSelection& selection, Arrival arrival) {
    auto* const view =
        new DetailRouteView(selection, m_model, m_bus, m_focus, m_contributions, arrival, m_pages);
    // Only the destination on top goes back; one that left meanwhile asks too late.
    connect(view, &DetailRouteView::dismissRequested, this, [this, view] {
        if (topView() == view)
            goBackAfterDismissal();
    });
    // A layout shows the children added to it unless they were hidden explicitly; setPath shows
    // this one when its turn comes.
    view->hide();
    static_cast<QGridLayout*>(m_pages->layout())->addWidget(view, 0, 0);
    m_view = view;
}

// Later, not now: the request that moves the stack may come from within the leaving view. Once
// it is gone the heap gives its pages back: what an overview's hundred cards took stayed with
// the allocator for good, since no later view asked for that much again.
void DetailContainerView::releaseDestination() {
    if (!m_view)
        return;
    // Taken out of the layout now, since the widget itself lives on until the event loop gets to
    // deleteLater.
    m_pages->layout()->removeWidget(m_view);
    QWidget* const leaving = std::exchange(m_view, nullptr);
    // destroyed is emitted while the object is still being torn down, so the trim waits one more
    // turn for the memory to be freed. The callback uses nothing of this view and may run after it
    // is gone.
    connect(leaving, &QObject::destroyed, [] { QTimer::singleShot(0, [] { malloc_trim(0); }); });
    leaving->deleteLater();
}

// Duplicates are not filtered: pushing A onto [A] gives [A, A], and Back removes them one by one.
void DetailContainerView::push(const SidebarSelection& selection) {
    QList<SidebarSelection> path = m_path;
    path.append(selection);
    setPath(std::move(path));
}

void DetailContainerView::goBack() {
    if (m_path.isEmpty())
        return;
    QList<SidebarSelection> path = m_path;
    path.removeLast();
    setPath(std::move(path));
}

// Runs when the destination itself asks to leave, unlike goBack, which answers the button. The
// view beneath is built with Arrival::uncovered, so it can tell that nobody chose it, and a notice
// names what ended and what is now on top.
void DetailContainerView::goBackAfterDismissal() {
    if (m_path.isEmpty())
        return;
    QList<SidebarSelection> path = m_path;
    const SidebarSelection left = path.takeLast();
    setPath(std::move(path), Arrival::uncovered);
    const std::optional<SessionNavigationTarget> ended = left.target();
    const std::optional<SessionNavigationTarget> shown =
        m_path.isEmpty() ? std::nullopt : m_path.last().target();
    // Comes after setPath, which hides the notice. Either side may lack a session: with one on top
    // of a selection that has no target, the notice gets a label for the ended one and none for
    // the shown one. With none on either side it stays hidden.
    if (ended || shown)
        m_notice->present(ended ? std::optional(sessionLabel(*ended)) : std::nullopt,
                          shown ? std::optional(sessionLabel(*shown)) : std::nullopt);
}

// A title of nothing but spaces counts as missing and falls back to the model's label. Any other
// is returned untrimmed, spaces included.
QString DetailContainerView::sessionLabel(const SessionNavigationTarget& target) const {
    if (target.title && !target.title->trimmed().isEmpty())
        return *target.title;
    return m_model.sessionLabels().displayLabel(target.serverId, target.sessionName,
                                                target.socketName, std::nullopt);
}

// ---- Requests ----

void DetailContainerView::openSession(const SessionNavigationTarget& target) {
    // A session that already has a window of its own is asked for there, so it does not open a
    // second time in this column.
    const SidebarOpenRoute route =
        SidebarOpenRoute::decide(target, m_model.sessionWindows().poppedOutSessions().get());
    if (const auto* focus = std::get_if<SidebarOpenRoute::FocusWindow>(&route.route)) {
        m_model.sessionWindowsAsking().requestOpenSessionWindow(focus->key);
        return;
    }
    // std::get throws for any alternative but PushDetail, so a new kind of route must be handled
    // above this line.
    pushSession(std::get<SidebarOpenRoute::PushDetail>(route.route).target);
}

// Skips the popped-out check that openSession makes: the session opens here even while it is
// listed as having its own window.
void DetailContainerView::adoptSession(const SessionNavigationTarget& target) {
    pushSession(target);
}

void DetailContainerView::pushSession(const SessionNavigationTarget& target) {
    // Must come before push, which hides the old view and builds the new one before it returns.
    holdKeysFor(target);
    push(SidebarSelection::session(target));
}

void DetailContainerView::holdKeysFor(const SessionNavigationTarget& target) {
    SessionKeyHandover::shared().holdFor(*window(),
                                         {target.serverId, target.sessionName, target.socketName});
}

void DetailContainerView::openSelection(const QVariantMap& userInfo) {
    const std::optional<SidebarSelection> selection = WindowRequestInfo::selection(userInfo);
    if (!selection)
        return;
    const QList<Server>& servers = m_model.savedServers().servers().get();
    const std::optional<QUuid> firstServerId =
        servers.isEmpty() ? std::nullopt : std::optional<QUuid>(servers.first().id);
    // The last two arguments describe the root: whether it is uncovered, and which server it
    // lists.
    if (shouldAppendOnOpenSidebar(*selection, m_path.isEmpty(), firstServerId))
        push(*selection);
}

// Replaces the top instead of adding to it: switching to C turns [A, B] into [A, C] and an empty
// path into [C], so Back does not walk through every session switched to. A session the current
// viewer may not see, or one in its own window, leaves the stack alone.
void DetailContainerView::switchSession(const SessionNavigationTarget& target) {
    if (!m_model.sharedServerViewer().sessionVisibleToCurrentViewer(target.serverId,
                                                                    target.sessionName))
        return;
    const SessionIdentity identity{target.serverId, target.sessionName, target.socketName};
    if (m_model.sessionWindows().poppedOutSessions().get().contains(identity))
        return;
    QList<SidebarSelection> path = m_path;
    if (!path.isEmpty())
        path.removeLast();
    path.append(SidebarSelection::session(target));
    holdKeysFor(target);
    setPath(std::move(path));
}

// When the focused session moves to its own window, its place here is given up. If exactly one
// workspace holds it, that overview takes the place, so [S] becomes [W]; with none or several
// there is no single choice, and what lies beneath is uncovered. Works on the delivered set, as
// the property does not hold it yet.
void DetailContainerView::adjustForPoppedOut(const QSet<SessionIdentity>& poppedOut) {
    const auto& serverId = m_focus.serverId().get();
    const auto& sessionName = m_focus.sessionName().get();
    if (!serverId || !sessionName)
        return;
    const std::optional<QString> socketName = m_focus.socketName().get();
    if (!poppedOut.contains(SessionIdentity{*serverId, *sessionName, socketName}))
        return;
    // The focus can name a session while nothing is stacked here, and removeLast needs a non-empty
    // list.
    if (m_path.isEmpty())
        return;
    QList<SidebarSelection> path = m_path;
    path.removeLast();
    const QList<Workspace> holding =
        m_model.workspaceList().workspacesContainingSession(*sessionName, *serverId, socketName);
    if (holding.size() == 1)
        path.append(SidebarSelection::workspaceOverview(holding.first().id));
    setPath(std::move(path));
}

// ---- Remote control ----

void DetailContainerView::openForRemoteControl(
    const std::optional<RemoteControlSelectIntent>& intent) {
    // The token identifies a request: one this view has already handled is not opened again.
    if (!intent || intent->token == m_lastHandledRemoteControlToken)
        return;
    if (m_isKeyWindow) {
        claimRemoteControl(*intent);
        return;
    }
    // Other windows wait, so the key window claims first. The wait is bound to this view: a
    // window closed meanwhile claims nothing.
    m_scheduling.schedule(detailRemoteControlWait, this,
                          [self = QPointer<DetailContainerView>(this), request = *intent] {
                              if (self)
                                  self->claimRemoteControl(request);
                          });
}

void DetailContainerView::claimRemoteControl(const RemoteControlSelectIntent& intent) {
    // Tested again because a delayed call arrives 350 ms after the first test, and this view may
    // have handled the token since. If the model refuses the claim, nothing opens here and the
    // token is not recorded.
    if (intent.token == m_lastHandledRemoteControlToken ||
        !m_model.remoteControl().claimRemoteControlOpen(intent.token))
        return;
    m_lastHandledRemoteControlToken = intent.token;
    // Goes over the bus into openSession, so a session with its own window is routed there.
    Q_EMIT m_bus.openSession(SessionNavigationTarget{intent.serverId, intent.sessionName,
                                                     intent.socketName, intent.title});
}

// ---- The saved terminal and its launch restore ----

void DetailContainerView::scheduleSave() {
    // The focus announces each field before storing it: save once the turn's writes are done.
    if (std::exchange(m_savePending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        // Cleared before saving, so a focus write from here on schedules a save of its own instead
        // of being lost.
        m_savePending = false;
        saveCurrentSelection();
    });
}

void DetailContainerView::saveCurrentSelection() {
    const auto& serverId = m_focus.serverId().get();
    const auto& sessionName = m_focus.sessionName().get();
    if (!serverId || !sessionName) {
        // Without both a server and a session there is no terminal to come back to, so the saved
        // one is erased rather than kept. A missing socket name does not count as that.
        m_environment.savedSelection.write(QString());
        return;
    }
    const RestorableTerminalSelection selection{*serverId, *sessionName, m_focus.socketName().get(),
                                                std::nullopt};
    m_environment.savedSelection.write(selection.encodedForSceneStorage());
}

void DetailContainerView::attemptRestoreIfNeeded() {
    // Set before the saved text is read, so finding nothing to restore uses up the attempt too.
    if (std::exchange(m_didAttemptRestore, true))
        return;
    const auto selection = RestorableTerminalSelection::decode(m_environment.savedSelection.read());
    if (!selection)
        return;
    // Start of the period the retry policy measures; retries do not move it.
    m_restoreFirstAttemptAt = m_environment.clock.get().now();
    performRestoreAttempt(*selection, detailServerListWaits);
}

void DetailContainerView::retryRestoreIfPending() {
    if (!m_restoreAwaitingRetry)
        return;
    // Read afresh, because the focus may have saved another terminal, or erased this one, since
    // the last attempt.
    const auto selection = RestorableTerminalSelection::decode(m_environment.savedSelection.read());
    if (!selection) {
        m_restoreAwaitingRetry = false;
        return;
    }
    // Returns with the flag still set: while the server's sign-in retries are paused no attempt is
    // spent, and a later tick looks again.
    if (m_model.serverConnections().authRetryPausedServerIds().get().contains(selection->serverId))
        return;
    const QDateTime now = m_environment.clock.get().now();
    // Cleared before the policy is asked, so a refusal ends the restore for good. It also keeps a
    // second tick from starting another attempt while this one runs; only an unknown result sets
    // it again.
    m_restoreAwaitingRetry = false;
    if (!launchRestoreRetryPolicy.shouldRetry(m_restoreRetriesMade,
                                              m_restoreFirstAttemptAt.value_or(now), now))
        return;
    ++m_restoreRetriesMade;
    performRestoreAttempt(*selection, detailServerListWaits);
}

void DetailContainerView::performRestoreAttempt(const RestorableTerminalSelection& selection,
                                                int serverWaitsLeft) {
    const QList<Server>& servers = m_model.savedServers().servers().get();
    const bool listed = std::any_of(servers.cbegin(), servers.cend(), [&](const Server& server) {
        return server.id == selection.serverId;
    });
    // With the waits used up, the session is checked even if its server is still not listed, so
    // the attempt can reach a result instead of waiting on.
    if (listed || serverWaitsLeft == 0) {
        checkAliveness(selection);
        return;
    }
    m_scheduling.schedule(detailServerListWait, this,
                          [self = QPointer<DetailContainerView>(this), selection, serverWaitsLeft] {
                              if (self)
                                  self->performRestoreAttempt(selection, serverWaitsLeft - 1);
                          });
}

void DetailContainerView::checkAliveness(const RestorableTerminalSelection& selection) {
    // The check outlives the window when it is closed meanwhile: it holds the view weakly and
    // then does nothing.
    TaskHandle::start([self = QPointer<DetailContainerView>(this),
                       model = QPointer<AppModel>(&m_model),
                       selection](CancellationToken) -> QCoro::Task<void> {
        // The model is held weakly too: if it is gone when the task runs, nothing is asked and
        // restoreAttemptFinished is not emitted.
        if (!model)
            co_return;
        const SessionAliveness aliveness =
            co_await model->sessionDiscoveryAsking().sessionAliveness(
                selection.serverId, selection.sessionName, selection.socketName);
        if (self)
            self->finishRestoreAttempt(selection, aliveness);
    });
}

// Settles an attempt by what the check found. Alive and gone both end the restore; unknown keeps
// the saved terminal and arms the flag that retryRestoreIfPending waits for.
void DetailContainerView::finishRestoreAttempt(const RestorableTerminalSelection& selection,
                                               SessionAliveness aliveness) {
    switch (aliveness) {
    case SessionAliveness::alive: {
        m_restoreAwaitingRetry = false;
        const SessionIdentity identity{selection.serverId, selection.sessionName,
                                       selection.socketName};
        // The check takes time, and a terminal focused meanwhile wins over the saved one; so does
        // a window of the session's own. Uses push rather than pushSession, so a restore holds no
        // keys.
        if (!m_focus.serverId().get() &&
            !m_model.sessionWindows().poppedOutSessions().get().contains(identity))
            push(SidebarSelection::session(SessionNavigationTarget{
                selection.serverId, selection.sessionName, selection.socketName, selection.title}));
        break;
    }
    case SessionAliveness::gone:
        m_restoreAwaitingRetry = false;
        // Erased, so that the next launch does not look for a session that no longer exists.
        m_environment.savedSelection.write(QString());
        break;
    case SessionAliveness::unknown:
        m_restoreAwaitingRetry = true;
        break;
    }
    // Emitted for every result, even when the session is alive and was not opened here.
    Q_EMIT restoreAttemptFinished(aliveness);
}

} // namespace pelicarte
