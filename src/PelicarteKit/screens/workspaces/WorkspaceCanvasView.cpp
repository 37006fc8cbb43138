/*
 * Picks one of four pages for a workspace looked up by its id and keeps it current. Updates go
 * through refresh, which looks the workspace up again, stores the layout choice, drops what the
 * new layout doesn't use, then fills and shows the page. For each published change, follow decides
 * whether to reread everything, only the sampled sessions' rows, or nothing. For the list, the
 * items model drives the row cards, and the scroll band tells the list which of them to make.
 */
#include "PelicarteKit/screens/workspaces/WorkspaceCanvasView.h"

#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/screens/waiting/NothingHereView.h"
#include "PelicarteKit/screens/waiting/ScrollBand.h"
#include "PelicarteKit/screens/waiting/ViewHeader.h"
#include "PelicarteKit/screens/workspaces/TerminalRowList.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/FleetStaleBanner.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pelicarte {

// Members are initialised in their declared order, and this relies on it: the row list takes the
// items model and the labels from the sources, and the scroll band takes the scroll area.
WorkspaceCanvasView::WorkspaceCanvasView(const QUuid& workspaceId, Sources sources,
                                         WindowEventBus& windowEvents, QWidget* parent)
    : QWidget(parent), m_workspaceId(workspaceId), m_sources(std::move(sources)),
      m_windowEvents(windowEvents), m_pages(new QStackedLayout(this)),
      m_missing(new QLabel(tr("Workspace not found."), this)),
      m_empty(new NothingHereView({QStringLiteral("rectangle.3.group"), {}, 0.6, 10},
                                  tr("No terminals in this workspace yet"), this)),
      m_list(new QScrollArea(this)), m_header(new ViewHeader(4)),
      m_items(new WorkspaceItemsModel(this)),
      m_rows(new TerminalRowList(*m_items, m_sources.labels)), m_band(new ScrollBand(*m_list)) {
    m_sources.groupInputs.changes.subscribe(this, [this](const auto& change) { follow(change); });
    setObjectName(QStringLiteral("workspaceCanvas"));
    m_missing->setObjectName(QStringLiteral("workspaceNotFound"));
    m_missing->setTextFormat(Qt::PlainText);
    m_missing->setAlignment(Qt::AlignCenter);
    m_missing->setForegroundRole(QPalette::PlaceholderText);
    m_empty->setHint(
        tr("Drag a terminal from a server's session list onto this workspace to file it here."));

    auto* const content = new QWidget(m_list);
    auto* const column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(new FleetStaleBanner(m_sources.staleSnapshots.staleSnapshotSince(), content));
    m_header->setParent(content);
    column->addWidget(m_header);
    m_rows->setParent(content);
    column->addWidget(m_rows);
    // The row list has a fixed height; the stretch takes the rest of a tall viewport, so the rows
    // stay at the top.
    column->addStretch(1);
    m_list->setWidget(content);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    // A bar that came and went would change the viewport's width and with it the cards' width.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_pages->addWidget(m_missing);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_list);
    connect(m_band, &ScrollBand::moved, this, &WorkspaceCanvasView::followBand);
    connect(m_rows, &TerminalRowList::openRequested, this, &WorkspaceCanvasView::openTerminal);
    connect(m_rows, &TerminalRowList::openInNewWindowRequested, this,
            &WorkspaceCanvasView::openTerminalInNewWindow);
    refresh(std::nullopt);
}

// The change comes once per turn: the canvas comes in step with it at once, and a sample redraws
// only the rows of its sessions.
void WorkspaceCanvasView::follow(const SessionGroupChanges::Change& change) {
    // A change that touches the groups listing beyond its samples rereads every row, so its
    // samples need no pass of their own.
    if (change.touchesUnsampled(SessionGroupChanges::Listing::groups)) {
        refresh(std::nullopt);
        return;
    }
    QSet<SessionStateKey> sampled;
    StatusSamplingReading::SampleChanges::collectKeys(
        change.sampled, SessionGroupChanges::sampledFacets(), sampled);
    // An empty set is not the same as nullopt: it names no session, so there is nothing to reread.
    if (!sampled.isEmpty())
        refresh(sampled);
}

WorkspaceCanvasView::LayoutChoice
WorkspaceCanvasView::layoutChoice(const std::optional<Workspace>& workspace) {
    using Case = LayoutChoice::Case;
    if (!workspace)
        return {Case::missing, {}, {}};
    // One item gets the live pane instead of a list of one; the choice carries only what its page
    // needs.
    if (workspace->items.size() == 1)
        return {Case::singleTerminal, workspace->items.first(), {}};
    if (workspace->items.isEmpty())
        return {Case::empty, {}, {}};
    return {Case::multipleTerminals, {}, workspace};
}

std::optional<Workspace> WorkspaceCanvasView::workspace() const {
    for (const Workspace& candidate : m_sources.workspaces.workspaces().get())
        if (candidate.id == m_workspaceId)
            return candidate;
    return std::nullopt;
}

void WorkspaceCanvasView::refresh(const WorkspaceItemsModel::Reread& reread) {
    const std::optional<Workspace> shown = workspace();
    setWindowTitle(shown ? shown->name : tr("Workspace"));
    m_layout = layoutChoice(shown);
    using Case = LayoutChoice::Case;
    // The pane lives only while a single terminal is shown. The pointer is cleared because
    // showPane makes a new pane when it is null.
    if (m_layout.kind != Case::singleTerminal && m_pane) {
        delete m_pane;
        m_pane = nullptr;
    }
    // The cards are made only for the list, and read afresh when it comes back.
    if (m_layout.kind != Case::multipleTerminals)
        m_items->setItems({}, std::nullopt);
    switch (m_layout.kind) {
    case Case::missing:
        m_pages->setCurrentWidget(m_missing);
        break;
    case Case::empty:
        m_pages->setCurrentWidget(m_empty);
        break;
    case Case::singleTerminal:
        showPane(*m_layout.item);
        break;
    case Case::multipleTerminals: {
        const Workspace& listed = *m_layout.workspace;
        m_header->setTexts(listed.name, QString::number(listed.items.size()) + tr(" terminals"));
        m_items->setItems(listed.items, reread);
        m_pages->setCurrentWidget(m_list);
        // Must follow the page switch: followBand does nothing while another page is current, and
        // the rows would keep their old band.
        followBand();
        break;
    }
    }
}

void WorkspaceCanvasView::showPane(const WorkspaceItem& item) {
    TerminalPaneView::Session session{item.serverId, item.tmuxSessionName, item.socketName,
                                      m_sources.labels.displayLabel(item)};
    if (!m_pane) {
        m_pane = new TerminalPaneView(
            std::move(session), m_sources.paneServices, m_sources.contributions, m_windowEvents,
            m_sources.focus, [this] { Q_EMIT closeRequested(); }, this);
        m_pages->addWidget(m_pane);
    } else {
        // Samples can bring many refreshes, so the pane is given a session only when a field
        // differs; a new label counts, as it is the title.
        const TerminalPaneView::Session& current = m_pane->session();
        if (current.serverId != session.serverId || current.sessionName != session.sessionName ||
            current.socketName != session.socketName || current.title != session.title)
            m_pane->setSession(std::move(session));
    }
    m_pages->setCurrentWidget(m_pane);
}

void WorkspaceCanvasView::followBand() {
    if (m_pages->currentWidget() != m_list)
        return;
    const QRect band = m_band->band();
    // The band is moved from the content's coordinates to the row list's: with the list at y 90, a
    // top of 300 becomes 210.
    m_rows->setBand(band.translated(-m_rows->pos()));
}

void WorkspaceCanvasView::openTerminal(const WorkspaceItem& item) {
    Q_EMIT m_windowEvents.openSession(SessionNavigationTarget{
        item.serverId, item.tmuxSessionName, item.socketName, m_sources.labels.displayLabel(item)});
}

void WorkspaceCanvasView::openTerminalInNewWindow(const WorkspaceItem& item) {
    // Unlike openTerminal, which emits on this window's bus, this asks the windows service
    // directly, with the same four values.
    m_sources.windows.requestOpenSessionWindow(SessionWindowKey{
        item.serverId, item.tmuxSessionName, item.socketName, m_sources.labels.displayLabel(item)});
}

} // namespace pelicarte
