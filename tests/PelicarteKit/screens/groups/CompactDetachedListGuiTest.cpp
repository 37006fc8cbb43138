/*
 * Checks the compact list of detached conversations, first alone in a window and then inside the
 * sidebar's bar of chips. Tests with the fixture fill the roster through roster(), act through
 * buttons, keys or click(), and compare the ticks, the texts and what the callbacks recorded. Rows
 * are numbered from 1 in roster order, hidden ones included, so a number keeps its meaning when
 * the list is collapsed. The list shows 30 rows until it is expanded, and many cases sit just at
 * or beyond that limit. The last test compares row widgets by address to see which ones survive a
 * change.
 */
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/screens/groups/CompactDetachedList.h"
#include "PelicarteKit/screens/groups/CompactDetachedRow.h"
#include "PelicarteKit/screens/groups/CompactSpecialGroupsBar.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"
#include "support/model/DetachedListing.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte {
namespace {

// Ids and titles count from 1, so conversation n of a fresh roster is "conv-n" at index n - 1. A
// count of zero gives an empty list.
QList<DetachedConversationRef> detachedConversations(const QUuid& server, int count) {
    QList<DetachedConversationRef> refs;
    for (int index = 1; index <= count; ++index) {
        KCRScriptParser::Entry entry;
        entry.sessionId = QStringLiteral("conv-%1").arg(index);
        entry.title = QStringLiteral("Conversation %1").arg(index);
        refs.append({server, entry});
    }
    return refs;
}

QPalette compactDetachedDarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    return dark;
}

// The list alone, over a model whose roster the test lists; what the list hands on is recorded.
class CompactDetachedListGuiTest : public ::testing::Test {
protected:
    CompactDetachedListGuiTest() {
        fixture.make();
        // Recovering records full ids, while opening several records the bare session ids in the
        // order received. Each bulk hand-over adds one entry to handedOver, so its size counts the
        // hand-overs.
        CompactDetachedList::Actions actions;
        actions.onRecover = [this](const DetachedConversationRef& ref) { recovered << ref.id(); };
        actions.onRecoverInNewWindow = [this](const DetachedConversationRef& ref) {
            inWindows << ref.id();
        };
        actions.onOpenAll = [this](const QList<DetachedConversationRef>& refs) {
            QStringList ids;
            for (const DetachedConversationRef& ref : refs)
                ids << ref.entry.sessionId;
            handedOver << ids;
        };
        actions.onRefresh = [this] { ++refreshes; };
        // The 30 is the number of rows shown before expansion. The window owns the list as its
        // parent, so the fixture never deletes it.
        list = new CompactDetachedList(fixture.detachedConversationsService(), std::move(actions),
                                       30, &window);
        window.setWindowTitle("Detached conversations");
        auto* const layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        layout->addStretch(1);
        window.resize(320, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The first count of total conversations listed, none with an age: the cap keeps the
    // earliest.
    void roster(int count, qint64 total) {
        // total conversations are listed and count is what must remain after the service's cap:
        // with 200 and 350, conversations 1 to 200 stay. A failed assertion here ends this helper
        // but not the calling test.
        testing::listDetachedRoster(fixture.detachedConversationsService(),
                                    detachedConversations(server, int(total)));
        ASSERT_EQ(all().size(), count);
        list->refresh();
    }
    const QList<DetachedConversationRef>& all() const {
        return fixture.detachedConversationsService().detachedClaudeSessions().get();
    }
    // The conversations that have a row now, in row order. When the list is collapsed this is
    // shorter than all().
    QList<DetachedConversationRef> shown() const {
        QList<DetachedConversationRef> refs;
        for (const CompactDetachedRow* row : list->shownRows())
            refs << row->ref();
        return refs;
    }
    // Rows by their number in the list, from 1.
    void click(int row, bool shift = false) {
        // The row is looked up in the whole roster, so a hidden row can be toggled too. The rows
        // in view go along as the order in which a Shift range is measured.
        list->toggleDetachedSelection(all()[row - 1], shown(), shift);
    }
    // Goes through the roster, not the set of ticks, so the numbers come out sorted. Ticks of
    // conversations that have left the roster do not appear, though the list may still count them.
    QList<int> ticked() const {
        QList<int> rows;
        for (int index = 0; index < all().size(); ++index)
            if (list->selectedDetachedIds().contains(all()[index].id()))
                rows << index + 1;
        return rows;
    }
    QString anchor() const {
        return list->detachedSelectionAnchor().value_or(QStringLiteral("none"));
    }
    QString idOf(int row) const { return all()[row - 1].id(); }

    // Members are destroyed in reverse order, so the window and the list in it go before the
    // fixture whose service the list reads.
    testing::AppModelFixture fixture;
    QUuid server = QUuid::createUuid();
    QWidget window;
    CompactDetachedList* list = nullptr;
    QStringList recovered;
    QStringList inWindows;
    QList<QStringList> handedOver;
    int refreshes = 0;
};

TEST_F(CompactDetachedListGuiTest, AnEmptyRosterSaysSoAndShowsNothingElse) {
    roster(0, 0);
    EXPECT_TRUE(list->emptyText()->isVisible());
    EXPECT_EQ(list->emptyText()->text(), "No detached conversations were found.");
    for (QWidget* const hidden : std::initializer_list<QWidget*>{
             list->capLine(), list->selectButton(), list->openAllButton(), list->expandButton(),
             list->refreshButton()})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_TRUE(list->shownRows().isEmpty());
}

TEST_F(CompactDetachedListGuiTest, TheCapLineAndTheExpandButtonFollowTheCounts) {
    struct Case {
        int count;
        qint64 total;
        QString cap;
        int rows;
        QString expand;
    };
    // The cap line depends on the total and the expand button on the count. With 200 of 350
    // listed, both appear, and the button offers 200 - 30 = 170 more. At 31 it offers one, and at
    // exactly 30 it is hidden.
    const QList<Case> cases{
        {20, 20, {}, 20, {}},
        {200, 350, "Showing 200 most recent of 350 detached conversations", 30, "Show 170 more"},
        {31, 31, {}, 30, "Show 1 more"},
        {30, 30, {}, 30, {}},
    };
    // The cases share one list, so a line or button left over from the case before would fail the
    // next one.
    for (const Case& c : cases) {
        roster(c.count, c.total);
        EXPECT_EQ(list->capLine()->isVisible(), !c.cap.isEmpty()) << c.count;
        if (!c.cap.isEmpty()) {
            EXPECT_EQ(list->capLine()->text(), c.cap);
            EXPECT_TRUE(list->capLine()->toolTip().startsWith(
                "Only the most recent detached conversations are listed."));
        }
        EXPECT_EQ(list->shownRows().size(), c.rows) << c.count;
        EXPECT_EQ(list->expandButton()->isVisible(), !c.expand.isEmpty()) << c.count;
        if (!c.expand.isEmpty()) {
            EXPECT_EQ(list->expandButton()->text(), c.expand);
        }
    }

    roster(31, 31);
    EXPECT_EQ(list->expandButton()->toolTip(), "Show all 31 loaded detached conversations.");
    list->expandButton()->click();
    EXPECT_EQ(list->shownRows().size(), 31);
    EXPECT_EQ(list->expandButton()->text(), "Show less");
    EXPECT_TRUE(list->expandButton()->toolTip().isEmpty());
    list->expandButton()->click();
    EXPECT_EQ(list->shownRows().size(), 30);
    // Exactly the limit: no button, whatever the expansion says.
    list->setDetachedShowAll(true);
    roster(30, 30);
    EXPECT_FALSE(list->expandButton()->isVisible());
    EXPECT_EQ(list->shownRows().size(), 30);
}

TEST_F(CompactDetachedListGuiTest, ShiftRangesOnlyAddTicksAndKeepTheAnchor) {
    roster(40, 40);
    list->selectButton()->click();
    ASSERT_TRUE(list->detachedSelectMode());
    struct Step {
        int row;
        bool shift;
        QList<int> ticked;
        int anchor;
    };
    // Each step starts from the ticks and the anchor the step before left behind, so their order
    // matters.
    const QList<Step> steps{
        {5, true, {5}, 5},          // no anchor yet: a plain toggle
        {2, true, {2, 3, 4, 5}, 5}, // a range from the anchor
        {3, true, {2, 3, 4, 5}, 5}, // a range never unticks
        {4, false, {2, 3, 5}, 4},   // a plain click unticks and moves the anchor
        {4, true, {2, 3, 4, 5}, 4}, // a range of the anchor alone ticks it again
        {7, true, {2, 3, 4, 5, 6, 7}, 4},
    };
    for (const Step& step : steps) {
        click(step.row, step.shift);
        EXPECT_EQ(ticked(), step.ticked) << step.row;
        EXPECT_EQ(anchor(), idOf(step.anchor)) << step.row;
    }
    // The last range runs from the anchor at 4 to 7 and adds 6 and 7, which leaves rows 2 to 7
    // ticked: six in all.
    EXPECT_EQ(list->openSelectedButton()->text(), "Open selected (6)");

    // Cancel and select again: nothing ticked, and a Shift-click is a plain one.
    list->cancelButton()->click();
    EXPECT_FALSE(list->detachedSelectMode());
    list->selectButton()->click();
    EXPECT_TRUE(ticked().isEmpty());
    click(9, true);
    EXPECT_EQ(ticked(), QList<int>{9});
    EXPECT_EQ(anchor(), idOf(9));
}

TEST_F(CompactDetachedListGuiTest, AnAnchorCollapsedOutOfSightMakesAShiftClickPlain) {
    roster(40, 40);
    list->expandButton()->click();
    list->selectButton()->click();
    // Row 35 becomes the anchor and is then hidden by collapsing to 30 rows. The Shift-click on
    // row 3 finds no anchor among the rows in view, so it ticks row 3 alone and not 3 to 35. The
    // hidden tick stays and is counted.
    click(35);
    list->expandButton()->click();
    ASSERT_EQ(list->shownRows().size(), 30);
    click(3, true);
    EXPECT_EQ(ticked(), (QList<int>{3, 35}));
    EXPECT_EQ(anchor(), idOf(3));
    EXPECT_EQ(list->openSelectedButton()->text(), "Open selected (2)");
}

TEST_F(CompactDetachedListGuiTest, OpenSelectedHandsOverInListOrderAndSkipsStaleTicks) {
    roster(45, 45);
    list->expandButton()->click();
    list->selectButton()->click();
    // Ticked in the order 40, 2 but handed over as 2, 40: the roster's order decides, not the
    // order of the clicks.
    click(40);
    click(2);
    EXPECT_EQ(list->openSelectedButton()->text(), "Open selected (2)");
    list->openSelectedButton()->click();
    ASSERT_EQ(handedOver.size(), 1);
    EXPECT_EQ(handedOver[0], (QStringList{"conv-2", "conv-40"}));
    EXPECT_FALSE(list->detachedSelectMode());
    EXPECT_TRUE(list->selectedDetachedIds().isEmpty());

    // Ticks of conversations that left the list count, but open nothing.
    list->selectButton()->click();
    click(44);
    click(45);
    // Drops conversations 44 and 45, the two that are ticked. The count on the button stays at 2,
    // yet pressing it hands nothing over and leaves select mode on.
    roster(43, 43);
    EXPECT_EQ(list->openSelectedButton()->text(), "Open selected (2)");
    list->openSelectedButton()->click();
    EXPECT_EQ(handedOver.size(), 1);
    EXPECT_TRUE(list->detachedSelectMode());

    // Open all in select mode: every listed one, the hidden rows too, and select mode ends.
    click(1);
    list->selectOpenAllButton()->click();
    ASSERT_EQ(handedOver.size(), 2);
    EXPECT_EQ(handedOver[1].size(), 43);
    EXPECT_EQ(handedOver[1].first(), "conv-1");
    EXPECT_EQ(handedOver[1].last(), "conv-43");
    EXPECT_FALSE(list->detachedSelectMode());
    EXPECT_TRUE(list->selectedDetachedIds().isEmpty());
}

TEST_F(CompactDetachedListGuiTest, ABulkReopenShowsItsProgressAndLocksTheRightControls) {
    roster(5, 5);
    DetachedConversations& detached = fixture.detachedConversationsService();
    detached.noteBulkRecoveryStarted(5);
    // One success and one failure both count as handled, which makes the progress read 2 of 5.
    detached.noteBulkRecoveryHandled(true);
    detached.noteBulkRecoveryHandled(false);
    detached.noteRefreshStarted();
    list->refresh();
    EXPECT_TRUE(list->progressLine()->isVisible());
    EXPECT_EQ(list->progressText()->text(), "Reopening conversations… (2 of 5)");
    // Outside select mode a running bulk reopen locks opening all, while single rows and the
    // select button stay usable. In select mode the first row is locked as well, along with the
    // buttons there, Cancel included.
    EXPECT_TRUE(list->selectButton()->isEnabled());
    EXPECT_FALSE(list->openAllButton()->isEnabled());
    EXPECT_FALSE(list->refreshButton()->isEnabled());
    EXPECT_EQ(list->refreshButton()->text(), "Refreshing…");
    EXPECT_TRUE(list->shownRows()[0]->isEnabled());
    QTest::qWait(20);
    testing::keepScreenshot(window.grab().toImage(), "compact-detached-bulk");
    list->selectButton()->click();
    for (QWidget* const locked :
         std::initializer_list<QWidget*>{list->openSelectedButton(), list->selectOpenAllButton(),
                                         list->cancelButton(), list->shownRows()[0]})
        EXPECT_FALSE(locked->isEnabled());

    detached.noteBulkRecoveryEnded();
    list->refresh();
    EXPECT_FALSE(list->progressLine()->isVisible());
    EXPECT_TRUE(list->refreshButton()->isEnabled());
    list->refreshButton()->click();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(CompactDetachedListGuiTest, RowsWorkByKeyboardAndPassTheAudit) {
    roster(4, 4);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    CompactDetachedRow* const first = list->shownRows()[0];
    EXPECT_EQ(first->toolTip(), "Click to reopen \"Conversation 1\" in a new terminal. "
                                "Double-click to reopen it in a new window.");
    // The menu is a child of the window and would live as long as it does, so the test deletes it
    // after use. Its second action goes to the callback for new windows, while Return on the row
    // goes to the plain one.
    QMenu* const menu = first->buildContextMenu(&window);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Recover in a new terminal");
    menu->actions()[1]->trigger();
    EXPECT_EQ(inWindows, QStringList{idOf(1)});
    delete menu;
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(recovered, QStringList{idOf(1)});
    testing::keepScreenshot(window.grab().toImage(), "compact-detached-light");

    list->selectButton()->click();
    // Space ticks the focused row, Down moves on, Shift+Space ranges from the anchor.
    CompactDetachedRow* const second = list->shownRows()[1];
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(ticked(), QList<int>{2});
    QTest::keyClick(second, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), list->shownRows()[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), list->shownRows()[3]);
    // Down moved the focus without ticking or moving the anchor. The anchor is still row 2, so the
    // range from there to row 4 also ticks row 3, which was passed over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(ticked(), (QList<int>{2, 3, 4}));
    EXPECT_EQ(list->shownRows()[3]->toolTip(), "Click to select. Shift-click to select a range.");
    // Still the one recovery from before select mode: ticking by key reopens nothing.
    EXPECT_EQ(recovered.size(), 1);
    testing::keepScreenshot(window.grab().toImage(), "compact-detached-select-light");
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();

    window.setPalette(compactDetachedDarkPalette());
    list->refresh();
    testing::keepScreenshot(window.grab().toImage(), "compact-detached-select-dark");

    // At the narrowest sidebar the hint gives way: cut short inside the line, every button whole.
    window.resize(300, 900);
    QTest::qWait(0);
    // The resize and the layout that follows must have taken effect before widths and the
    // shortened text are read.
    QCoreApplication::processEvents();
    const auto* const hint = list->rangeHint()->findChild<QLabel*>("rangeHintText");
    ASSERT_NE(hint, nullptr);
    const QWidget* const line = list->rangeHint()->parentWidget();
    EXPECT_LE(list->rangeHint()->geometry().right(), line->contentsRect().right());
    EXPECT_TRUE(hint->text().startsWith("shift") && hint->text().endsWith(u'…'))
        << hint->text().toStdString();
    EXPECT_EQ(list->rangeHint()->toolTip(),
              "Shift-click a row to select everything from your last click to that row.");
    for (const QToolButton* const button : line->findChildren<QToolButton*>()) {
        // Hidden buttons are skipped, because a layout gives them no space and their width says
        // nothing.
        if (button->isVisible()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }
    testing::keepScreenshot(window.grab().toImage(), "compact-detached-select-300");
}

// The bar keeps its list's state while another chip is open.
TEST(CompactDetachedChipTest, AnotherChipAndBackKeepsTheListAsItWas) {
    testing::AppModelFixture fixture;
    AppModel& model = fixture.make();
    const Server server = testing::namedServer("chips");
    testing::saveServers(fixture.savedServersService(), {server});
    // The roster comes from the server's own list, as a refresh leaves it: the model rebuilds it
    // from there (a quarter second after the sidebar's listing, among others), and a roster set
    // alone would then be emptied mid-test on a slow run.
    testing::listDetachedRoster(fixture.detachedConversationsService(),
                                detachedConversations(server.id, 31));
    ASSERT_EQ(fixture.detachedConversationsService().detachedClaudeSessionsTotal().get(), 31);
    // The bus and the focus are declared before the window, so they outlive the sidebar, which the
    // window destroys as its child.
    WindowEventBus bus;
    WindowFocus focus;
    QWidget window;
    auto* const sidebar =
        new SidebarView(RootView::sidebarServices(model), bus, focus, {}, &window);
    auto* const layout = new QVBoxLayout(&window);
    layout->addWidget(sidebar);
    window.resize(300, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CompactSpecialGroupsBar& bar = sidebar->compactGroups();
    bar.tapChip(PseudoWorkspaceKind::detachedConversations);
    CompactDetachedList& list = bar.detachedList();
    ASSERT_TRUE(list.isVisible());
    EXPECT_FALSE(bar.emptyHint()->isVisible());
    EXPECT_EQ(list.shownRows().size(), 30);
    list.expandButton()->click();
    list.selectButton()->click();
    // Index 30 is the 31st row, which exists only because the list was expanded just before. A
    // plain toggle needs no range, so the order of the shown rows can be left empty.
    list.toggleDetachedSelection(list.shownRows()[30]->ref(), {}, false);
    QTest::qWait(20);
    testing::keepScreenshot(window.grab().toImage(), "compact-detached-chip");

    bar.tapChip(PseudoWorkspaceKind::inProgress);
    EXPECT_FALSE(list.isVisible());
    bar.tapChip(PseudoWorkspaceKind::detachedConversations);
    // Select mode, expansion and the single tick must all survive the visit to the other chip. The
    // 31 rows confirm that the expansion is really applied and not just remembered.
    EXPECT_TRUE(list.detachedSelectMode());
    EXPECT_TRUE(list.detachedShowAll());
    EXPECT_EQ(list.selectedDetachedIds().size(), 1);
    EXPECT_EQ(list.shownRows().size(), 31);
}

// One conversation's change makes, drops or redraws its own row: every other shown conversation
// keeps its widget, and the rows stay in the roster's order up to the limit.
TEST_F(CompactDetachedListGuiTest, OneConversationsChangeKeepsTheOtherRows) {
    // made is the number of shown conversations that had no row before the change and so need a
    // new widget.
    struct Case {
        const char* name;
        std::function<void(QList<DetachedConversationRef>&)> change;
        int made;
    };
    // From 31 conversations, 30 are in view. Prepending conv-32 pushes conv-30 out and makes one
    // row; removing conv-2 or moving conv-1 to the end lets conv-31 in, again one. Moving index 4
    // to 0 stays within the first 30 and makes none, but moving index 30 to 0 brings conv-31 into
    // view.
    const QList<Case> cases{
        {"appears at the top",
         [this](auto& refs) { refs.prepend(detachedConversations(server, 32)[31]); }, 1},
        {"retitled", [](auto& refs) { refs[2].entry.title = "Fix the build"; }, 0},
        {"goes", [](auto& refs) { refs.removeAt(1); }, 1},
        {"moves up in sight", [](auto& refs) { refs.move(4, 0); }, 0},
        {"moves up from below the limit", [](auto& refs) { refs.move(30, 0); }, 1},
        {"moves below the limit", [](auto& refs) { refs.move(0, 30); }, 1},
    };
    for (const Case& c : cases) {
        roster(31, 31);
        // Widgets are kept by conversation id, not by position, so a row that only moved is still
        // compared with its own old widget. The pointers are compared and never followed, since
        // some of the rows may be gone by then.
        QHash<QString, CompactDetachedRow*> before;
        for (CompactDetachedRow* const row : list->shownRows())
            before.insert(row->ref().id(), row);
        QList<DetachedConversationRef> refs = all();
        c.change(refs);
        // Unlike roster(), this does not call refresh(): the list has to follow the service's
        // change by itself, before the next line reads its rows.
        testing::listDetachedRoster(fixture.detachedConversationsService(), refs);
        ASSERT_EQ(shown(), all().first(30)) << c.name;
        // Laid out in that order too, once the new rows are shown.
        QCoreApplication::processEvents();
        list->layout()->activate();
        for (qsizetype row = 1; row < list->shownRows().size(); ++row)
            EXPECT_LT(list->shownRows()[row - 1]->y(), list->shownRows()[row]->y()) << c.name;
        int made = 0;
        for (CompactDetachedRow* const row : list->shownRows()) {
            const QString id = row->ref().id();
            made += !before.contains(id);
            if (before.contains(id)) {
                EXPECT_EQ(row, before.value(id)) << c.name << " " << id.toStdString();
            }
            // Checked on kept rows too, so a reused widget must have taken over the new title.
            // This is what the retitled case is about.
            EXPECT_EQ(row->titleLabel()->fullText(), row->ref().entry.title) << c.name;
        }
        EXPECT_EQ(made, c.made) << c.name;
    }
}

} // namespace
} // namespace pelicarte
