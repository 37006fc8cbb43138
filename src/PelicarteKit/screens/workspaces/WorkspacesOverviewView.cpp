#include "PelicarteKit/screens/workspaces/WorkspacesOverviewView.h"

#include "PelicarteKit/events/NextTurnRedraw.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/groups/WorkspaceNameOrder.h"
#include "PelicarteKit/screens/waiting/AdaptiveCardGrid.h"
#include "PelicarteKit/screens/waiting/NothingHereView.h"
#include "PelicarteKit/screens/waiting/ViewHeader.h"
#include "PelicarteKit/screens/workspaces/NewWorkspaceSheet.h"
#include "PelicarteKit/screens/workspaces/WorkspaceOverviewCard.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pelicarte {

WorkspacesOverviewView::WorkspacesOverviewView(Sources sources, WindowEventBus& windowEvents,
                                               QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources)), m_windowEvents(windowEvents),
      m_header(new ViewHeader(2)), m_newWorkspace(new QPushButton(tr("New workspace"))),
      m_empty(new NothingHereView({QStringLiteral("rectangle.3.group"), {}, 0.6, 8},
                                  tr("No workspaces yet"))),
      m_gridBox(new QWidget),
      m_grid(new AdaptiveCardGrid(AdaptiveCardGrid::workspaceMetrics, m_gridBox)),
      m_sheet(new NewWorkspaceSheet(this)),
      m_redraw(new NextTurnRedraw([this] { refresh(); }, this)) {
    m_sources.groupInputs.changes.follow(*m_redraw);
    setObjectName(QStringLiteral("workspacesOverview"));
    setWindowTitle(tr("Workspaces"));
    m_empty->setHint(tr("Workspaces group related terminals so you can switch between projects "
                        "without losing context."));
    m_newWorkspace->setObjectName(QStringLiteral("newWorkspaceButton"));
    m_newWorkspace->setIcon(
        IconCatalogue::icon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)));
    m_newWorkspace->setDefault(false);
    m_newWorkspace->setAutoDefault(false);
    connect(m_newWorkspace, &QPushButton::clicked, this,
            &WorkspacesOverviewView::beginAddingWorkspace);
    connect(m_sheet, &NewWorkspaceSheet::createRequested, this,
            &WorkspacesOverviewView::commitNewWorkspace);

    auto* const scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* const content = new QWidget(scroll);
    auto* const headerRow = new QHBoxLayout;
    m_header->setParent(content);
    m_newWorkspace->setParent(content);
    headerRow->addWidget(m_header, 1, Qt::AlignTop);
    headerRow->addWidget(m_newWorkspace, 0, Qt::AlignTop);
    auto* const column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addLayout(headerRow);
    m_empty->setParent(content);
    column->addWidget(m_empty);
    m_gridBox->setParent(content);
    column->addWidget(m_gridBox);
    column->addStretch(1);
    scroll->setWidget(content);
    auto* const outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    refresh();
}

// The sidebar's name order, so both list the same workspaces alike.
QList<Workspace> WorkspacesOverviewView::sortedForOverview(const QList<Workspace>& workspaces) {
    return WorkspaceNameOrder::sorted(workspaces);
}

QString WorkspacesOverviewView::countLine(qsizetype count) {
    return QString::number(count) + tr(" workspace") +
           (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(".");
}

void WorkspacesOverviewView::beginAddingWorkspace() {
    m_sheet->clearDraft();
    m_sheet->open();
    m_sheet->field().setFocus();
}

bool WorkspacesOverviewView::addingWorkspace() const {
    return m_sheet->isVisible();
}

void WorkspacesOverviewView::commitNewWorkspace() {
    const QString name = m_sheet->draft().trimmed();
    if (name.isEmpty())
        return;
    m_sources.workspacesAsking.addWorkspace(name);
    m_sheet->accept();
}

void WorkspacesOverviewView::openWorkspace(const QUuid& workspaceId) {
    Q_EMIT m_windowEvents.openSidebar(
        WindowRequestInfo::selection(SidebarSelection::workspace(workspaceId)));
}

QList<WorkspaceOverviewCard*> WorkspacesOverviewView::cards() const {
    QList<WorkspaceOverviewCard*> cards;
    for (QWidget* const widget : m_grid->widgets())
        cards.append(static_cast<WorkspaceOverviewCard*>(widget));
    return cards;
}

void WorkspacesOverviewView::refresh() {
    const QList<Workspace>& workspaces = m_sources.workspaces.workspaces().get();
    m_header->setTexts(tr("Workspaces"), countLine(workspaces.size()));
    m_empty->setVisible(workspaces.isEmpty());
    m_gridBox->setVisible(!workspaces.isEmpty());
    QHash<QUuid, WorkspaceOverviewCard*> kept;
    QList<QWidget*> order;
    for (const Workspace& workspace : sortedForOverview(workspaces)) {
        WorkspaceOverviewCard* card = m_cards.take(workspace.id);
        if (card) {
            card->setWorkspace(workspace);
            card->refresh();
        } else {
            card =
                new WorkspaceOverviewCard(workspace, m_sources.groups, m_sources.labels, m_gridBox);
            connect(card, &WorkspaceOverviewCard::clicked, this,
                    [this, id = workspace.id] { openWorkspace(id); });
        }
        kept.insert(workspace.id, card);
        order.append(card);
    }
    qDeleteAll(m_cards);
    m_cards = std::move(kept);
    m_grid->setWidgets(order);
    for (QWidget* const card : order)
        card->show();
}

} // namespace pelicarte
