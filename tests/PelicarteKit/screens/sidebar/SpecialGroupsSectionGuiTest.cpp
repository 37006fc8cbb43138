/*
 * Drives the sidebar's special groups through a model filled by hand, with no server behind it. A
 * test lists sessions and their states, shows the sidebar, usually switches it to the list
 * variant, then changes a sample, the focus or the clock and reads the group rows. The clock is
 * the fixture's own, so ages are exact. Several tests compare row widgets, model signals and paint
 * counts before and after a change, to tell an update in place from a rebuild. Expansion changes
 * are mostly followed by a refresh of the section, which brings the rows up to date before they
 * are read.
 */
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"
#include "PelicarteKit/screens/groups/DetachedConversationEntryRow.h"
#include "PelicarteKit/screens/groups/DetachedConversationsRow.h"
#include "PelicarteKit/screens/groups/GroupEntriesModel.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarFavorites.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/screens/sidebar/SpecialGroupsSection.h"
#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"
#include "PelicarteKit/sessiongroups/SessionGroups.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/PaintCount.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Kind = PseudoWorkspaceKind;

// Holds one saved server and an empty window; the sidebar is made only by showSidebar(), so a test
// can prepare its sessions and recents first.
class SpecialGroupsSectionGuiTest : public ::testing::Test {
protected:
    // The model is a reference into what the fixture makes, so the fixture has to be declared, and
    // thus constructed, before it.
    SpecialGroupsSectionGuiTest() : model(fixture.make()) {
        server = testing::namedServer("groups");
        testing::saveServers(model.savedServersService(), {server});
    }
    void showSidebar() {
        SidebarView::Environment environment;
        // With this clock the sidebar reads the fixture's time, so a test ages sessions by moving
        // fixture.now and not by waiting.
        environment.clock = fixture.nowClock;
        // The window is the parent and deletes the sidebar. It is declared after the bus and the
        // focus, so it is destroyed before them.
        sidebar = new SidebarView(RootView::sidebarServices(model), bus, focus,
                                  std::move(environment), &window);
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sidebar);
        window.resize(320, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Lists the sessions under the one saved server. A session given without a state is listed but
    // gets no entry in the sampled states, which is how a plain terminal is set up here: {"r1",
    // {}} is listed and has no state.
    void list(const QList<std::pair<QString, std::optional<AwaitingState>>>& sessions) {
        QList<TmuxSession> listed;
        QHash<SessionStateKey, AwaitingState> states;
        for (const auto& [name, state] : sessions) {
            TmuxSession session;
            session.name = name;
            listed.append(session);
            if (state)
                states.insert({server.id, name, std::nullopt}, *state);
        }
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{server.id, listed}});
        testing::SampledValues(model.statusSamplingService()).states(states);
    }
    // Uses the sessions from the last to the first, each at its own time (as after a clock
    // change), so that the recent list holds them in the order given.
    void useInOrder(const QList<RecentlyUsedSession>& recents) {
        for (auto recent = recents.crbegin(); recent != recents.crend(); ++recent)
            model.favoritesService().noteRecentlyUsed(recent->serverId, recent->tmuxSessionName,
                                                      recent->socketName, recent->lastUsedAt);
    }
    // The sidebar starts in the compact variant. Setting the preference is followed by a refresh
    // so that the list rows can be read at once; it needs a sidebar, so showSidebar() comes first.
    void useList() {
        model.standardDefaultsAsking().set("pelicarte.compactSpecialGroups", false);
        section().refresh();
    }
    // Valid only after showSidebar(), as the sidebar pointer is null until then.
    SpecialGroupsSection& section() const { return sidebar->specialGroups(); }
    QStringList shownTitles() const {
        QStringList titles;
        for (const PseudoWorkspaceRow* row : section().shownGroupRows())
            titles << row->header()->text();
        return titles;
    }
    static QStringList names(const QList<SessionRef>& refs) {
        QStringList out;
        for (const SessionRef& ref : refs)
            out << ref.sessionName;
        return out;
    }

    testing::AppModelFixture fixture;
    AppModel& model;
    Server server;
    WindowEventBus bus;
    WindowFocus focus;
    QWidget window;
    // Owned by the window and null until showSidebar() runs.
    SidebarView* sidebar = nullptr;
};

// Works out the recents cut by numbers, first on the groups alone and then in the drawn row. The
// first five recents show whatever their age; later ones need a star or a working agent, and a
// recent enough use.
TEST_F(SpecialGroupsSectionGuiTest, EightRecentsShowTheCappedStarredAndActiveOnes) {
    list({{"r1", {}},
          {"r2", {}},
          {"r3", {}},
          {"r4", {}},
          {"r5", {}},
          {"starred", AwaitingState::agentReady},
          {"active", AwaitingState::agentBusy},
          {"exited", AwaitingState::shellAfterAgent}});
    QList<RecentlyUsedSession> recents;
    // Ages in seconds. 9000000 is about 104 days, far too old for any window, so r1 to r5 can show
    // only by their place. "starred" at 47 hours and "active" at 30 minutes are inside their
    // windows; "exited" is as young as "active", but its agent has ended.
    const QList<std::pair<QString, qint64>> ages{
        {"r1", 9000000}, {"r2", 9000000},        {"r3", 9000000},     {"r4", 9000000},
        {"r5", 9000000}, {"starred", 47 * 3600}, {"active", 30 * 60}, {"exited", 30 * 60}};
    for (const auto& [name, age] : ages)
        recents.append({server.id, name, std::nullopt, fixture.now.addSecs(-age)});
    useInOrder(recents);
    model.favoritesService().setStar(server.id, "starred", std::nullopt, std::nullopt);
    // r2 is starred too, although it is already among the first five; it shows that a favourite
    // visible in the recents is not repeated under the favourites.
    model.favoritesService().setStar(server.id, "r2", std::nullopt, 1);

    const QStringList visible =
        SidebarFavorites::recentlyUsedVisibleIds(model.sessionGroups(), fixture.now);
    // Five by place, plus "starred" and "active", make 7 of the 8; only "exited" is held back.
    EXPECT_EQ(visible.size(), 7);
    // The entries still hold all eight: the cut decides what is visible and takes nothing out of
    // the group.
    EXPECT_EQ(names(SidebarFavorites::recentlyUsedEntries(model.sessionGroups(), visible)),
              (QStringList{"r1", "r2", "r3", "r4", "r5", "starred", "active", "exited"}));
    // Both favourites, r2 and "starred", are visible in the recents, so none is left over for this
    // group.
    EXPECT_TRUE(SidebarFavorites::moreFavoriteEntries(model.sessionGroups(), visible).isEmpty());

    // Forty-nine hours is beyond both windows: hidden from recents, back under favourites.
    recents[5].lastUsedAt = fixture.now.addSecs(-49 * 3600);
    useInOrder(recents);
    const QStringList later =
        SidebarFavorites::recentlyUsedVisibleIds(model.sessionGroups(), fixture.now);
    // One fewer than before: the five by place and "active".
    EXPECT_EQ(later.size(), 6);
    EXPECT_EQ(names(SidebarFavorites::moreFavoriteEntries(model.sessionGroups(), later)),
              QStringList{"starred"});
    showRecentlyUsed(fixture, {});
    // With no visible ids, neither favourite is held back. r2 carries the position 1 and comes
    // before "starred", which has none, although it was starred second.
    EXPECT_EQ(names(SidebarFavorites::moreFavoriteEntries(model.sessionGroups(), {})),
              (QStringList{"r2", "starred"}));

    showSidebar();
    useList();
    PseudoWorkspaceRow* const recent = section().groupRow(Kind::recentlyUsed);
    // Notes the recents again, with "starred" still at 49 hours, so that the drawn row shows the
    // same cut as the six ids above.
    useInOrder(recents);
    section().refresh();
    EXPECT_EQ(recent->visibleEntries().size(), 6);
    // Eight entries less six visible leave two behind the button: "starred" and "exited".
    EXPECT_EQ(recent->moreButton()->text(), "Show 2 more");
}

// Compares the titles of both variants over the same sessions, then opens two groups to read the
// options their rows were given.
TEST_F(SpecialGroupsSectionGuiTest, TheListVariantOrdersItsGroupsAndMarksBrokenRows) {
    list({{"decide", AwaitingState::agentAwaitingDecision},
          {"ready", AwaitingState::agentReady},
          {"exited", AwaitingState::shellAfterAgent},
          {"agent-helper", AwaitingState::agentReady}});
    showSidebar();
    EXPECT_TRUE(section().showsCompactVariant());
    EXPECT_TRUE(section().compactBar().isVisible());
    // The compact variant draws only these four as rows; the groups missing here, such as "In
    // progress", appear as rows once the list variant is on.
    EXPECT_EQ(shownTitles(),
              (QStringList{"Recently used", "More favorites", "Other terminals", "Deputies"}));
    testing::keepScreenshot(window.grab().toImage(), "sidebar-groups-compact");

    useList();
    EXPECT_FALSE(section().compactBar().isVisible());
    EXPECT_EQ(shownTitles(),
              (QStringList{"Attention needed", "Waiting for you", "In progress", "Recently used",
                           "More favorites", "Other terminals", "Deputies", "Broken connections"}));
    EXPECT_TRUE(section().detachedRow().isVisible());
    PseudoWorkspaceRow* const waiting = section().groupRow(Kind::waitingForYou);
    // A session awaiting a decision is counted among the waiting ones as well as under "Attention
    // needed", and comes ahead of the ready one.
    EXPECT_EQ(names(waiting->entries()).first(), "decide");
    EXPECT_EQ(waiting->countLabel()->text(), QString::number(waiting->entries().size()));
    EXPECT_EQ(section().groupRow(Kind::deputies)->overviewButton(), nullptr);

    sidebar->setPseudoExpansion(Kind::deputies, true);
    sidebar->setPseudoExpansion(Kind::brokenConnections, true);
    // The expansion is set on the sidebar, while the rows belong to the section, so refresh before
    // reading them.
    section().refresh();
    for (const PseudoWorkspaceEntryRow* row : section().groupRow(Kind::deputies)->rows())
        EXPECT_FALSE(row->options().allowsWorkspaceFiling);
    const auto& broken = section().groupRow(Kind::brokenConnections)->rows();
    // Without this check the loop below would pass on an empty group and prove nothing.
    ASSERT_FALSE(broken.isEmpty());
    for (const PseudoWorkspaceEntryRow* row : broken)
        EXPECT_TRUE(row->options().isBroken);
    QTest::qWait(20);
    testing::keepScreenshot(window.grab().toImage(), "sidebar-groups-list");

    // Nothing needing a decision: no empty attention row.
    list({{"ready", AwaitingState::agentReady}});
    section().refresh();
    EXPECT_EQ(shownTitles().first(), "Waiting for you");
}

// A sample of a session changes nothing the open detached group shows: its rows stay, as drawn.
TEST_F(SpecialGroupsSectionGuiTest, ASampleKeepsTheOpenDetachedRowsAsTheyAre) {
    list({{"busy", AwaitingState::agentBusy}});
    showSidebar();
    useList();
    QList<KCRScriptParser::Entry> roster;
    for (int index = 1; index <= 3; ++index) {
        KCRScriptParser::Entry entry;
        entry.sessionId = QStringLiteral("conv-%1").arg(index);
        entry.title = QStringLiteral("Conversation %1").arg(index);
        roster.append(entry);
    }
    // Takes the roster by reference, so a test edits an entry and calls this again to list the
    // change. The sessions are rebuilt from the listing before the section is refreshed, since the
    // refresh draws what the rebuild made.
    const auto listDetached = [&] {
        testing::listDetachedClaude(model.detachedConversationsService(), {{server.id, roster}});
        model.detachedConversationsService().rebuildDetachedClaudeSessions();
        section().refresh();
    };
    DetachedConversationsRow& detached = section().detachedRow();
    sidebar->setPseudoExpansion(Kind::detachedConversations, true);
    listDetached();
    // The three conversations are shown only with the finished part open, so opening the group
    // alone is not enough.
    detached.setFinishedExpanded(true);
    const QList<DetachedConversationEntryRow*> rows = detached.shownRows();
    ASSERT_EQ(rows.size(), 3);
    testing::PaintCount paints;
    // A QPointer turns null when its widget is deleted, so these tell a kept row from a new one
    // even if a new row happened to get the same address.
    QList<QPointer<DetachedConversationEntryRow>> kept;
    for (DetachedConversationEntryRow* const row : rows) {
        row->installEventFilter(&paints);
        kept.append(row);
    }
    // The rows' first paints have to be over, or they would be counted against the sample below.
    ASSERT_TRUE(testing::paintsFallQuiet({&paints}));

    testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
        states.insert({server.id, QStringLiteral("busy"), std::nullopt}, AwaitingState::agentReady);
    });
    section().refresh();
    QTest::qWait(50);
    // Shows that the sample did reach the section. Without it, the zero paints below could just
    // mean that nothing had happened yet.
    ASSERT_EQ(names(section().groupRow(Kind::waitingForYou)->entries()), QStringList{"busy"});
    for (const QPointer<DetachedConversationEntryRow>& row : kept)
        EXPECT_FALSE(row.isNull()) << "the rows were made anew";
    EXPECT_EQ(paints.paints, 0) << "a sample redrew the detached rows";

    // A new title of one conversation is shown in its own row.
    roster[1].title = QStringLiteral("Renamed");
    listDetached();
    // Still three rows: the renamed conversation keeps its session id and its place, the second.
    ASSERT_EQ(detached.shownRows().size(), 3);
    EXPECT_EQ(detached.shownRows()[1]->accessibleName(), "Renamed");
}

// What a group's rows model told its rows, one line per signal: "Recently used: change 1".
QStringList* logRowSignals(const PseudoWorkspaceRow& group) {
    // The list lives as long as the rows model and is deleted with it, so the caller must neither
    // delete the pointer nor read it once the group is gone.
    auto* const lines = new QStringList;
    const GroupEntriesModel* const model = &group.shownEntries();
    const QString title = group.header()->text() + QStringLiteral(": ");
    // A single row is written as one number and a span as two: rows 1 to 1 give "change 1", rows 1
    // to 3 give "change 1-3".
    const auto log = [lines, title](const QString& what, int first, int last) {
        lines->append(title + what + QLatin1Char(' ') +
                      (first == last ? QString::number(first)
                                     : QStringLiteral("%1-%2").arg(first).arg(last)));
    };
    QObject::connect(
        model, &QAbstractItemModel::rowsInserted, model,
        [log](const QModelIndex&, int first, int last) { log("insert", first, last); });
    QObject::connect(
        model, &QAbstractItemModel::rowsRemoved, model,
        [log](const QModelIndex&, int first, int last) { log("remove", first, last); });
    // Logs the first moved row and Qt's destination, which is counted before the move: the first
    // of three rows going to the end gives "move 0-3".
    QObject::connect(model, &QAbstractItemModel::rowsMoved, model,
                     [log](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                         log("move", from, to);
                     });
    QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                     [log](const QModelIndex& top, const QModelIndex& bottom) {
                         log("change", top.row(), bottom.row());
                     });
    QObject::connect(model, &QObject::destroyed, [lines] { delete lines; });
    return lines;
}

// A sample of one session redraws only that session's entry rows: the other rows stay the same
// widgets, are not read again and are not repainted; a focus change still redraws every row.
TEST_F(SpecialGroupsSectionGuiTest, ASampleOfOneSessionRedrawsOnlyItsEntryRows) {
    // "a", "b" and "d" work and "c" is ready, so "b" is at index 1 in both "In progress" and
    // "Recently used", and both logs name row 1 for it.
    list({{"a", AwaitingState::agentBusy},
          {"b", AwaitingState::agentBusy},
          {"c", AwaitingState::agentReady},
          {"d", AwaitingState::agentBusy}});
    // The first sweep shows every session's screen.
    const SessionStateKey b{server.id, "b", std::nullopt};
    testing::SampledValues(model.statusSamplingService()).runningSubagents({{b, 1}});
    QList<RecentlyUsedSession> recents;
    for (const char* name : {"a", "b", "c", "d"})
        recents.append({server.id, name, std::nullopt, fixture.now.addSecs(-60)});
    // All four share one time, so their order comes from the order of noting and not from their
    // ages.
    useInOrder(recents);
    showSidebar();
    useList();
    sidebar->setPseudoExpansion(Kind::inProgress, true);
    section().refresh();
    PseudoWorkspaceRow* const progress = section().groupRow(Kind::inProgress);
    PseudoWorkspaceRow* const recent = section().groupRow(Kind::recentlyUsed);
    ASSERT_EQ(names(progress->shownEntries().entries()), (QStringList{"a", "b", "d"}));
    ASSERT_EQ(names(recent->shownEntries().entries()), (QStringList{"a", "b", "c", "d"}));
    const QList<PseudoWorkspaceEntryRow*> progressRows = progress->rows();
    const QList<PseudoWorkspaceEntryRow*> recentRows = recent->rows();
    // Sized once and never grown: the event filters and the list below keep pointers to these
    // elements, which a reallocation would leave dangling.
    std::vector<testing::PaintCount> counts(progressRows.size() + recentRows.size());
    QList<testing::PaintCount*> all;
    // The counters follow the two row lists joined together: 0 to 2 are "a", "b", "d" in progress
    // and 3 to 6 are "a" to "d" in the recents, so the rows of "b" have counters 1 and 4.
    for (qsizetype index = 0; index < qsizetype(counts.size()); ++index) {
        (progressRows + recentRows)[index]->installEventFilter(&counts[index]);
        all.append(&counts[index]);
    }
    ASSERT_TRUE(testing::paintsFallQuiet(all));
    QStringList* const progressLog = logRowSignals(*progress);
    QStringList* const recentLog = logRowSignals(*recent);
    // Empties both logs after reading, so each step is compared only with the signals it caused
    // itself.
    const auto logged = [&] {
        const QString both = (*progressLog + *recentLog).join("; ");
        progressLog->clear();
        recentLog->clear();
        return both.toStdString();
    };
    // Each change below reaches both groups' rows in one redraw.
    const auto bothGroupsHeard = [&] { return !progressLog->isEmpty() && !recentLog->isEmpty(); };
    // The window paints every row it dirtied in one pass, so once "b"'s rows are painted any
    // other redrawn row is counted too.
    const auto rowsOfBPainted = [&] {
        for (qsizetype index = 0; index < qsizetype(counts.size()); ++index)
            if ((progressRows + recentRows)[index]->ref().sessionName == "b" &&
                counts[index].paints == 0)
                return false;
        return true;
    };

    // Its subagents change only how "b" is drawn, in both its rows.
    testing::SampledValues(model.statusSamplingService()).runningSubagents({{b, 2}});
    ASSERT_TRUE(QTest::qWaitFor(bothGroupsHeard));
    EXPECT_TRUE(QTest::qWaitFor(rowsOfBPainted)) << "a row of the sampled session was not redrawn";
    EXPECT_EQ(logged(), "In progress: change 1; Recently used: change 1");
    // The lists hold widget pointers, so equality means the very same widgets in the same order,
    // not just equal contents.
    EXPECT_EQ(progress->rows(), progressRows);
    EXPECT_EQ(recent->rows(), recentRows);
    EXPECT_EQ(recentRows[1]->statusDot()->inputs().subagentCount, 2);
    for (qsizetype index = 0; index < qsizetype(counts.size()); ++index) {
        const PseudoWorkspaceEntryRow* const row = (progressRows + recentRows)[index];
        // The rows of "b" are skipped because they must have been painted; a single paint of
        // another row fails the test.
        if (row->ref().sessionName != "b") {
            EXPECT_EQ(counts[index].paints, 0)
                << row->ref().sessionName.toStdString() << "'s row was redrawn";
        }
    }

    // "b" is ready now: it leaves "In progress" and its recent row changes in place.
    testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
        states.insert(b, AwaitingState::agentReady);
    });
    ASSERT_TRUE(QTest::qWaitFor(bothGroupsHeard));
    EXPECT_EQ(logged(), "In progress: remove 1; Recently used: change 1");
    // Only the row at index 1 is gone; the widgets of "a" and "d" close up without being made
    // anew. The old pointer to the removed row is not read from here on.
    EXPECT_EQ(progress->rows(),
              (QList<PseudoWorkspaceEntryRow*>{progressRows[0], progressRows[2]}));
    EXPECT_EQ(recent->rows(), recentRows);
    // Reads through the pointer taken before the sample, so the new state has reached the old
    // widget.
    EXPECT_EQ(recentRows[1]->ref().state, AwaitingState::agentReady);

    focus.set(server.id, "c", std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor(bothGroupsHeard));
    // "In progress" now has two rows and the recents have four, which gives six changes, one
    // signal for each row and not one span for each group.
    EXPECT_EQ(logged(),
              "In progress: change 0; In progress: change 1; Recently used: change 0; "
              "Recently used: change 1; Recently used: change 2; Recently used: change 3");
    EXPECT_TRUE(recentRows[2]->isCurrent());
}

// A sample shows in the turn the groups' change brings it, not a turn later: a follower of that
// change reads the sampled session's row already drawn anew.
TEST_F(SpecialGroupsSectionGuiTest, ASampleShowsInTheTurnOfTheGroupsChange) {
    list({{"a", AwaitingState::agentBusy}, {"b", AwaitingState::agentBusy}});
    showSidebar();
    useList();
    sidebar->setPseudoExpansion(Kind::inProgress, true);
    section().refresh();
    // Lets the redraws from the set-up run out, so that the first change recorded below comes from
    // the sample.
    QTest::qWait(50);
    const QList<PseudoWorkspaceEntryRow*> rows = section().groupRow(Kind::inProgress)->rows();
    ASSERT_EQ(rows.size(), 2);
    QList<qint64> seen;
    // Connected after the sidebar was built: Qt calls slots in the order of connection, so those
    // the sidebar connected directly to this signal have already run when the count is read.
    QObject::connect(&model.sessionGroupChanges(), &SessionGroupChanges::changed, &window,
                     [&] { seen.append(rows[0]->statusDot()->inputs().subagentCount); });

    testing::SampledValues(model.statusSamplingService())
        .runningSubagents({{{server.id, "a", std::nullopt}, 2}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }));
    // Only the first reading counts. A row drawn a turn later would still give its earlier count
    // here, even if later readings were right.
    EXPECT_EQ(seen.first(), 2);
}

// The recents cut follows the clock: a sample of another session draws the groups again with the
// time of that turn, as a full redraw would.
TEST_F(SpecialGroupsSectionGuiTest, ASampleRedrawsTheRecentsCutAtItsOwnTime) {
    list({{"r1", {}},
          {"r2", {}},
          {"r3", {}},
          {"r4", {}},
          {"r5", {}},
          {"active", AwaitingState::agentBusy},
          {"other", AwaitingState::agentBusy}});
    QList<RecentlyUsedSession> recents;
    // Five unstarred sessions about 104 days old fill the places that show at any age, so the
    // sixth, "active", depends on its age alone.
    for (const char* name : {"r1", "r2", "r3", "r4", "r5"})
        recents.append({server.id, name, std::nullopt, fixture.now.addSecs(-9000000)});
    recents.append({server.id, "active", std::nullopt, fixture.now.addSecs(-30 * 60)});
    useInOrder(recents);
    showSidebar();
    useList();
    PseudoWorkspaceRow* const recent = section().groupRow(Kind::recentlyUsed);
    // The five by place and "active", which was used 30 minutes ago and is still inside its
    // window.
    ASSERT_EQ(recent->rows().size(), 6);

    // "active" is now 50 minutes old and past its window. Moving the clock redraws nothing by
    // itself; the sample below does.
    fixture.now = fixture.now.addSecs(20 * 60);
    testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
        // "other" is not among the recents, so the cut can change only because the groups are
        // drawn again with the new time.
        states.insert({server.id, "other", std::nullopt}, AwaitingState::agentReady);
    });
    const QStringList cut{"r1", "r2", "r3", "r4", "r5"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return names(recent->shownEntries().entries()) == cut; }))
        << names(recent->shownEntries().entries()).join(", ").toStdString();
    // "active" is still an entry of the group; it has only moved behind the button.
    EXPECT_EQ(recent->moreButton()->text(), "Show 1 more");
}

// While a server is down its rows show the last sampled state, dimmed and marked with its time;
// another server's rows stay as they are, and the mark goes once the server answers again.
TEST_F(SpecialGroupsSectionGuiTest, AStaleServersRowsSayTheyShowASnapshot) {
    const Server live = testing::namedServer("live");
    // Both servers are passed, because the first one has to stay saved beside the new one.
    testing::saveServers(model.savedServersService(), {server, live});
    const auto session = [](const char* name) {
        TmuxSession listed;
        listed.name = name;
        return listed;
    };
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{server.id, {session("shell"), session("ready")}}, {live.id, {session("live-shell")}}});
    // Only "ready" gets a state. The shells have none and so are looked for under "Other
    // terminals".
    testing::SampledValues(model.statusSamplingService())
        .states({{{server.id, QStringLiteral("ready"), std::nullopt}, AwaitingState::agentReady}});
    showSidebar();
    useList();
    sidebar->setPseudoExpansion(Kind::otherTerminals, true);
    section().refresh();
    // Looks the row up anew at each call, so a row replaced by a redraw is never read through an
    // old pointer. Gives null if the group has no such row.
    const auto rowOf = [&](Kind kind, const QString& name) -> PseudoWorkspaceEntryRow* {
        for (PseudoWorkspaceEntryRow* row : section().groupRow(kind)->rows())
            if (row->ref().sessionName == name)
                return row;
        return nullptr;
    };
    ASSERT_TRUE(rowOf(Kind::otherTerminals, "shell"));
    EXPECT_FALSE(rowOf(Kind::otherTerminals, "shell")->snapshotMark()->isVisible());

    // Five minutes before the fixture's time; the mark, the tooltip and the accessible text are
    // all compared with wording made from this one value.
    const QDateTime since = fixture.now.addSecs(-300);
    const QString asOf = StaleSnapshotBanner::asOf(since);
    model.staleSnapshotsService().noteStaleSince(server.id, since);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rowOf(Kind::otherTerminals, "shell")->snapshotMark()->isVisible(); }));
    const PseudoWorkspaceEntryRow* const shell = rowOf(Kind::otherTerminals, "shell");
    EXPECT_EQ(shell->snapshotMark()->text(), asOf);
    EXPECT_TRUE(shell->toolTip().contains(StaleSnapshotBanner::message(since)));
    EXPECT_TRUE(shell->accessibilityRowValue().contains(asOf));
    EXPECT_NE(shell->graphicsEffect(), nullptr) << "dimmed";
    // The row of the live server sits in the same group, which shows that the mark goes by server
    // and not by group.
    const PseudoWorkspaceEntryRow* const other = rowOf(Kind::otherTerminals, "live-shell");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->snapshotMark()->isVisible());
    EXPECT_EQ(other->graphicsEffect(), nullptr);
    QTest::qWait(20);
    testing::keepScreenshot(window.grab().toImage(), "sidebar-groups-stale");

    // An agent's row says which state the snapshot holds.
    sidebar->setPseudoExpansion(Kind::waitingForYou, true);
    section().refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The row may not be there yet on the first polls, hence the null check before asking
        // whether it is visible.
        const PseudoWorkspaceEntryRow* const shown = rowOf(Kind::waitingForYou, "ready");
        return shown && shown->isVisible();
    }));
    const PseudoWorkspaceEntryRow* const ready = rowOf(Kind::waitingForYou, "ready");
    EXPECT_TRUE(ready->snapshotMark()->isVisible());
    EXPECT_EQ(ready->snapshotMark()->text(), asOf);
    // The state is read out before the time, joined by a comma, so a listener hears both what was
    // last known and how old it is.
    EXPECT_TRUE(ready->accessibilityRowValue().contains(
        StatusDot::stateSentence(AwaitingState::agentReady) + QStringLiteral(", ") + asOf))
        << ready->accessibilityRowValue().toStdString();

    model.staleSnapshotsService().noteFresh(server.id);
    // isHidden() is true only if the mark itself was hidden, while a mark that is not visible
    // could also be one inside a closed group.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rowOf(Kind::waitingForYou, "ready")->snapshotMark()->isHidden(); }));
    // The dimming is taken off the row entirely, leaving no effect behind.
    EXPECT_EQ(rowOf(Kind::waitingForYou, "ready")->graphicsEffect(), nullptr);
}

// Also audits the whole window for accessibility, with the list variant shown, before any key is
// pressed.
TEST_F(SpecialGroupsSectionGuiTest, ArrowsWalkTheRowsAndSpaceTicksInSelectMode) {
    list({{"busy-a", AwaitingState::agentBusy}, {"busy-b", AwaitingState::agentBusy}});
    showSidebar();
    useList();
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    const auto& rows = section().groupRow(Kind::inProgress)->rows();
    ASSERT_EQ(rows.size(), 2);
    // A widget gets keyboard focus only in the active window, so the window is activated before
    // the row is focused.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    rows[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows[0]->hasFocus(); }));
    // Keys go to whichever widget has the focus, as they would from a user, so the Space below
    // lands on the row the arrow reached.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);
    // Entered only after the arrow key, so the Space below is pressed in select mode with the
    // second row focused.
    sidebar->selection().enterSelectMode();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(sidebar->selection().isSelected(rows[1]->ref().id()));
    // The selection itself changes at once; the short wait gives the row time to take it into its
    // accessible text.
    QTest::qWait(5);
    EXPECT_TRUE(rows[1]->accessibilityRowValue().endsWith("Selected"));
}

TEST_F(SpecialGroupsSectionGuiTest, OpeningAGroupFromItsRowClosesTheGroupsThatDoNotKeepTheirState) {
    list({{"decide", AwaitingState::agentAwaitingDecision}, {"active", AwaitingState::agentBusy}});
    showSidebar();
    useList();
    PseudoWorkspaceRow* const waiting = section().groupRow(Kind::waitingForYou);
    PseudoWorkspaceRow* const working = section().groupRow(Kind::inProgress);
    // "In progress" starts open and "Waiting for you" starts closed, so the toggle below has one
    // group to open and another to close.
    ASSERT_TRUE(waiting->rows().isEmpty());
    ASSERT_EQ(working->rows().size(), 1);

    waiting->toggleExpanded();
    // No refresh in between: both groups' rows are already up to date when the toggle returns.
    EXPECT_EQ(waiting->rows().size(), 1);
    EXPECT_TRUE(working->rows().isEmpty());
}

// While the pointer is over the sidebar's list, a new listing moves no row the user may be about
// to click: the rows shown stay where they are (one whose session left too) and new ones wait;
// once the pointer leaves, the list is shown as listed.
TEST_F(SpecialGroupsSectionGuiTest, RowsKeepTheirPlacesWhileThePointerIsOverTheList) {
    list({{"alpha", {}}, {"beta", {}}, {"scratch", {}}});
    showSidebar();
    useList();
    sidebar->setPseudoExpansion(Kind::otherTerminals, true);
    section().refresh();
    const auto shown = [&] {
        QStringList names;
        for (const PseudoWorkspaceEntryRow* row : section().groupRow(Kind::otherTerminals)->rows())
            names << row->ref().sessionName;
        return names;
    };
    // Measures in window coordinates, so a shift of the group above a row is noticed as well as
    // one inside it. Gives -1 for a row that is not shown, which cannot match the position saved
    // for a shown one.
    const auto top = [&](const QString& name) {
        for (const PseudoWorkspaceEntryRow* row : section().groupRow(Kind::otherTerminals)->rows())
            if (row->ref().sessionName == name)
                return row->mapTo(&window, QPoint()).y();
        return -1;
    };
    const QStringList before = shown();
    ASSERT_EQ(before.size(), 3);
    // The positions are meaningful only after the layout has run.
    QTest::qWait(50); // laid out
    QHash<QString, int> tops;
    for (const QString& name : before)
        tops.insert(name, top(name));

    QWidget* const viewport = sidebar->list()->viewport();
    const QPointF over(20, 20);
    // The event is sent straight to the list's viewport, so the test does not depend on where the
    // real pointer is.
    QEnterEvent enter(over, over, viewport->mapToGlobal(over));
    QApplication::sendEvent(viewport, &enter);
    // The first row's session goes, a new one comes, and the last one is used: all would move.
    list({{before[1], {}}, {before[2], {}}, {"newest", {}}});
    model.favoritesService().noteRecentlyUsed(server.id, before[2], std::nullopt, fixture.now);
    QTest::qWait(100);
    // An explicit refresh on top of the wait: even a full refresh has to leave the held rows
    // alone.
    section().refresh();
    QTest::qWait(50);
    // Still the three old names, with before[0] among them although its session is no longer
    // listed, and without "newest".
    EXPECT_EQ(shown(), before);
    for (const QString& name : before)
        EXPECT_EQ(top(name), tops.value(name)) << name.toStdString();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    QTest::qWait(50);
    // The expected order is read from the group's entries and not written out, since the point is
    // that the rows agree with the listing again.
    const QStringList listed = names(section().groupRow(Kind::otherTerminals)->entries());
    EXPECT_EQ(shown(), listed);
    // The row of the departed session, held until now, goes, and the one that was waiting appears.
    EXPECT_FALSE(shown().contains(before[0]));
    EXPECT_TRUE(shown().contains("newest"));
}

} // namespace
} // namespace pelicarte
