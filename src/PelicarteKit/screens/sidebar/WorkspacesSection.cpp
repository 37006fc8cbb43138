/*
 * Builds the workspace part of the sidebar once, in the constructor, and afterwards updates its
 * badge, hint and rows. Changes arrive through three next-turn redraws: one for the workspace
 * list, which redraws rows whose workspace differs, one for the waiting count, and one for tags,
 * selection and window focus, which hands each row its workspace again. refreshRows does the row
 * work for both row paths, matching m_rows by id and keeping m_rowOrder as the list of rows on
 * display. Button clicks go to the SidebarView, as a selection to show or a workspace to add.
 */
#include "PelicarteKit/screens/sidebar/WorkspacesSection.h"

#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"
#include "PelicarteKit/ui/IconTooltip.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/upkeep/SessionUpkeepAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

WorkspacesSection::WorkspacesSection(SidebarView& sidebar,
                                     const WorkspaceSidebarRow::Services& services,
                                     WindowEventBus& windowEvents, WindowFocus& windowFocus,
                                     QWidget* parent)
    : QWidget(parent), m_sidebar(sidebar), m_services(services), m_windowEvents(windowEvents),
      m_windowFocus(windowFocus), m_refresh(new NextTurnRedraw([this] { refreshNow(); }, this)),
      m_workspacesRefresh(new NextTurnRedraw([this] { refreshWorkspaces(); }, this)),
      m_badgeRefresh(new NextTurnRedraw([this] { refreshWaitingBadge(); }, this)),
      m_plus(new QToolButton(this)), m_waitingBadge(new QLabel), m_hint(new QLabel(this)),
      m_addWorkspace(new QPushButton(tr("Add workspace…"), this)) {
    setObjectName(QStringLiteral("sidebarWorkspaces"));
    auto* const title = new QLabel(tr("Workspaces"), this);
    title->setObjectName(QStringLiteral("sidebarSectionHeader"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.9);
    title->setFont(font);
    title->setForegroundRole(QPalette::PlaceholderText);
    m_plus->setObjectName(QStringLiteral("workspacesAdd"));
    m_plus->setAutoRaise(true);
    m_plus->setIcon(IconCatalogue::icon(QStringLiteral("plus"),
                                        palette().color(QPalette::PlaceholderText), 12));
    m_plus->setStyleSheet(QStringLiteral("padding: 1px 4px;"));
    iconTooltip(*m_plus, tr("New workspace"), true);
    connect(m_plus, &QToolButton::clicked, this,
            [this] { m_sidebar.addNewWorkspaceAndStartRename(); });
    auto* const header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_plus);

    m_waiting = overviewButton(tr("Waiting for you"),
                               QStringLiteral("person.crop.circle.badge.exclamationmark"));
    m_waiting->setObjectName(QStringLiteral("workspacesWaiting"));
    // This layout sits inside the button itself, and its stretch pushes the badge to the right
    // edge, beside the left-aligned title.
    auto* const waitingRow = new QHBoxLayout(m_waiting);
    waitingRow->setContentsMargins(0, 0, 6, 0);
    waitingRow->addStretch(1);
    // The badge is created without a parent because its button does not exist until the
    // constructor body runs; from here on the button owns it.
    m_waitingBadge->setParent(m_waiting);
    m_waitingBadge->setObjectName(QStringLiteral("workspacesWaitingBadge"));
    QFont badge = m_waitingBadge->font();
    badge.setPointSizeF(badge.pointSizeF() * 0.85);
    badge.setBold(true);
    m_waitingBadge->setFont(badge);
    m_waitingBadge->setStyleSheet(
        QStringLiteral("padding: 2px 6px; border-radius: 8px; background: rgba(255, 149, 0, 56); "
                       "color: %1;")
            .arg(palette().color(QPalette::WindowText).name()));
    waitingRow->addWidget(m_waitingBadge);
    connect(m_waiting, &QPushButton::clicked, this,
            [this] { m_sidebar.routeWindow(SidebarSelection::waitingForYouSummary()); });

    m_allWorkspaces = overviewButton(tr("All workspaces"), QStringLiteral("rectangle.3.group"));
    m_allWorkspaces->setObjectName(QStringLiteral("workspacesAll"));
    m_allWorkspaces->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_allWorkspaces, &QPushButton::clicked, this,
            [this] { m_sidebar.routeWindow(SidebarSelection::allWorkspaces()); });
    connect(m_allWorkspaces, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is built anew for each request, so its entries match the state of that moment.
        // popup() returns at once, so the menu must live on the heap and delete itself when
        // closed.
        auto* const menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        fillAllWorkspacesMenu(*menu);
        menu->popup(m_allWorkspaces->mapToGlobal(at));
    });
    m_performance = overviewButton(tr("Performance"), QStringLiteral("chart.line.uptrend.xyaxis"));
    m_performance->setObjectName(QStringLiteral("workspacesPerformance"));
    connect(m_performance, &QPushButton::clicked, this,
            [this] { m_sidebar.routeWindow(SidebarSelection::performance()); });

    m_hint->setObjectName(QStringLiteral("workspacesHint"));
    m_hint->setWordWrap(true);
    m_hint->setText(tr("Create a workspace to group terminals together (e.g. \"Harbor "
                       "implementation\")."));
    QFont footnote = m_hint->font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    m_hint->setFont(footnote);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    m_hint->setContentsMargins(6, 2, 6, 2);

    m_addWorkspace->setObjectName(QStringLiteral("workspacesAddWorkspace"));
    m_addWorkspace->setFlat(true);
    m_addWorkspace->setIcon(
        IconCatalogue::icon(QStringLiteral("plus"), palette().color(QPalette::WindowText)));
    m_addWorkspace->setStyleSheet(QStringLiteral("text-align: left; padding: 3px 6px;"));
    connect(m_addWorkspace, &QPushButton::clicked, this,
            [this] { m_sidebar.addNewWorkspaceAndStartRename(); });

    // The rows get a widget and layout of their own, so a row's index in the list is also its
    // index in m_rowLayout; refreshRows relies on this when it places them.
    auto* const rows = new QWidget(this);
    m_rowLayout = new QVBoxLayout(rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(1);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(header);
    layout->addWidget(m_waiting);
    layout->addWidget(m_allWorkspaces);
    layout->addWidget(m_performance);
    layout->addWidget(m_hint);
    layout->addWidget(rows);
    layout->addWidget(m_addWorkspace);

    // Arrows walk the controls and the menu key opens a control's menu, as elsewhere in the
    // sidebar.
    for (QWidget* const control : std::initializer_list<QWidget*>{
             m_plus, m_waiting, m_allWorkspaces, m_performance, m_addWorkspace})
        control->installEventFilter(&m_sidebar);

    // The list has a redraw apart from m_refresh, so that a change to one workspace costs one
    // setWorkspace call and not one for each row.
    m_workspacesRefresh->follow(m_services.workspaces.workspaces());
    // A sample redraws the badge; the rows' lines follow their sessions on their own.
    using Facet = StatusSamplingReading::SampleFacet;
    // Only these two facets redraw the badge: a batch in which no session changed its state or
    // rate limit schedules nothing.
    const auto counted = Facet::state | Facet::rateLimit;
    m_services.statusSampling.sampleChanges().subscribe(
        this, [this, counted](const StatusSamplingReading::SampleChanges::Changes& changes) {
            if (std::any_of(changes.cbegin(), changes.cend(),
                            [counted](auto facets) { return bool(facets & counted); }))
                m_badgeRefresh->schedule();
        });
    // refreshRows compares nothing but the workspace itself, so changes of tags, selection or
    // focus need the full refresh; under RowRefresh::changed the rows would count as already drawn
    // and be passed over.
    m_refresh->follow(m_services.curation.tags());
    m_refresh->follow(m_services.curation.sessionTags());
    m_refresh->follow(m_sidebar.selection().selectMode());
    m_refresh->follow(m_sidebar.selection().selected());
    m_refresh->follow(m_windowFocus.serverId());
    m_refresh->follow(m_windowFocus.sessionName());
    m_refresh->follow(m_windowFocus.socketName());
    // The first drawing is done directly, so the rows and the badge are there when the constructor
    // returns. It needs m_waiting and m_rowLayout, hence its place at the end.
    refreshNow();
}

// Gives the overview entries one shared look; the caller adds the object name and the click. The
// colours are read from the palette once, when the button is made.
QPushButton* WorkspacesSection::overviewButton(const QString& title, const QString& symbol) {
    auto* const button = new QPushButton(title, this);
    button->setFlat(true);
    button->setIcon(IconCatalogue::icon(symbol, palette().color(QPalette::PlaceholderText)));
    button->setForegroundRole(QPalette::PlaceholderText);
    // HexArgb keeps the alpha of the placeholder colour, which plain name() would drop, leaving a
    // translucent grey fully opaque.
    button->setStyleSheet(
        QStringLiteral("text-align: left; padding: 3px 6px; color: %1;")
            .arg(palette().color(QPalette::PlaceholderText).name(QColor::HexArgb)));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void WorkspacesSection::scheduleRefresh() {
    m_refresh->schedule();
}

// Runs at once and passes each row its workspace again, even when the workspace is equal to the
// one the row holds.
void WorkspacesSection::refreshNow() {
    refreshWaitingBadge();
    m_hint->setVisible(m_services.workspaces.workspaces().get().isEmpty());
    refreshRows(RowRefresh::every);
}

// A change of the list redraws the rows of the workspaces it changed, and places them.
void WorkspacesSection::refreshWorkspaces() {
    m_hint->setVisible(m_services.workspaces.workspaces().get().isEmpty());
    refreshRows(RowRefresh::changed);
}

// Asks for the count afresh each time. At 0 the badge is hidden; at 3 it reads "3" and the
// button's accessible name becomes "Waiting for you, 3", since the badge is a separate label and
// not part of the button's text.
void WorkspacesSection::refreshWaitingBadge() {
    const qsizetype waiting = m_services.groups.sessionsNeedingYou().size();
    m_waitingBadge->setText(QString::number(waiting));
    m_waitingBadge->setVisible(waiting != 0);
    m_waiting->setAccessibleName(waiting == 0 ? tr("Waiting for you")
                                              : tr("Waiting for you, ") + QString::number(waiting));
}

// The row belongs to the widget that holds m_rowLayout but is not in the layout yet; refreshRows
// inserts it there. The event filter gives its add button the same keyboard handling as the
// section's own controls.
WorkspaceSidebarRow* WorkspacesSection::makeRow() {
    auto* const row = new WorkspaceSidebarRow(m_services, m_windowEvents, m_windowFocus, m_sidebar,
                                              m_rowLayout->parentWidget());
    row->addTerminalButton()->installEventFilter(&m_sidebar);
    return row;
}

// Moves each row still wanted out of m_rows, so whatever is left there has lost its workspace.
// With rows A, B, C and a new list C, A, D, rows C and A are reused, D is made and B is what
// remains.
void WorkspacesSection::refreshRows(RowRefresh which) {
    const QList<Workspace> ordered = m_sidebar.sortedWorkspaces();
    QHash<QUuid, WorkspaceSidebarRow*> kept;
    QList<WorkspaceSidebarRow*> order;
    for (const Workspace& workspace : ordered) {
        WorkspaceSidebarRow* row = m_rows.take(workspace.id);
        const bool renaming = m_sidebar.pendingRenameWorkspaceId == workspace.id;
        // A row is passed over only if it existed, the refresh is for changes alone, it is not
        // about to be renamed and it already holds an equal workspace. The renaming test matters
        // because the workspace may be equal while the row still has to be told to start the
        // rename.
        const bool drawn =
            row && which == RowRefresh::changed && !renaming && row->workspace() == workspace;
        if (!row)
            row = makeRow();
        if (!drawn)
            row->setWorkspace(workspace, renaming);
        kept.insert(workspace.id, row);
        order.append(row);
    }
    // A row may be deleted from its own menu: it goes once that has returned.
    for (WorkspaceSidebarRow* gone : std::as_const(m_rows)) {
        // Deletion waits for the event loop, so the row is hidden first; otherwise it would stay
        // visible and keep its space until then.
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);
    // Rows are compared by pointer, so an unchanged order leaves the layout alone. A removed row
    // always makes the lists differ, which keeps m_rowOrder from holding a row that is being
    // deleted.
    if (order != m_rowOrder) {
        // Inserting a widget the layout already has moves it. Going up from 0, the places before
        // index are already right, and in the example above the hidden B ends up behind C, A, D.
        for (qsizetype index = 0; index < order.size(); ++index)
            m_rowLayout->insertWidget(static_cast<int>(index), order[index]);
        m_rowOrder = std::move(order);
    }
}

void WorkspacesSection::fillAllWorkspacesMenu(QMenu& menu) {
    const WorkspaceListReading& list = m_services.workspaces;
    // While sorting is under way the menu holds a single disabled line, so a second run cannot be
    // started from it.
    if (list.isCategorizingAllWorkspaces().get()) {
        menu.addAction(tr("Sorting sessions…"))->setEnabled(false);
        return;
    }
    const QList<Workspace>& workspaces = list.workspaces().get();
    // The action needs at least two workspaces and an item in one of them: two workspaces with one
    // item between them enable it, while a single full workspace or several empty ones do not.
    const bool anyItems = std::any_of(workspaces.cbegin(), workspaces.cend(),
                                      [](const Workspace& w) { return !w.items.isEmpty(); });
    menu.addAction(tr("Auto-categorize all sessions"), this,
                   [this] {
                       // The action starts a coroutine and keeps nothing that start returns, so
                       // this class neither waits for the sorting nor cancels it.
                       TaskHandle::start(
                           [upkeep = &m_services.upkeep](CancellationToken) -> QCoro::Task<void> {
                               co_await upkeep->autoCategorizeAllWorkspaces();
                           });
                   })
        ->setEnabled(workspaces.size() >= 2 && anyItems);
}

} // namespace pelicarte
