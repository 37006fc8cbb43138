/*
 * Shows the sessions of one source, either a workspace known by its id or a computed group known
 * by its kind, on a card page. The model built from that source supplies the sessions, and each of
 * its synced signals runs refresh(), which works out the title, count line and hint again and
 * passes them to the page. Most of the code maps the source to texts: an id is looked up in the
 * workspace list, a kind goes through the two switches. The source is fixed for the life of the
 * view.
 */
#include "PelicarteKit/screens/waiting/WorkspaceOverviewView.h"

#include "PelicarteKit/screens/waiting/WaitingCardsPage.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Free functions have no tr() of their own, so the view's is used, which files these texts under
// its translation context. The switch has no default, which lets a compiler that checks enum
// switches point out a kind added later; a value outside the list gives an empty title.
QString groupTitle(PseudoWorkspaceKind kind) {
    switch (kind) {
    case PseudoWorkspaceKind::attentionNeeded:
        return WorkspaceOverviewView::tr("Attention needed");
    case PseudoWorkspaceKind::rateLimited:
        return WorkspaceOverviewView::tr("Rate limited");
    case PseudoWorkspaceKind::waitingForYou:
        return WorkspaceOverviewView::tr("Waiting for you");
    case PseudoWorkspaceKind::inProgress:
        return WorkspaceOverviewView::tr("In progress");
    case PseudoWorkspaceKind::starred:
        return WorkspaceOverviewView::tr("Starred");
    case PseudoWorkspaceKind::recentlyUsed:
        return WorkspaceOverviewView::tr("Recently used");
    case PseudoWorkspaceKind::brokenConnections:
        return WorkspaceOverviewView::tr("Broken connections");
    case PseudoWorkspaceKind::detachedConversations:
        return WorkspaceOverviewView::tr("Detached conversations");
    case PseudoWorkspaceKind::tags:
        return WorkspaceOverviewView::tr("Tags");
    case PseudoWorkspaceKind::otherTerminals:
        return WorkspaceOverviewView::tr("Other terminals");
    case PseudoWorkspaceKind::deputies:
        return WorkspaceOverviewView::tr("Deputies");
    }
    return {};
}

// Must cover the same kinds as groupTitle(). The text is used twice for an empty group, as the
// line under the title and as the hint of the empty state, so it has to read well in both places.
QString groupHint(PseudoWorkspaceKind kind) {
    switch (kind) {
    case PseudoWorkspaceKind::attentionNeeded:
        return WorkspaceOverviewView::tr("No sessions are blocked right now.");
    case PseudoWorkspaceKind::rateLimited:
        return WorkspaceOverviewView::tr("No sessions are rate limited right now.");
    case PseudoWorkspaceKind::waitingForYou:
        return WorkspaceOverviewView::tr("No sessions are waiting on you right now.");
    case PseudoWorkspaceKind::inProgress:
        return WorkspaceOverviewView::tr("Nothing is actively working right now.");
    case PseudoWorkspaceKind::starred:
        return WorkspaceOverviewView::tr(
            "Star a terminal from its right-click menu to pin it here.");
    case PseudoWorkspaceKind::recentlyUsed:
        return WorkspaceOverviewView::tr("Sessions you type into will show up here.");
    case PseudoWorkspaceKind::brokenConnections:
        return WorkspaceOverviewView::tr("Nothing's lost connection.");
    case PseudoWorkspaceKind::detachedConversations:
        return WorkspaceOverviewView::tr("No detached conversations.");
    case PseudoWorkspaceKind::tags:
        return WorkspaceOverviewView::tr("No tagged sessions.");
    case PseudoWorkspaceKind::otherTerminals:
        return WorkspaceOverviewView::tr(
            "Plain terminals that aren't coding sessions — like kcstartup — show up here.");
    case PseudoWorkspaceKind::deputies:
        return WorkspaceOverviewView::tr("No deputy sessions found on a saved server yet.");
    }
    return {};
}

NothingHereView::Look nothingHereLook() {
    return {QStringLiteral("rectangle.on.rectangle.angled"), {}, 0.7, 8};
}

} // namespace

// m_source takes over the argument first, and the model is then built from the member because the
// argument has been moved from. The page in turn needs the finished model, so the order of these
// members in the header matters. The workspace list is kept by reference and must outlive the
// view.
WorkspaceOverviewView::WorkspaceOverviewView(Source source, WaitingCardEnvironment environment,
                                             Sources sources, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_workspaces(sources.workspaces),
      m_cards(
          new GroupSessionsModel(m_source, {sources.groups, sources.groupInputs.changes}, this)),
      m_page(new WaitingCardsPage(environment, *m_cards, nothingHereLook(), tr("Nothing here yet"),
                                  this)) {
    setObjectName(QStringLiteral("workspaceOverview"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // The texts depend on the number of sessions, so they are worked out again after each sync;
    // the direct call covers the time before the first one.
    connect(m_cards, &GroupSessionsModel::synced, this, &WorkspaceOverviewView::refresh);
    refresh();
}

// The name is looked up on each call and not stored, so it matches the list at that moment.
QString WorkspaceOverviewView::title() const {
    if (const auto* id = std::get_if<QUuid>(&m_source.value)) {
        for (const Workspace& workspace : m_workspaces.workspaces().get())
            if (workspace.id == *id)
                return workspace.name;
        // An id that isn't in the list, such as that of a workspace since removed, gets a general
        // title and isn't treated as an error.
        return tr("Workspace");
    }
    // std::get throws on the wrong alternative, so this relies on a source that holds no id
    // holding a kind.
    return groupTitle(std::get<PseudoWorkspaceKind>(m_source.value));
}

// Depends on the source alone, so it can be asked without a view and whether or not sessions are
// listed. All workspaces share one hint; groups each have their own.
QString WorkspaceOverviewView::emptyHint(const Source& source) {
    if (std::holds_alternative<QUuid>(source.value))
        return tr("This workspace has no terminals yet. Drag a session into it, or open one from "
                  "a server.");
    return groupHint(std::get<PseudoWorkspaceKind>(source.value));
}

QString WorkspaceOverviewView::subtitle() const {
    return countLine(m_source, sessions().size());
}

// Zero gives the hint in place of a count, so the line explains the empty page: 0 in the starred
// group gives the text about starring a terminal, 1 gives "1 terminal" and 5 gives "5 terminals".
QString WorkspaceOverviewView::countLine(const Source& source, qsizetype count) {
    if (count == 0)
        return emptyHint(source);
    return QString::number(count) + (count == 1 ? tr(" terminal") : tr(" terminals"));
}

void WorkspaceOverviewView::refresh() {
    // Worked out once so that the window title and the page header can't differ within one
    // refresh.
    const QString shownTitle = title();
    setWindowTitle(shownTitle);
    // The hint is passed even when sessions are listed; the page shows it only while the model has
    // no rows.
    m_page->show(shownTitle, subtitle(), emptyHint(m_source));
}

} // namespace pelicarte
