/*
 * Builds the content of a main window and keeps it in step with the model and the application-wide
 * event bus. The constructor stacks the banners above a splitter and subscribes to outside state;
 * after that, work arrives through signals and show events. Clicks on the toggle, the published
 * toggle action and a drag of the divider to zero meet in setSidebarCollapsed(), which records the
 * state and changes the splitter before panes and listeners hear of it. Sheets are held through
 * QPointer, so a destroyed one reads as null and a new one can be made.
 */
#include "PelicarteKit/screens/mainwindow/RootView.h"

#include "PelicarteKit/agents/DoSomethingForMe.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/livedebug/LiveDebugSupportAsking.h"
#include "PelicarteKit/livedebug/PendingLiveDebugMutationReading.h"
#include "PelicarteKit/livedebug/views/LiveDebugBanner.h"
#include "PelicarteKit/livedebug/views/LiveDebugMutationApprovalSheet.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/find/FindSessionsView.h"
#include "PelicarteKit/screens/mainwindow/AddServerServices.h"
#include "PelicarteKit/screens/mainwindow/DoSomethingForMeSheet.h"
#include "PelicarteKit/screens/mainwindow/PersistenceBanner.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/SidebarToggleAction.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/welcome/SplashControllerReading.h"
#include "PelicarteKit/welcome/WelcomeTourPresenter.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using namespace std::chrono_literals;

// Time for the detail column to start listening before a handed-over session is pushed.
constexpr auto rootAdoptionWait = 150ms;

} // namespace

// The values are positional: an entry added, removed or moved here must match the order in
// SidebarView::Services. It is static because the constructor calls it from the initialiser list,
// while the view itself is still being built.
SidebarView::Services RootView::sidebarServices(AppModel& model) {
    return {model.savedServers(),
            model.savedServersAsking(),
            model.sessionDirectory(),
            model.staleSnapshots(),
            model.workspaceList(),
            model.workspaceListAsking(),
            model.favorites(),
            model.favoritesAsking(),
            model.curation(),
            model.curationAsking(),
            model.sessionGroups(),
            model.sessionGroupChanges(),
            model.statusSampling(),
            model.sessionLabels(),
            model.sessionTitles(),
            model.sessionWindows(),
            model.sessionWindowsAsking(),
            model.serverConnections(),
            model.serverConnectionsAsking(),
            model.sessionCreation(),
            model.sessionCreationAsking(),
            model.sessionRecovery(),
            model.sessionRecoveryAsking(),
            model.favoriteReconnection(),
            model.detachedConversations(),
            model.detachedConversationsAsking(),
            model.detachedAssists(),
            model.detachedAssistsAsking(),
            model.sessionUpkeepAsking(),
            model.tokenAccounts(),
            model.tokenAccountsAsking(),
            model.preferences(),
            model.preferencesAsking(),
            [services = addServerServices(model)](std::optional<Server> editing,
                                                  AddServerView::OnAdded onAdded, QWidget* parent,
                                                  AddServerEnvironment environment) {
                // The add-server services are gathered once and kept in the closure, so each form
                // made here starts from the same set; only the server to edit, the callback, the
                // parent and the environment differ per call.
                return new AddServerView(services, std::move(editing), std::move(onAdded), parent,
                                         std::move(environment));
            }};
}

// Members initialise in the order the header declares them, and this list relies on it:
// m_scheduling reads environment.detail before m_detail moves that part away, and m_splitter
// exists before the sidebar and the detail column take it as parent. The model, bus and scheduling
// are kept as references, so they must outlive the view.
RootView::RootView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                   const PaneContributions& contributions, Environment environment, QWidget* parent)
    : QWidget(parent), m_model(model),
      m_cloudDictation(model.preferences(), model.gatewaySession()), m_bus(bus),
      m_scheduling(environment.detail.scheduling ? *environment.detail.scheduling
                                                 : DelayedActionScheduling::timers()),
      m_persistenceBanner(new PersistenceBanner(model, this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_sidebar(new SidebarView(sidebarServices(model), bus, focus, std::move(environment.sidebar),
                                m_splitter)),
      m_detail(new DetailContainerView(model, bus, focus, contributions,
                                       std::move(environment.detail), m_splitter)) {
    setObjectName(QStringLiteral("rootView"));
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_splitter->setObjectName(QStringLiteral("mainSplit"));
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    // Only index 1, the detail column, stretches, so widening the window leaves the sidebar's
    // width alone.
    m_splitter->setStretchFactor(1, 1);
    // The detail column can never be dragged shut, while the sidebar can; followSplitter() depends
    // on that exception to see a width of 0.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setCollapsible(0, true);
    buildSidebarToggle();
    followSplitter();

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_liveDebugBanner = new LiveDebugBanner(
        model.liveDebugSupportAsking().liveDebug(),
        [&liveDebug = model.liveDebugSupportAsking()] { liveDebug.stopLiveDebug(); }, this);
    layout->addWidget(m_liveDebugBanner);
    layout->addWidget(m_persistenceBanner);
    layout->addWidget(m_splitter, 1);

    // The moves in the initialiser list took only the detail and sidebar parts of environment, so
    // the splash and pendingMutation pointers are still good to read here.
    const SplashControllerReading& splash =
        environment.splash ? *environment.splash : SplashControllerReading::shared();
    m_tour = new WelcomeTourPresenter(model.preferences(), model.preferencesAsking(), splash, *this,
                                      m_scheduling);

    // The bus is shared by the process, so one request reaches every RootView alive. With this as
    // receiver, the connections end when the view is destroyed.
    connect(&AppEventBus::shared(), &AppEventBus::showFind, this, &RootView::showFindSheet);
    connect(&AppEventBus::shared(), &AppEventBus::showDoSomethingForMe, this,
            &RootView::showDoSomethingForMeSheet);
    const PendingLiveDebugMutationReading& pendingMutation = environment.pendingMutation
                                                                 ? *environment.pendingMutation
                                                                 : model.liveDebugSupportReading();
    pendingMutation.pendingLiveDebugMutation().subscribe(
        this, [this](const auto& pending) { followPendingMutation(pending); });
    model.liveDebugSupportAsking().liveDebug().isActive().subscribe(this, [this, &model](bool) {
        // The value is stored after delivery: read it once the write is complete.
        QTimer::singleShot(0, this, [this, &model] {
            m_liveDebugBanner->setVisible(
                model.liveDebugSupportAsking().liveDebug().isActive().get());
        });
    });
    // Sets the bar's state at construction directly; the subscription above takes care of later
    // changes.
    m_liveDebugBanner->setVisible(model.liveDebugSupportAsking().liveDebug().isActive().get());
}

RootView::~RootView() = default;

// Needs m_detail, and must create the button before applySidebarCollapsed() runs at its end, since
// that sets the button's tooltip and accessible name.
void RootView::buildSidebarToggle() {
    m_sidebarToggle = new QToolButton(this);
    m_sidebarToggle->setObjectName(QStringLiteral("sidebarToggle"));
    m_sidebarToggle->setIcon(
        IconCatalogue::icon(QStringLiteral("sidebar.left"), palette().color(QPalette::ButtonText)));
    // The handler reads m_sidebarCollapsed at the click rather than when connected, so it reverses
    // whatever state the sidebar is in by then, even if a drag changed it.
    connect(m_sidebarToggle, &QToolButton::clicked, this,
            [this] { setSidebarCollapsed(!m_sidebarCollapsed); });
    m_detail->addLeadingHeaderItem(m_sidebarToggle);
    // Every pane the column shows, also one pushed later, hears whether the sidebar is hidden.
    connect(m_detail, &DetailContainerView::detailPathChanged, this,
            &RootView::applySidebarCollapsed);
    applySidebarCollapsed();
}

// Dragging the divider to the edge hides the sidebar as the toggle does.
void RootView::followSplitter() {
    // Remembers each positive width during a drag, so that reaching 0 does not lose it. If the
    // divider goes from 300 to 260 and then snaps to 0, m_sidebarWidth stays 260 and the toggle
    // later brings the sidebar back at 260.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const int width = m_splitter->sizes().value(0);
        if (width > 0)
            m_sidebarWidth = width;
        else
            setSidebarCollapsed(true);
    });
}

void RootView::setSidebarCollapsed(bool collapsed) {
    // Repeated requests end here, so sidebarCollapsedChanged is emitted only for a real change.
    if (collapsed == m_sidebarCollapsed)
        return;
    m_sidebarCollapsed = collapsed;
    if (collapsed) {
        // Read before hide(), because QSplitter reports 0 for a hidden widget. After a drag to the
        // edge the width is already 0, and the one remembered during the drag is kept.
        if (const int width = m_splitter->sizes().value(0); width > 0)
            m_sidebarWidth = width;
        // Hidden, not only narrowed: Tab and screen readers skip it.
        m_sidebar->hide();
    } else {
        // Shown before the sizes are set, so that the splitter shares out its width with the
        // sidebar counted in. A positive size also undoes a collapse by dragging.
        m_sidebar->show();
        const int total = m_splitter->width() - m_splitter->handleWidth();
        // With a splitter 1000 wide, a handle of 5 and a remembered width of 240, the sizes are
        // 240 and 755. In a splitter narrower than the sidebar the difference would be negative,
        // so it is held at 0.
        m_splitter->setSizes({m_sidebarWidth, std::max(0, total - m_sidebarWidth)});
    }
    applySidebarCollapsed();
    // Emitted last, so listeners find the flag, the splitter and the panes already changed.
    Q_EMIT sidebarCollapsedChanged(collapsed);
}

// Brings everything that mirrors the flag up to date without changing the flag, so it can run
// again whenever the detail path changes. Panes are looked up afresh on each call, which is how
// one pushed since the last call gets the state.
void RootView::applySidebarCollapsed() {
    const QString label = m_sidebarCollapsed ? tr("Show Sidebar") : tr("Hide Sidebar");
    m_sidebarToggle->setToolTip(label);
    m_sidebarToggle->setAccessibleName(label);
    for (TerminalPaneView* const pane : m_detail->findChildren<TerminalPaneView*>())
        pane->noteMainWindowSidebarCollapsed(m_sidebarCollapsed);
    // The published action carries whether the sidebar is visible now, so it has to be published
    // again after each change; its closure reads the flag only when run.
    FocusedValues::of(window()).publish<SidebarToggleActionKey>(
        SidebarToggleAction{!m_sidebarCollapsed,
                            [this] { setSidebarCollapsed(!m_sidebarCollapsed); }},
        this);
}

// Show events come each time the window is shown again; adoptHandedOverSession() itself sees to it
// that only the first one counts.
void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    adoptHandedOverSession();
}

// A sheet that has closed but is not yet deleted gives way to a new one: a hand-off that fails
// at once reopens the sheet it was sent from.
void RootView::showDoSomethingForMeSheet() {
    if (m_doSomethingForMeSheet && m_doSomethingForMeSheet->isVisible())
        return;
    m_doSomethingForMeSheet = new DoSomethingForMeSheet(
        m_model.doSomethingForMe(), m_model.preferences(), m_cloudDictation, {}, this);
    // The sheet deletes itself on closing, even when m_doSomethingForMeSheet has already moved on
    // to a newer one.
    m_doSomethingForMeSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_doSomethingForMeSheet->open();
}

// While a find sheet exists, further requests do nothing; the pointer turns null when the sheet is
// destroyed.
void RootView::showFindSheet() {
    if (m_findSheet)
        return;
    m_findSheet = new FindSessionsView(FindSessionSearch::Sources::of(m_model),
                                       m_model.sessionWindowsAsking(), m_bus,
                                       {.scheduling = &m_scheduling, .modifiers = {}}, this);
    m_findSheet->open();
}

// The approval sheet shows while a change waits and goes once the model settles or drops it;
// the user cannot dismiss it.
void RootView::followPendingMutation(const std::optional<PendingLiveDebugMutation>& pending) {
    // Compares ids, so a repeated delivery of the same change leaves its sheet alone. When change
    // B replaces change A, this block removes A's sheet and the next one makes B's in the same
    // call; with nothing pending only this block runs.
    if (m_approvalSheet && (!pending || pending->id != m_approvalSheet->pending().id)) {
        LiveDebugMutationApprovalSheet* const settled = m_approvalSheet;
        // Cleared before dismiss(), so that code reached from there finds no current sheet, and so
        // that the next block can make a new one.
        m_approvalSheet = nullptr;
        settled->dismiss();
        // Deletion waits for the event loop, since a call made by the sheet itself may still be on
        // the stack.
        settled->deleteLater();
    }
    if (pending && !m_approvalSheet) {
        m_approvalSheet =
            new LiveDebugMutationApprovalSheet(m_model.liveDebugSupportAsking(), *pending, this);
        // Shown once the window is, so the sheet has a window to sit on.
        QTimer::singleShot(0, m_approvalSheet, [sheet = m_approvalSheet] { sheet->open(); });
    }
}

void RootView::adoptHandedOverSession() {
    // The flag is set on the first call whether or not a session is waiting, so later shows never
    // ask the model again.
    if (std::exchange(m_didConsumeAdoptedSession, true))
        return;
    const std::optional<SessionNavigationTarget> target =
        m_model.sessionWindowsAsking().takeSessionHandedToSidebar();
    if (!target)
        return;
    // The target is copied into the closure because the local is gone by the time the delay ends.
    m_scheduling.schedule(rootAdoptionWait, this,
                          [this, target = *target] { Q_EMIT m_bus.adoptSession(target); });
}

} // namespace pelicarte
