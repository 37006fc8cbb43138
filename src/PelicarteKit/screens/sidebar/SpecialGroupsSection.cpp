/*
 * Builds the sidebar's computed session groups once and then keeps redrawing them from what the
 * stores say now. The constructor creates a chip bar, a row for each group and a row for detached
 * conversations; m_order holds the order of the group rows and m_rows finds a row by its kind.
 * Updates end in redraw(), either for all rows through refresh() or for the sessions of one sample
 * through follow(). redraw() chooses between the compact and the full variant each time and hides
 * the rows that don't belong, so a switch rebuilds no row. The expansion flags stay with the
 * sidebar, which the rows reach through this section.
 */
#include "PelicarteKit/screens/sidebar/SpecialGroupsSection.h"

#include "PelicarteKit/detached/DetachedConversationsAsking.h"
#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"
#include "PelicarteKit/screens/groups/DetachedConversationsRow.h"
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"
#include "PelicarteKit/screens/sidebar/SidebarFavorites.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

using Kind = PseudoWorkspaceKind;

// The groups that the compact variant keeps as rows.
bool staysARowInCompact(Kind kind) {
    return kind == Kind::recentlyUsed || kind == Kind::starred || kind == Kind::otherTerminals ||
           kind == Kind::deputies;
}

} // namespace

// The initializer list already calls detachedActions() and makeDetachedRow(), which read m_sidebar
// and m_sources, so those two must stay declared ahead of m_bar and m_detached in the class. The
// layout has to exist before buildGroups(), because addGroup() appends to it. Bar, groups and
// detached row appear on screen in the order they are added here.
SpecialGroupsSection::SpecialGroupsSection(SidebarView& sidebar,
                                           const PseudoWorkspaceEntryRow::Environment& environment,
                                           Sources sources, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_sidebar(sidebar), m_environment(environment),
      m_sources(std::move(sources)), m_clock(clock),
      m_bar(new CompactSpecialGroupsBar(environment, m_sources.groups,
                                        m_sources.detachedConversations,
                                        sidebar.compactSpecialSelection, detachedActions(), this)),
      m_detached(makeDetachedRow()) {
    setObjectName(QStringLiteral("specialGroupsSection"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_bar);
    buildGroups();
    layout->addWidget(m_detached);
    m_sources.changes.subscribe(this, [this](const auto& change) { follow(change); });
    // Comes last: redraw() walks the rows built above and decides which of them are visible at
    // all.
    refresh();
}

// The change comes once per turn: the rows of its sampled sessions redraw at once. A change of
// what the groups are listed from redraws every row, through the sidebar's refresh.
void SpecialGroupsSection::follow(const SessionGroupChanges::Change& change) {
    if (change.touchesUnsampled(SessionGroupChanges::Listing::groups))
        return;
    QSet<SessionStateKey> sampled;
    StatusSamplingReading::SampleChanges::collectKeys(change.sampled,
                                                      SessionGroupChanges::sampledFacets(), sampled);
    // A change without matching samples redraws nothing. An empty set is not the same as
    // std::nullopt, which refresh() passes to have every row read again.
    if (!sampled.isEmpty())
        redraw(sampled);
}

// The detached group and the chip bar's list reopen through the same sidebar operations.
DetachedConversationsRow::Actions SpecialGroupsSection::detachedActions() {
    // Starts the work as a task of its own, because the callbacks below return nothing that could
    // be awaited. The token goes unused, so the work itself doesn't react to a cancellation.
    const auto run = [](auto work) {
        TaskHandle::start([work](CancellationToken) -> QCoro::Task<void> { co_await work(); });
    };
    // A task can outlast the click that started it. The QPointer turns null when the sidebar is
    // deleted, and each recovery task tests it first and then does nothing.
    const QPointer<SidebarView> sidebar(&m_sidebar);
    DetachedConversationsAsking* const detached = &m_sources.detachedConversationsAsking;
    DetachedConversationsRow::Actions actions;
    // Refreshing needs just the asking interface, so this task captures neither the section nor
    // the sidebar.
    actions.onRefresh = [run, detached] {
        run([detached]() -> QCoro::Task<void> {
            co_await detached->refreshAllDetachedClaudeSessions();
        });
    };
    // The reference passed in may end with the callback, so ref is copied into the task, as refs
    // is for onOpenAll.
    actions.onRecover = [run, sidebar](const DetachedConversationRef& ref) {
        run([sidebar, ref]() -> QCoro::Task<void> {
            if (sidebar)
                co_await sidebar->recovery().recoverDetachedConversation(ref);
        });
    };
    actions.onRecoverInNewWindow = [run, sidebar](const DetachedConversationRef& ref) {
        run([sidebar, ref]() -> QCoro::Task<void> {
            if (sidebar)
                co_await sidebar->recovery().recoverDetachedConversationInNewWindow(ref);
        });
    };
    actions.onOpenAll = [run, sidebar](const QList<DetachedConversationRef>& refs) {
        run([sidebar, refs]() -> QCoro::Task<void> {
            if (sidebar)
                co_await sidebar->recovery().bulkRecoverDetachedConversations(refs);
        });
    };
    return actions;
}

// The row gets this section as its GroupExpansion and a set of actions of its own, built
// separately from the bar's but calling the same operations.
DetachedConversationsRow* SpecialGroupsSection::makeDetachedRow() {
    return new DetachedConversationsRow(m_sources.detachedConversations, m_sources.detachedAssists,
                                        m_sources.detachedAssistsAsking, m_sources.titles, *this,
                                        detachedActions(), this);
}

bool SpecialGroupsSection::groupExpanded(PseudoWorkspaceKind kind) const {
    return m_sidebar.pseudoExpansion(kind);
}

// The flag goes to the sidebar before the refresh, so a row that asks groupExpanded() while it is
// redrawn gets the new state.
void SpecialGroupsSection::setGroupExpanded(PseudoWorkspaceKind kind, bool open) {
    m_sidebar.setPseudoExpansion(kind, open);
    refresh();
}

// Enters the row in the layout, in m_rows and in m_order, which must agree: redraw() and
// shownGroupRows() look up each kind of m_order in m_rows without testing for null. Call it once
// for a kind, since a second call would replace the first row in m_rows but leave it in the
// layout. The kind argument overrides the one the group carried.
void SpecialGroupsSection::addGroup(Kind kind, PseudoWorkspaceRow::Group group) {
    group.kind = kind;
    auto* const row = new PseudoWorkspaceRow(m_environment, *this, std::move(group), this);
    // This is the QVBoxLayout set by the constructor. Appending makes the order of the calls in
    // buildGroups() the order on screen.
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
    m_rows.insert(kind, row);
    m_order.append(kind);
}

// Runs once and describes each group, starting from filed(), which fills in the shared part; the
// lines after it set what differs. The providers and menu callbacks run long after this method has
// returned. They capture the stores through local references, which binds them to the stores
// themselves and not to the locals, so the stores must outlive the rows.
void SpecialGroupsSection::buildGroups() {
    const FavoritesReading& favoriteStore = m_environment.favorites;
    FavoritesAsking& favoritesAsking = m_environment.favoritesAsking;
    const SessionGroupsReading& groups = m_sources.groups;
    const auto overview = [](Kind kind) { return SidebarSelection::groupOverview(kind); };
    const auto filed = [&](QString title, QString symbol, QColor accent, QString hint) {
        PseudoWorkspaceRow::Group group;
        group.title = std::move(title);
        group.systemImage = std::move(symbol);
        group.accent = accent;
        group.emptyHint = std::move(hint);
        group.allowsWorkspaceFiling = true;
        group.subtitleProvider = [&groups](const SessionRef& ref) {
            return groups.serverOfRepeatedName(ref);
        };
        return group;
    };
    const QColor red(Qt::red);
    const QColor yellow(0xff, 0xcc, 0x00);

    auto attention = filed(tr("Attention needed"), QStringLiteral("exclamationmark.octagon.fill"),
                           red, tr("No sessions are blocked right now."));
    attention.overviewSelection = overview(Kind::attentionNeeded);
    addGroup(Kind::attentionNeeded, attention);
    auto limited = filed(tr("Rate limited"), QStringLiteral("hourglass"), QColor(0xaf, 0x52, 0xde),
                         tr("No sessions are rate limited right now."));
    limited.overviewSelection = overview(Kind::rateLimited);
    addGroup(Kind::rateLimited, limited);
    auto waiting =
        filed(tr("Waiting for you"), QStringLiteral("person.crop.circle.badge.exclamationmark"),
              QColor(0xff, 0x95, 0x00), tr("No sessions are waiting on you right now."));
    // This group opens a summary of its own instead of an overview by kind.
    waiting.overviewSelection = SidebarSelection::waitingForYouSummary();
    addGroup(Kind::waitingForYou, waiting);
    auto progress = filed(tr("In progress"), QStringLiteral("circle.dotted"), yellow,
                          tr("Nothing is actively working right now."));
    progress.overviewSelection = overview(Kind::inProgress);
    addGroup(Kind::inProgress, progress);

    auto recent =
        filed(tr("Recently used"), QStringLiteral("clock.arrow.circlepath"),
              IconCatalogue::accent(palette()), tr("Sessions you type into will show up here."));
    recent.overviewSelection = overview(Kind::recentlyUsed);
    recent.markStarred = true;
    // The recent list's notifier goes with the favourites, and the connection with it.
    recent.contextItems = [&favoriteStore, &favoritesAsking](QMenu& menu, const SessionRef& ref) {
        QObject::connect(menu.addAction(tr("Forget this entry")), &QAction::triggered,
                         &favoriteStore.recentlyUsedSessions(), [&favoritesAsking, ref] {
                             favoritesAsking.forgetRecentlyUsed(ref.serverId, ref.sessionName,
                                                                ref.socketName);
                         });
    };
    addGroup(Kind::recentlyUsed, recent);
    auto favorites = filed(tr("More favorites"), QStringLiteral("star.fill"), yellow,
                           tr("Your starred sessions that you haven't used recently show up here. "
                              "Star a terminal from its right-click menu to pin one."));
    favorites.overviewSelection = overview(Kind::starred);
    favorites.markStarred = true;
    favorites.markPriorityOnly = true;
    favorites.showsDisconnectedState = true;
    favorites.contextItems = [&favoriteStore, &favoritesAsking](QMenu& menu,
                                                                const SessionRef& ref) {
        menu.addMenu(FavoriteMenus::priorityMenu(favoriteStore, favoritesAsking, ref.serverId,
                                                 ref.sessionName, ref.socketName, &menu));
    };
    addGroup(Kind::starred, favorites);
    auto others = filed(tr("Other terminals"), QStringLiteral("terminal"), QColor(Qt::gray),
                        tr("Plain terminals that aren't coding sessions — like kcstartup — show "
                           "up here."));
    others.overviewSelection = overview(Kind::otherTerminals);
    others.labelProvider = [&groups](const SessionRef& ref) {
        return groups.otherTerminalLabel(ref);
    };
    addGroup(Kind::otherTerminals, others);
    auto deputies =
        filed(tr("Deputies"), QStringLiteral("person.2.badge.gearshape"), QColor(0x58, 0x56, 0xd6),
              tr("Deputies are always-on assistants. No deputy sessions have been "
                 "found on saved servers yet."));
    // Deputies depart from the shared part: they can't be filed in a workspace, they replace the
    // subtitle that filed() set, and they have no overview selection.
    deputies.allowsWorkspaceFiling = false;
    deputies.labelProvider = [&groups](const SessionRef& ref) { return groups.deputyLabel(ref); };
    deputies.subtitleProvider = [&groups](const SessionRef& ref) {
        return groups.deputySubtitle(ref);
    };
    addGroup(Kind::deputies, deputies);
    auto broken = filed(tr("Broken connections"), QStringLiteral("bolt.horizontal.icloud"), red,
                        tr("Nothing's lost connection."));
    broken.overviewSelection = overview(Kind::brokenConnections);
    broken.isBroken = true;
    addGroup(Kind::brokenConnections, broken);
}

// The recently used and the starred group are both worked out from the same visible recents, so
// they can't disagree about which sessions count as recent. The other kinds come straight from the
// store.
QList<SessionRef> SpecialGroupsSection::entriesFor(Kind kind,
                                                   const QStringList& visibleRecents) const {
    const SessionGroupsReading& groups = m_sources.groups;
    switch (kind) {
    case Kind::recentlyUsed:
        return SidebarFavorites::recentlyUsedEntries(groups, visibleRecents);
    case Kind::starred:
        return SidebarFavorites::moreFavoriteEntries(groups, visibleRecents);
    default:
        return groups.sessionRefs(kind);
    }
}

void SpecialGroupsSection::refresh() {
    redraw(std::nullopt);
}

// With std::nullopt each shown row reads its entries again; a set limits that to its sessions. The
// groups are listed anew in both cases, so a sample that changes the group of a session shows in
// the old row and in the new one. The preference is read here too, so changing the variant takes
// no more than a refresh().
void SpecialGroupsSection::redraw(const GroupEntriesModel::Reread& reread) {
    m_compact = m_sources.preferences.useCompactSpecialGroups();
    m_bar->setVisible(m_compact);
    // A hidden bar is not refreshed; the redraw that shows it again does that as well.
    if (m_compact)
        m_bar->refresh(reread);
    // Worked out once for the whole pass, from one reading of the clock, and shared by the two
    // groups that need it.
    const QStringList visibleRecents =
        SidebarFavorites::recentlyUsedVisibleIds(m_sources.groups, m_clock.now());
    for (const Kind kind : std::as_const(m_order)) {
        PseudoWorkspaceRow* const row = m_rows.value(kind);
        // In the compact variant inProgress gives false, so the store is not asked for its
        // sessions and the row is hidden. In the full variant a group starts as shown, but
        // attentionNeeded with 0 entries is hidden again, and with 2 entries it stays.
        bool shown = !m_compact || staysARowInCompact(kind);
        QList<SessionRef> entries;
        if (shown)
            entries = entriesFor(kind, visibleRecents);
        // No empty row for the two groups that come and go.
        if (!m_compact && (kind == Kind::attentionNeeded || kind == Kind::rateLimited))
            shown = !entries.isEmpty();
        row->setVisible(shown);
        // A hidden row keeps its old entries until a redraw shows it. The number of visible
        // recents goes to the recently used row alone.
        if (shown)
            row->setEntries(std::move(entries),
                            kind == Kind::recentlyUsed ? std::optional(visibleRecents.size())
                                                       : std::nullopt,
                            reread);
    }
    // In the compact variant the bar stands in for this row; it was given the same store and the
    // same kind of actions.
    m_detached->setVisible(!m_compact);
    if (!m_compact) {
        const DetachedConversationsReading& detached = m_sources.detachedConversations;
        m_detached->setEntries(detached.detachedClaudeSessions().get(),
                               detached.detachedRefreshInFlight().get());
    }
}

// Goes by m_order because a QHash keeps no order. isHidden() tells whether redraw() hid the row
// itself, while isVisible() would also be false for as long as the window is not on screen.
QList<PseudoWorkspaceRow*> SpecialGroupsSection::shownGroupRows() const {
    QList<PseudoWorkspaceRow*> shown;
    for (const Kind kind : m_order)
        if (!m_rows.value(kind)->isHidden())
            shown.append(m_rows.value(kind));
    return shown;
}

} // namespace pelicarte
