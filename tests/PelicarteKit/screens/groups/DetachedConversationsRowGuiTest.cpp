/*
 * Checks the detached conversations group and its single entry rows against the services that feed
 * them. A test lists conversations with their parent links and verdicts, builds the group from
 * that roster, and compares nesting, counts, menus and visible widgets. The fixture doubles as the
 * group's expansion store and records what the row's actions hand over, so a click can be followed
 * to its outcome. Services live as long as the test, so table-driven tests have to reset shared
 * state between cases, and verdicts must be noted after the roster is listed.
 */
#include "PelicarteKit/detached/DetachedAssists.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/screens/groups/DetachedConversationsRow.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/titles/SessionTitles.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

// One listed conversation: its id, the id it names as parent ("" for none), and whether a
// sure verdict says it was cut off.
struct Listed {
    QString id;
    QString parent;
    bool flagged = false;
};

// The test keeps the group's open flag itself.
class DetachedConversationsRowGuiTest : public ::testing::Test, public GroupExpansion {
protected:
    // The returned model is not kept; the tests reach its parts through the fixture.
    DetachedConversationsRowGuiTest() { fixture.make(); }

    // Builds a reference titled after its id, such as "Work on a". The subtitle is left unset when
    // empty, so the row has no age or folder to show.
    DetachedConversationRef conversation(const QString& id, const QString& subtitle = {}) const {
        KCRScriptParser::Entry entry;
        entry.sessionId = id;
        entry.title = "Work on " + id;
        if (!subtitle.isEmpty())
            entry.subtitle = subtitle;
        return {server, entry};
    }
    // Replaces the whole roster, then adds parent links and verdicts. A flagged conversation gets
    // a high-confidence verdict, the level the group treats as possibly needing a resume.
    void list(const QList<Listed>& listed) {
        QList<DetachedConversationRef> refs;
        QHash<QString, QString> links;
        QHash<QString, ResumeAssessment> verdicts;
        for (const Listed& one : listed) {
            refs.append(conversation(one.id));
            if (!one.parent.isEmpty())
                links.insert(one.id, one.parent);
            if (one.flagged)
                verdicts.insert(one.id, {true, "stopped mid-edit", ResumeConfidence::high,
                                         ResumeSignalSource::indeterminate});
        }
        // The rebuild drops the verdicts of conversations no longer listed.
        testing::listDetachedRoster(fixture.detachedConversationsService(), refs);
        fixture.detachedConversationsService().noteParentLinks(server, links);
        for (auto verdict = verdicts.cbegin(); verdict != verdicts.cend(); ++verdict)
            fixture.detachedAssistsService().noteResumeAssessment(verdict.key(), verdict.value());
    }
    // Returns a shown, parentless row that the caller owns. Its actions capture this fixture and
    // it uses the fixture as its expansion store, so it must not outlive the test; holding it in a
    // local takes care of that.
    std::unique_ptr<DetachedConversationsRow> group() {
        DetachedConversationsRow::Actions actions;
        actions.onRefresh = [this] { ++refreshes; };
        actions.onRecover = [this](const DetachedConversationRef& ref) {
            recovered << ref.entry.sessionId;
        };
        actions.onRecoverInNewWindow = [this](const DetachedConversationRef& ref) {
            inNewWindow << ref.entry.sessionId;
        };
        actions.onOpenAll = [this](const QList<DetachedConversationRef>& refs) {
            for (const DetachedConversationRef& ref : refs)
                openedAll << ref.entry.sessionId;
        };
        auto made = std::make_unique<DetachedConversationsRow>(
            fixture.detachedConversations(), fixture.detachedAssists(),
            fixture.detachedAssistsAsking(), fixture.sessionTitles(), *this, actions);
        // The second argument is the refreshing flag; a test that needs it set calls setEntries
        // again.
        made->setEntries(fixture.detachedConversationsService().detachedClaudeSessions().get(),
                         false);
        made->resize(320, 600);
        made->show();
        return made;
    }
    // "a{b,c}" for a node with children, "a" without.
    static QStringList shape(const QList<DetachedConversationsRow::Node>& nodes) {
        // Nesting is one level deep, since children are plain references without children of their
        // own. A parent p with children k1 and k2 reads "p{k1,k2}".
        QStringList out;
        for (const auto& node : nodes) {
            QStringList children;
            for (const auto& child : node.children)
                children << child.entry.sessionId;
            out << node.item.entry.sessionId +
                       (children.isEmpty() ? QString() : "{" + children.join(',') + "}");
        }
        return out;
    }
    // Lists the menu's items without separators, marking disabled ones with " (off)". The menu is
    // built without a parent, so the smart pointer has to free it.
    static QStringList menuStates(DetachedConversationsRow& row) {
        std::unique_ptr<QMenu> menu(row.buildContextMenu(nullptr));
        QStringList states;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                states << action->text() + (action->isEnabled() ? "" : " (off)");
        return states;
    }

    testing::AppModelFixture fixture;
    QUuid server = QUuid::createUuid();
    // One flag answers for whichever kind is asked about, which is enough because a single group
    // is under test.
    bool groupExpanded(PseudoWorkspaceKind) const override { return open; }
    void setGroupExpanded(PseudoWorkspaceKind, bool value) override { open = value; }

    // Starts open so that the rows show without a click on the group's header.
    bool open = true;
    int refreshes = 0;
    QStringList recovered;
    QStringList inNewWindow;
    QStringList openedAll;
};

TEST_F(DetachedConversationsRowGuiTest, OrdersNestsAndSplitsTheConversations) {
    // The finished count covers conversations, nested ones included, not top-level nodes: "a{b}"
    // and "c" make 3. The badge likewise counts flagged conversations wherever they sit in the
    // tree.
    struct Case {
        const char* name;
        QList<Listed> listed;
        QStringList live;
        QStringList finished;
        qsizetype finishedCount;
        qsizetype badge;
    };
    // In the chain, b is already nested under a, so c can't nest under b and becomes a top-level
    // node. Two that name each other, one that names itself and one with an unlisted parent stay
    // at top level, so no conversation is lost. In the last case k makes its unflagged parent p
    // live, but q, flagged itself, comes before p. That leaves x as the 1 finished, and k and q
    // make the badge 2.
    const QList<Case> cases{
        {"nothing assessed", {{"a", ""}, {"b", "a"}, {"c", ""}}, {}, {"a{b}", "c"}, 3, 0},
        {"flagged first",
         {{"a", ""}, {"b", ""}, {"m", "", true}, {"c", ""}},
         {"m"},
         {"a", "b", "c"},
         3,
         1},
        {"chain C to B to A", {{"a", ""}, {"b", "a"}, {"c", "b"}}, {}, {"a{b}", "c"}, 3, 0},
        {"two naming each other", {{"a", "b"}, {"b", "a"}}, {}, {"a", "b"}, 2, 0},
        {"self and missing parents", {{"a", "a"}, {"b", "zz"}}, {}, {"a", "b"}, 2, 0},
        {"flagged child under an unflagged parent",
         {{"x", ""}, {"p", ""}, {"k", "p", true}, {"q", "", true}},
         {"q", "p{k}"},
         {"x"},
         1,
         2},
    };
    for (const Case& c : cases) {
        list(c.listed);
        const auto row = group();
        const auto split = row->attentionPartition();
        EXPECT_EQ(shape(split.live), c.live) << c.name;
        EXPECT_EQ(shape(split.finished), c.finished) << c.name;
        EXPECT_EQ(row->finishedConversationCount(), c.finishedCount) << c.name;
        EXPECT_EQ(row->finishedHeader()->text(),
                  "Finished (" + QString::number(c.finishedCount) + ")")
            << c.name;
        EXPECT_EQ(row->unfinishedBadge()->isVisible(), c.badge > 0) << c.name;
        // The badge text is compared just when something is flagged, as the badge is hidden
        // otherwise. In the last case two rows show for three live conversations, because p starts
        // closed and hides k.
        if (c.badge > 0) {
            EXPECT_EQ(row->unfinishedBadge()->text(),
                      QString::number(c.badge) + " may need resuming");
        }
        // The finished part starts closed: only the live lines show.
        EXPECT_EQ(row->shownRows().size(), c.live.size()) << c.name;
    }
}

TEST_F(DetachedConversationsRowGuiTest, HeaderAndMenuFollowTheBusyStates) {
    // The four flags are set independently, and the menu column gives the item texts in order with
    // their disabled marks.
    struct Case {
        const char* name;
        bool listed;
        bool refreshing;
        bool scanning;
        bool bulk;
        QStringList menu;
    };
    const QString all = "Open all detached conversations";
    const QString recent = "Scan recent for unfinished work";
    const QString back = "Scan further back for unfinished work";
    // Refreshing leaves the menu usable, a scan disables both scan items, and a bulk recovery
    // disables just opening them all. An empty list disables the three items.
    const QList<Case> cases{
        {"idle", true, false, false, false, {all, recent, back}},
        {"empty", false, false, false, false, {all + " (off)", recent + " (off)", back + " (off)"}},
        {"refreshing", true, true, false, false, {all, recent, back}},
        {"scanning", true, false, true, false, {all, recent + " (off)", back + " (off)"}},
        {"bulk", true, false, false, true, {all + " (off)", recent, back}},
    };
    for (const Case& c : cases) {
        list(c.listed ? QList<Listed>{{"a", ""}, {"b", ""}} : QList<Listed>{});
        // Both states are set explicitly in each round because the services are shared by the
        // cases; otherwise the scan from the "scanning" case would still be running in "bulk".
        if (c.scanning)
            fixture.detachedAssistsService().noteResumeScanStarted();
        else
            fixture.detachedAssistsService().noteResumeScanFinished();
        if (c.bulk)
            fixture.detachedConversationsService().noteBulkRecoveryStarted(2);
        else
            fixture.detachedConversationsService().noteBulkRecoveryEnded();
        const auto row = group();
        // The group was built as not refreshing, so the same entries are given again with this
        // case's flag.
        row->setEntries(fixture.detachedConversationsService().detachedClaudeSessions().get(),
                        c.refreshing);
        EXPECT_EQ(row->refreshingIndicator()->isVisible(), c.refreshing) << c.name;
        // The count gives way to the refreshing indicator and is hidden for an empty list too.
        EXPECT_EQ(row->countLabel()->isVisible(), c.listed && !c.refreshing) << c.name;
        EXPECT_EQ(row->refreshButton()->isEnabled(), !c.refreshing) << c.name;
        EXPECT_EQ(row->scanningIndicator()->isVisible(), c.scanning) << c.name;
        // During a scan the button is hidden, not disabled, and the scanning indicator shows
        // instead.
        EXPECT_EQ(row->scanButton()->isVisible(), c.listed && !c.scanning) << c.name;
        EXPECT_EQ(row->emptyText()->isVisible(), !c.listed) << c.name;
        EXPECT_EQ(menuStates(*row), c.menu) << c.name;
    }
}

TEST_F(DetachedConversationsRowGuiTest, OpenAllHandsOverEveryConversationInOrder) {
    list({{"a", ""}, {"b", "a"}, {"m", "", true}});
    const auto row = group();
    std::unique_ptr<QMenu> menu(row->buildContextMenu(nullptr));
    // Relies on the open-all item being first in the menu, as the menu table in the busy-state
    // test also expects.
    menu->actions().first()->trigger();
    // The order is that of the roster, not of the display: m is flagged and drawn above a, yet
    // comes last here. The nested b is included although its parent is closed.
    EXPECT_EQ(openedAll, (QStringList{"a", "b", "m"}));
    row->refreshButton()->click();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(DetachedConversationsRowGuiTest, ShowsHowManyWereLeftOffTheList) {
    // 250 conversations exceed the limit of 200, so the note has to give both numbers.
    QList<Listed> many;
    for (int i = 0; i < 250; ++i)
        many.append({QString("c%1").arg(i), ""});
    list(many);
    const auto row = group();
    EXPECT_TRUE(row->cappedText()->isVisible());
    EXPECT_EQ(row->cappedText()->text(), "Showing 200 most recent of 250");
    // Exactly 200 is still within the limit, so the note must go. The change is picked up by
    // refresh() without another setEntries call.
    list(many.mid(0, 200));
    row->refresh();
    EXPECT_FALSE(row->cappedText()->isVisible());
}

TEST_F(DetachedConversationsRowGuiTest, AParentOpensToShowItsSpawnedConversations) {
    // The flagged parent keeps this family in the live part, which is open from the start;
    // unflagged, it would sit in the closed finished part.
    list({{"p", "", true}, {"k1", "p"}, {"k2", "p"}, {"k3", "p"}});
    const auto row = group();
    QToolButton* chevron = row->chevronFor("p");
    ASSERT_NE(chevron, nullptr);
    EXPECT_EQ(chevron->toolTip(), "Show the 3 conversation(s) this one spawned");
    EXPECT_EQ(row->shownRows().size(), 1);
    chevron->click();
    // Looked up again after the click, so the check doesn't depend on the old button having
    // survived the rebuild.
    chevron = row->chevronFor("p");
    EXPECT_EQ(chevron->toolTip(), "Hide the 3 conversation(s) this one spawned");
    const auto rows = row->shownRows();
    // The parent and its three children.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1]->ref().entry.sessionId, "k1");
    // Lets the layout place the new rows before their positions are read.
    QCoreApplication::processEvents();
    // Indented by 26: under the parent's title, past its chevron.
    EXPECT_EQ(rows[1]->x(), 26);
    // The parent's row has the same offset because its chevron takes the space to its left.
    EXPECT_EQ(rows[0]->x(), 26);
    testing::keepScreenshot(row->grab().toImage(), "detached-conversations-group");
    row->setWindowTitle("Sidebar");
    const auto audit = testing::auditAccessibility(*row);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

TEST_F(DetachedConversationsRowGuiTest, EntryRowTitleTooltipAndMenuFollowTheModel) {
    // An empty suggestItem means that the menu must not offer a title suggestion. The tooltip
    // column holds the lines in order, joined by line breaks when compared.
    struct Case {
        const char* name;
        QString title;
        std::optional<QString> provisional;
        std::optional<ResumeAssessment> verdict;
        QString shown;
        bool italic;
        QString suggestItem;
        QStringList tooltip;
    };
    // The cases share this id, so a title or verdict left from one would show up in the next.
    const QString id = "0b7c4a0e-1111-4c1e-9d7e-2a1b3c4d5e6f";
    const QString idLine = "Conversation ID: " + id;
    const QString click = "Click to reopen this conversation in a new terminal";
    // With no reason given, the tooltip falls back to "looks interrupted mid-task".
    const ResumeAssessment sure{true, std::nullopt, ResumeConfidence::high,
                                ResumeSignalSource::indeterminate};
    // Medium confidence is not enough: the row shows neither the flag nor the tooltip line, even
    // though a reason is present.
    const ResumeAssessment unsure{true, "stopped", ResumeConfidence::medium,
                                  ResumeSignalSource::indeterminate};
    // A real title wins over a provisional one, which then appears in neither the row nor the
    // tooltip. An empty provisional title counts as none: no italics, and the menu offers "a
    // title" instead of "a new title".
    const QList<Case> cases{
        {"named", "Fix login", "ignored", std::nullopt, "Fix login", false, {}, {idLine, click}},
        {"unnamed",
         "",
         std::nullopt,
         std::nullopt,
         "(unnamed)",
         false,
         "Suggest a title with AI",
         {idLine, click}},
        {"provisional",
         "",
         "Tidy the parser",
         std::nullopt,
         "(unnamed) Tidy the parser",
         true,
         "Suggest a new title with AI",
         {idLine, "Suggested title: Tidy the parser", click}},
        {"empty provisional",
         "",
         "",
         std::nullopt,
         "(unnamed)",
         false,
         "Suggest a title with AI",
         {idLine, click}},
        {"sure without reason",
         "Fix login",
         std::nullopt,
         sure,
         "Fix login",
         false,
         {},
         {idLine, "Looks interrupted — looks interrupted mid-task", click}},
        {"not sure", "Fix login", std::nullopt, unsure, "Fix login", false, {}, {idLine, click}},
    };
    for (const Case& c : cases) {
        KCRScriptParser::Entry entry;
        entry.sessionId = id;
        entry.title = c.title;
        const DetachedConversationRef ref{server, entry};
        if (c.provisional)
            fixture.sessionTitlesService().noteProvisionalTitle(id, *c.provisional);
        else
            fixture.sessionTitlesService().dropProvisionalTitles({id});
        // Listed nowhere: the rebuild drops the last case's verdict.
        testing::listDetachedRoster(fixture.detachedConversationsService(), {});
        // Must follow the listing above, which would otherwise drop this verdict as well.
        if (c.verdict)
            fixture.detachedAssistsService().noteResumeAssessment(id, *c.verdict);
        DetachedConversationEntryRow row(fixture.detachedAssists(), fixture.detachedAssistsAsking(),
                                         fixture.sessionTitles(), ref, {});
        row.show();
        EXPECT_EQ(row.titleLabel()->fullText(), c.shown) << c.name;
        EXPECT_EQ(row.titleLabel()->font().italic(), c.italic) << c.name;
        EXPECT_EQ(row.toolTip(), c.tooltip.join('\n')) << c.name;
        EXPECT_EQ(row.flag()->isVisible(), c.verdict && c.verdict->isActionable()) << c.name;
        if (row.flag()->isVisible()) {
            EXPECT_EQ(row.flag()->toolTip(),
                      "This conversation looks interrupted mid-task — consider resuming it.");
        }
        // The entries here have no subtitle, so there is nothing to take an age or folder from.
        EXPECT_FALSE(row.locationLabel()->isVisible()) << c.name;
        EXPECT_FALSE(row.ageLabel()->isVisible()) << c.name;
        std::unique_ptr<QMenu> menu(row.buildContextMenu(nullptr));
        QStringList items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text();
        // The suggestion, when there is one, sits between the two recover items and the refresh
        // item.
        QStringList expected{"Recover this conversation in a new terminal",
                             "Recover in a new window"};
        if (!c.suggestItem.isEmpty())
            expected << c.suggestItem;
        expected << "Refresh detached conversations";
        EXPECT_EQ(items, expected) << c.name;
    }
}

TEST_F(DetachedConversationsRowGuiTest, EntryRowShowsAgeFolderAndTitleWork) {
    // The subtitle carries several facts in one string. Its first part, "2 hours ago", is
    // shortened to "2h" in the label but kept whole in the accessible name and tooltip.
    const DetachedConversationRef ref =
        conversation("c1", "2 hours ago · 14 msgs · owner: 'dev' · /home/dev/src/app");
    // The title request is noted before the row is built, so the row must show progress from its
    // first display.
    fixture.sessionTitlesService().noteProvisionalTitleAsked("c1");
    DetachedConversationEntryRow row(fixture.detachedAssists(), fixture.detachedAssistsAsking(),
                                     fixture.sessionTitles(), ref, {});
    row.show();
    EXPECT_TRUE(row.ageLabel()->isVisible());
    EXPECT_EQ(row.ageLabel()->text(), "2h");
    EXPECT_EQ(row.ageLabel()->accessibleName(), "Last updated 2 hours ago");
    EXPECT_TRUE(row.locationLabel()->isVisible());
    EXPECT_TRUE(row.titleProgress()->isVisible());
    EXPECT_TRUE(row.toolTip().startsWith("Last updated 2 hours ago"));
}

TEST_F(DetachedConversationsRowGuiTest, AClickRecoversAndADoubleClickOnlyOpensAWindow) {
    list({{"a", "", true}});
    const auto row = group();
    // value(0) gives a null pointer for an empty list, so a missing row fails the check below
    // instead of crashing.
    DetachedConversationEntryRow* entry = row->shownRows().value(0);
    ASSERT_NE(entry, nullptr);
    // Qt sends an ordinary press and release ahead of the double click, so the row sees a single
    // click first. Waiting past the double-click interval gives a delayed recovery time to fire,
    // which makes the empty recovered list meaningful.
    QTest::mouseDClick(entry, Qt::LeftButton);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(inNewWindow, QStringList{"a"});
    EXPECT_TRUE(recovered.isEmpty());
    entry->setFocus();
    // Return on the focused row counts as a single click and recovers in place, exactly once. The
    // wait covers a recovery held back for the double-click interval.
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(recovered, QStringList{"a"});
}

// One conversation's change makes, drops or updates its own row: every other conversation keeps
// its widget wherever the new order places it.
TEST_F(DetachedConversationsRowGuiTest, OneConversationsChangeKeepsTheOtherRows) {
    // The number made is how many shown rows belong to conversations that were absent before the
    // change.
    struct Case {
        const char* name;
        std::function<void(QList<DetachedConversationRef>&)> change;
        int made;
    };
    // The roster starts as a, b, c, d. Inserting x gives a, x, b, c, d with one new row; moving
    // index 3 to the front gives d, a, b, c with none.
    const QList<Case> cases{
        {"appears", [this](auto& refs) { refs.insert(1, conversation("x")); }, 1},
        {"retitled", [](auto& refs) { refs[2].entry.title = "Fix the build"; }, 0},
        {"goes", [](auto& refs) { refs.removeAt(1); }, 0},
        {"moves", [](auto& refs) { refs.move(3, 0); }, 0},
    };
    for (const Case& c : cases) {
        list({{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}});
        const auto row = group();
        // Nothing is flagged, so the four conversations are in the finished part, which starts
        // closed and would leave no rows to compare.
        row->setFinishedExpanded(true);
        QHash<QString, DetachedConversationEntryRow*> before;
        for (DetachedConversationEntryRow* const shown : row->shownRows())
            before.insert(shown->ref().id(), shown);
        ASSERT_EQ(before.size(), 4) << c.name;
        // A copy, so the change reaches the service and the row just through the two calls below.
        QList<DetachedConversationRef> refs =
            fixture.detachedConversationsService().detachedClaudeSessions().get();
        c.change(refs);
        testing::listDetachedRoster(fixture.detachedConversationsService(), refs);
        row->setEntries(refs, false);
        QList<DetachedConversationRef> shownRefs;
        int made = 0;
        for (DetachedConversationEntryRow* const shown : row->shownRows()) {
            const QString id = shown->ref().id();
            shownRefs << shown->ref();
            made += !before.contains(id);
            if (before.contains(id)) {
                // Compares widget addresses: an equal-looking replacement would not do, since the
                // row itself must be kept.
                EXPECT_EQ(shown, before.value(id)) << c.name << " " << id.toStdString();
            }
            // A kept widget must still pick up its new data; in the "retitled" case this catches a
            // row that held on to its old title.
            EXPECT_EQ(shown->titleLabel()->fullText(), shown->ref().entry.title) << c.name;
        }
        // Checks content and order together, so a kept row left in its old place fails here.
        EXPECT_EQ(shownRefs, refs) << c.name;
        EXPECT_EQ(made, c.made) << c.name;
    }
}

} // namespace
} // namespace pelicarte
