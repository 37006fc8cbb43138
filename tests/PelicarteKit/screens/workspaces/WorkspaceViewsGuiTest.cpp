#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/StaleSnapshots.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/pane/StartupErrorBanner.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/waiting/NothingHereView.h"
#include "PelicarteKit/screens/waiting/ViewHeader.h"
#include "PelicarteKit/screens/waiting/ViewTestLook.h"
#include "PelicarteKit/screens/workspaces/NewWorkspaceSheet.h"
#include "PelicarteKit/screens/workspaces/TerminalRowCard.h"
#include "PelicarteKit/screens/workspaces/TerminalRowList.h"
#include "PelicarteKit/screens/workspaces/WorkspaceCanvasView.h"
#include "PelicarteKit/screens/workspaces/WorkspaceOverviewCard.h"
#include "PelicarteKit/screens/workspaces/WorkspacesOverviewView.h"
#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindows.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "../../model/PublicationRecorder.h"
#include "support/AccessibilityAudit.h"
#include "support/PaintCount.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Case = WorkspaceCanvasView::LayoutChoice::Case;

class WorkspaceViewsGuiTest : public ::testing::Test {
protected:
    // The live pane tries its server: the owner is asked nothing, and says no.
    static AppModel& madeWithoutOwnerPrompts(testing::AppModelFixture& fixture) {
        fixture.ownerAuthorization = [](QString) -> QCoro::Task<bool> { co_return false; };
        return fixture.make();
    }

    WorkspaceViewsGuiTest() : model(madeWithoutOwnerPrompts(fixture)) {
        box = testing::namedServer(QStringLiteral("Box"));
        other = testing::namedServer(QStringLiteral("Other"));
        testing::saveServers(model.savedServersService(), {box, other});
    }

    WorkspaceItem item(const QString& name, const QUuid& serverId = {},
                       std::optional<QString> socket = std::nullopt) {
        WorkspaceItem made;
        made.id = QUuid::createUuid();
        made.serverId = serverId.isNull() ? box.id : serverId;
        made.tmuxSessionName = name;
        made.socketName = std::move(socket);
        made.cachedTitle = name + QStringLiteral(" title");
        return made;
    }
    QUuid addWorkspace(const QString& name, const QList<WorkspaceItem>& items = {}) {
        const QUuid id = model.workspaceListService().addWorkspace(name);
        setItems(id, items);
        return id;
    }
    void setItems(const QUuid& id, const QList<WorkspaceItem>& items) {
        QList<Workspace> list = model.workspaceList().workspaces().get();
        for (Workspace& workspace : list)
            if (workspace.id == id)
                workspace.items = items;
        model.workspaceListService().replaceWorkspaces(list);
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The view alone in a window of its own, shown.
    template <typename View> View& host(View* view, QSize size = {720, 560}) {
        window = std::make_unique<QWidget>();
        auto* const layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view->setParent(window.get());
        layout->addWidget(view);
        window->setWindowTitle(QStringLiteral("Pelicarte"));
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return *view;
    }
    WorkspaceCanvasView& canvas(const QUuid& id) {
        auto* const view = new WorkspaceCanvasView(
            id, DetailRouteView::canvasSources(model, focus, contributions), bus);
        QObject::connect(view, &WorkspaceCanvasView::closeRequested, [this] { ++canvasCloses; });
        return host(view);
    }
    WorkspacesOverviewView& overview() {
        return host(new WorkspacesOverviewView({model.workspaceList(), model.workspaceListAsking(),
                                                model.sessionGroups(), model.sessionLabels(),
                                                SessionGroupInputs::of(model)},
                                               bus));
    }
    TmuxSession listed(const QString& name, std::optional<QString> socket,
                       std::optional<QDateTime> activity) {
        TmuxSession session;
        session.name = name;
        session.socketName = std::move(socket);
        session.lastActivityAt = std::move(activity);
        return session;
    }

    testing::AppModelFixture fixture;
    AppModel& model;
    // Nothing of other features in the canvas's pane.
    const PaneContributions contributions;
    WindowEventBus bus;
    WindowFocus focus;
    Server box;
    Server other;
    std::unique_ptr<QWidget> window;
    int canvasCloses = 0;
};

// ---- Canvas ----

TEST_F(WorkspaceViewsGuiTest, CanvasChoosesItsLayoutOnEveryPublication) {
    const QUuid id = addWorkspace(QStringLiteral("Project"));
    WorkspaceCanvasView& view = canvas(id);
    EXPECT_EQ(view.currentLayout().kind, Case::empty);
    EXPECT_EQ(view.windowTitle(), "Project");

    const WorkspaceItem first = item(QStringLiteral("alpha"));
    setItems(id, {first});
    EXPECT_EQ(view.currentLayout().kind, Case::singleTerminal);
    ASSERT_NE(view.pane(), nullptr);
    EXPECT_EQ(view.pane()->session().sessionName, "alpha");
    EXPECT_EQ(view.pane()->session().title, std::optional<QString>("alpha title"));

    const WorkspaceItem second = item(QStringLiteral("beta"));
    setItems(id, {first, second});
    EXPECT_EQ(view.currentLayout().kind, Case::multipleTerminals);
    EXPECT_EQ(view.pane(), nullptr);
    EXPECT_EQ(view.header().title(), "Project");
    EXPECT_EQ(view.header().subtitle(), "2 terminals");
    ASSERT_EQ(view.rows().cards().size(), 2);
    EXPECT_EQ(view.rows().cards()[0]->item(), first);

    setItems(id, {second});
    EXPECT_EQ(view.currentLayout().kind, Case::singleTerminal);
    EXPECT_EQ(view.pane()->session().sessionName, "beta");

    // Deleted elsewhere: the note under "Workspace", without leaving.
    model.workspaceListService().deleteWorkspace(id);
    settle();
    EXPECT_EQ(view.currentLayout().kind, Case::missing);
    EXPECT_EQ(view.windowTitle(), "Workspace");
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("workspaceNotFound"))->isVisible());
}

TEST_F(WorkspaceViewsGuiTest, OneItemReplacedRetargetsTheSamePane) {
    const QUuid id = addWorkspace(QStringLiteral("Solo"), {item(QStringLiteral("one"))});
    WorkspaceCanvasView& view = canvas(id);
    TerminalPaneView* const pane = view.pane();
    ASSERT_NE(pane, nullptr);
    setItems(id, {item(QStringLiteral("two"), other.id, QStringLiteral("work"))});
    EXPECT_EQ(view.pane(), pane);
    EXPECT_EQ(pane->session().serverId, other.id);
    EXPECT_EQ(pane->session().sessionName, "two");
    EXPECT_EQ(pane->session().socketName, std::optional<QString>("work"));
}

// The owner refuses the login, and Back on the start-up error leaves the canvas.
TEST_F(WorkspaceViewsGuiTest, BackOnTheLonePanesStartupErrorClosesTheCanvas) {
    WorkspaceCanvasView& view = canvas(addWorkspace(QStringLiteral("Solo"), {item("one")}));
    ASSERT_NE(view.pane(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.pane()->startupErrorBanner().isVisible(); }, 10000));
    auto* const back = view.findChild<QPushButton*>(QStringLiteral("startupErrorBack"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(canvasCloses, 1);
}

TEST_F(WorkspaceViewsGuiTest, AThousandItemsCountWithoutSeparatorsAndMakeOnlyTheBandsCards) {
    QList<WorkspaceItem> items;
    for (int i = 0; i < 1000; ++i)
        items.append(item(QStringLiteral("s%1").arg(i)));
    WorkspaceCanvasView& view = canvas(addWorkspace(QStringLiteral("Big"), items));
    EXPECT_EQ(view.header().subtitle(), "1000 terminals");
    const qsizetype made = view.rows().cards().size();
    EXPECT_GT(made, 3);
    EXPECT_LT(made, 60);
    EXPECT_EQ(view.rows().cards().first()->item(), items.first());

    QScrollBar* const bar = view.listScroll().verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(view.rows().cards().last()->item(), items.last());
    EXPECT_LT(view.rows().cards().size(), 60);
}

// Each card stays with its item as the rows come, go and move: it is placed in its new row, opens
// its own item and shows the item's new title.
TEST_F(WorkspaceViewsGuiTest, ACardStaysWithItsItemAsRowsComeGoAndMove) {
    QList<WorkspaceItem> items;
    for (const char* name : {"a", "b", "c", "d"})
        items << item(QString::fromLatin1(name));
    const QUuid id = addWorkspace(QStringLiteral("Moving"), items);
    WorkspaceCanvasView& view = canvas(id);
    const QList<TerminalRowCard*> before = view.rows().cards();
    ASSERT_EQ(before.size(), 4);
    const QPointer<TerminalRowCard> gone = before[1];
    WorkspaceItem retitled = items[0];
    retitled.cachedTitle = QStringLiteral("Renamed");
    const WorkspaceItem added = item(QStringLiteral("e"));
    setItems(id, {items[3], retitled, items[2], added});

    const QList<TerminalRowCard*> after = view.rows().cards();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after.mid(0, 3), (QList<TerminalRowCard*>{before[3], before[0], before[2]}));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(after[3]->item(), added);
    EXPECT_EQ(after[1]->accessibleName(), "Renamed");
    for (int row = 1; row < after.size(); ++row)
        EXPECT_LT(after[row - 1]->y(), after[row]->y());
    QStringList opened;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { opened << target.sessionName; });
    for (TerminalRowCard* const card : after)
        QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(opened.join(",").toStdString(), "d,a,c,e");
}

// A card read again takes back its label as its accessible name: the cards are marked with
// another first. A sample reads again the cards of its session only, under any spelling of the
// card's socket, keeping every card; another change reads every card.
TEST_F(WorkspaceViewsGuiTest, ASampleReadsAgainOnlyItsSessionsRowCard) {
    const QList<WorkspaceItem> items{item(QStringLiteral("a")), item(QStringLiteral("b")),
                                     item(QStringLiteral("c"), box.id, QStringLiteral("work"))};
    WorkspaceCanvasView& view = canvas(addWorkspace(QStringLiteral("Three"), items));
    const QList<TerminalRowCard*> cards = view.rows().cards();
    ASSERT_EQ(cards.size(), 3);
    const auto readAgain = [&](const std::function<void()>& change) {
        for (TerminalRowCard* const card : cards)
            card->setAccessibleName(QStringLiteral("unread"));
        change();
        settle();
        EXPECT_EQ(view.rows().cards(), cards);
        QStringList read;
        for (const TerminalRowCard* const card : cards)
            if (card->accessibleName() != "unread")
                read << card->item().tmuxSessionName;
        return read.join(",").toStdString();
    };
    struct Sample {
        SessionStateKey key;
        const char* read;
    };
    const QList<Sample> samples{
        {{box.id, "b", std::nullopt}, "b"},          {{box.id, "c", QStringLiteral("work")}, "c"},
        {{box.id, "c", std::nullopt}, "c"},          {{box.id, "c", QStringLiteral("other")}, ""},
        {{box.id, "a", QStringLiteral("work")}, ""}, {{other.id, "a", std::nullopt}, ""},
    };
    const auto toggle = [&](const SessionStateKey& key) {
        testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
            states.insert(key, states.value(key) == AwaitingState::agentBusy
                                   ? AwaitingState::agentReady
                                   : AwaitingState::agentBusy);
        });
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.key.identity().toStdString());
        EXPECT_EQ(readAgain([&] { toggle(sample.key); }), sample.read);
    }
    EXPECT_EQ(readAgain([&] {
                  pelicarte::testing::listSessions(
                      model.sessionDirectoryService(),
                      {{box.id, {listed("a", std::nullopt, std::nullopt)}}});
              }),
              "a,b,c");
}

// A sample reaches its row card in the turn the groups' change brings it, not a turn later.
TEST_F(WorkspaceViewsGuiTest, ASampleReachesItsRowCardInTheTurnOfTheGroupsChange) {
    WorkspaceCanvasView& view = canvas(addWorkspace(
        QStringLiteral("Two"), {item(QStringLiteral("a")), item(QStringLiteral("b"))}));
    const QList<TerminalRowCard*> cards = view.rows().cards();
    ASSERT_EQ(cards.size(), 2);
    for (TerminalRowCard* const card : cards)
        card->setAccessibleName(QStringLiteral("unread"));
    QList<QStringList> read;
    QObject::connect(&model.sessionGroupChanges(), &SessionGroupChanges::changed, &view, [&] {
        QStringList names;
        for (const TerminalRowCard* const card : cards)
            if (card->accessibleName() != "unread")
                names << card->item().tmuxSessionName;
        read.append(names);
    });

    testing::SampledValues(model.statusSamplingService()).changeStates([&](auto& states) {
        states.insert({box.id, "b", std::nullopt}, AwaitingState::agentReady);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !read.isEmpty(); }));
    EXPECT_EQ(read.first(), QStringList{"b"});
}

TEST_F(WorkspaceViewsGuiTest, StaleNoticeShowsOnlyInTheListLayout) {
    const QUuid id = addWorkspace(QStringLiteral("Mixed"), {item(QStringLiteral("a"))});
    WorkspaceCanvasView& view = canvas(id);
    // A stale server none of the items runs on.
    model.staleSnapshotsService().noteStaleSince(other.id, fixture.now.addSecs(-300));
    settle();
    const auto bannerShown = [&] {
        const auto* banner = view.findChild<StaleSnapshotBanner*>();
        return banner && banner->isVisible();
    };
    EXPECT_FALSE(bannerShown());
    setItems(id, {item(QStringLiteral("a")), item(QStringLiteral("b"))});
    EXPECT_TRUE(bannerShown());
    setItems(id, {});
    EXPECT_FALSE(bannerShown());
}

TEST_F(WorkspaceViewsGuiTest, OpeningPostsOnThisWindowOnlyAndNewWindowsGetTheKeyId) {
    const WorkspaceItem plain = item(QStringLiteral("plain"));
    const WorkspaceItem socketed = item(QStringLiteral("sock"), box.id, QStringLiteral("work"));
    WorkspaceCanvasView& view = canvas(addWorkspace(QStringLiteral("Two"), {plain, socketed}));
    WindowEventBus otherWindow;
    QList<SessionNavigationTarget> here;
    int elsewhere = 0;
    QObject::connect(&bus, &WindowEventBus::openSession,
                     [&](const SessionNavigationTarget& target) { here.append(target); });
    QObject::connect(&otherWindow, &WindowEventBus::openSession, [&] { ++elsewhere; });
    view.openTerminal(plain);
    ASSERT_EQ(here.size(), 1);
    EXPECT_EQ(here.first(),
              (SessionNavigationTarget{box.id, "plain", std::nullopt, "plain title"}));
    EXPECT_EQ(elsewhere, 0);

    const quint64 before = model.sessionWindows().sessionWindowExpandSignal().get().epoch(
        box.id.toString(QUuid::WithoutBraces).toUpper() + "||plain");
    view.openTerminalInNewWindow(plain);
    const auto request = model.sessionWindows().sessionWindowOpenRequest().get();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(model.sessionWindows().sessionWindowExpandSignal().get().epoch(
                  box.id.toString(QUuid::WithoutBraces).toUpper() + "||plain"),
              before + 1);
    view.openTerminalInNewWindow(socketed);
    EXPECT_GT(model.sessionWindows().sessionWindowExpandSignal().get().epoch(
                  box.id.toString(QUuid::WithoutBraces).toUpper() + "|work|sock"),
              0u);
    EXPECT_EQ(here.size(), 1);
}

// ---- Row card ----

TEST_F(WorkspaceViewsGuiTest, RowCardTimeFollowsTheListedSessionWithItsExactSocket) {
    const QDateTime then = QDateTime::currentDateTimeUtc().addSecs(-300);
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{box.id,
          {listed(QStringLiteral("bare"), std::nullopt, then),
           listed(QStringLiteral("sock"), QStringLiteral("work"), then)}}});
    struct Row {
        WorkspaceItem item;
        bool hasTime;
    };
    const QList<Row> rows{
        {item(QStringLiteral("bare")), true},
        {item(QStringLiteral("bare"), box.id, QStringLiteral("work")), false},
        {item(QStringLiteral("sock"), box.id, QStringLiteral("work")), true},
        {item(QStringLiteral("sock"), box.id, QStringLiteral("other")), false},
        {item(QStringLiteral("gone")), false},
    };
    for (const Row& row : rows) {
        TerminalRowCard card(row.item, model.sessionLabels());
        EXPECT_EQ(!card.lastActiveText().isEmpty(), row.hasTime)
            << row.item.tmuxSessionName.toStdString();
        if (row.hasTime) {
            EXPECT_EQ(card.lastActiveText(), "5 minutes ago");
            bool tipFound = false;
            for (const QLabel* label : card.findChildren<QLabel*>())
                tipFound |= label->toolTip().startsWith("<p>Last active ");
            EXPECT_TRUE(tipFound);
        } else {
            for (const QLabel* label : card.findChildren<QLabel*>())
                EXPECT_TRUE(label->toolTip().isEmpty());
        }
    }
}

TEST_F(WorkspaceViewsGuiTest, RowCardClicksAndKeysChooseWhereItOpens) {
    int opened = 0;
    int newWindows = 0;
    TerminalRowCard card(item(QStringLiteral("<b>x</b>")), model.sessionLabels());
    QObject::connect(&card, &TerminalRowCard::openRequested, [&] { ++opened; });
    QObject::connect(&card, &TerminalRowCard::openInNewWindowRequested, [&] { ++newWindows; });
    card.resize(500, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    struct Press {
        Qt::KeyboardModifiers modifiers;
        QPoint at;
        int opens;
        int windows;
    };
    const QPoint padding(4, 4);
    const QPoint middle = card.rect().center();
    const QList<Press> presses{{Qt::NoModifier, middle, 1, 0},
                               {Qt::NoModifier, padding, 1, 0},
                               {Qt::ShiftModifier | Qt::AltModifier, middle, 1, 0},
                               {Qt::ControlModifier, middle, 0, 1},
                               {Qt::ControlModifier | Qt::ShiftModifier, padding, 0, 1}};
    for (const Press& press : presses) {
        opened = newWindows = 0;
        QTest::mouseClick(&card, Qt::LeftButton, press.modifiers, press.at);
        EXPECT_EQ(opened, press.opens);
        EXPECT_EQ(newWindows, press.windows);
    }
    opened = newWindows = 0;
    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Return);
    QTest::keyClick(&card, Qt::Key_Space);
    QTest::keyClick(&card, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(newWindows, 1);

    std::unique_ptr<QMenu> menu(card.contextMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Open in new window");
    EXPECT_EQ(menu->actions()[1]->text(), "Open");
    opened = newWindows = 0;
    menu->actions()[0]->trigger();
    EXPECT_EQ(newWindows, 1);
    // Server text stays text.
    EXPECT_EQ(card.accessibleName(), "<b>x</b> title");
    for (const QLabel* label : card.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(WorkspaceViewsGuiTest, TheMenuKeyOpensTheRowCardsMenu) {
    TerminalRowCard card(item(QStringLiteral("m")), model.sessionLabels());
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Menu);
    QMenu* const menu = card.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

// ---- All workspaces ----

TEST_F(WorkspaceViewsGuiTest, CountLineAndSortOrder) {
    EXPECT_EQ(WorkspacesOverviewView::countLine(0), "0 workspaces.");
    EXPECT_EQ(WorkspacesOverviewView::countLine(1), "1 workspace.");
    EXPECT_EQ(WorkspacesOverviewView::countLine(2), "2 workspaces.");

    WorkspacesOverviewView& view = overview();
    EXPECT_EQ(view.header().subtitle(), "0 workspaces.");
    EXPECT_TRUE(view.emptyState().isVisible());
    const QUuid beta = addWorkspace(QStringLiteral("beta"), {item("b1")});
    const QUuid upper = addWorkspace(QStringLiteral("Alpha"));
    const QUuid lower = addWorkspace(QStringLiteral("alpha"));
    const QUuid zeta = addWorkspace(QStringLiteral("Zeta"));
    settle();
    EXPECT_EQ(view.header().subtitle(), "4 workspaces.");
    EXPECT_FALSE(view.emptyState().isVisible());
    QList<QUuid> order;
    for (const WorkspaceOverviewCard* card : view.cards())
        order.append(card->workspace().id);
    EXPECT_EQ(order, (QList<QUuid>{upper, lower, beta, zeta}));
    // Two cells of the 680-point column, then the next rows; every card has its height.
    const QList<WorkspaceOverviewCard*> cards = view.cards();
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_LT(cards[0]->x(), cards[1]->x());
    EXPECT_GT(cards[2]->y(), cards[0]->y());
    for (const WorkspaceOverviewCard* card : cards)
        EXPECT_GT(card->height(), 30);
}

TEST_F(WorkspaceViewsGuiTest, TheAddSheetCreatesOneTrimmedWorkspaceAndStaysPut) {
    WorkspacesOverviewView& view = overview();
    QList<QVariantMap> navigations;
    QObject::connect(&bus, &WindowEventBus::openSidebar,
                     [&](const QVariantMap& info) { navigations.append(info); });
    QTest::mouseClick(&view.newWorkspaceButton(), Qt::LeftButton);
    NewWorkspaceSheet& sheet = view.addSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_TRUE(view.addingWorkspace());
    EXPECT_GE(sheet.width(), 320);
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);

    // Blank: "Create" is off and Return creates nothing.
    QTest::keyClicks(&sheet.field(), QStringLiteral(" \t "));
    EXPECT_FALSE(sheet.createButton().isEnabled());
    QTest::keyClick(&sheet.field(), Qt::Key_Return);
    EXPECT_TRUE(model.workspaceList().workspaces().get().isEmpty());
    EXPECT_TRUE(view.addingWorkspace());

    // One Return in the field: exactly one workspace, trimmed, active; nothing navigates.
    sheet.field().setText(QStringLiteral("  Project  \n"));
    QTest::keyClick(&sheet.field(), Qt::Key_Return);
    settle();
    const QList<Workspace> made = model.workspaceList().workspaces().get();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().name, "Project");
    EXPECT_EQ(model.workspaceList().activeWorkspaceId().get(), std::optional(made.first().id));
    EXPECT_FALSE(view.addingWorkspace());
    EXPECT_TRUE(navigations.isEmpty());

    // A duplicate name is allowed; Cancel (Escape) creates nothing and the next opening is empty.
    view.beginAddingWorkspace();
    QTest::keyClicks(&sheet.field(), QStringLiteral("Project"));
    QTest::mouseClick(&sheet.createButton(), Qt::LeftButton);
    EXPECT_EQ(model.workspaceList().workspaces().get().size(), 2);
    view.beginAddingWorkspace();
    QTest::keyClicks(&sheet.field(), QStringLiteral("Draft"));
    QTest::keyClick(&sheet.field(), Qt::Key_Escape);
    EXPECT_FALSE(view.addingWorkspace());
    EXPECT_EQ(model.workspaceList().workspaces().get().size(), 2);
    view.beginAddingWorkspace();
    EXPECT_EQ(sheet.draft(), "");
    QTest::mouseClick(&sheet.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(model.workspaceList().workspaces().get().size(), 2);
    settle();
    EXPECT_EQ(view.cards().size(), 2);
}

TEST_F(WorkspaceViewsGuiTest, ACardOpensItsCanvasByClickAndReturn) {
    const QUuid id = addWorkspace(QStringLiteral("Open me"));
    WorkspacesOverviewView& view = overview();
    QList<SidebarSelection> opened;
    QObject::connect(&bus, &WindowEventBus::openSidebar, [&](const QVariantMap& info) {
        opened.append(*WindowRequestInfo::selection(info));
    });
    ASSERT_EQ(view.cards().size(), 1);
    WorkspaceOverviewCard* const card = view.cards().first();
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 8, card->height() - 8));
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_EQ(opened, (QList<SidebarSelection>{SidebarSelection::workspace(id),
                                               SidebarSelection::workspace(id)}));
}

TEST_F(WorkspaceViewsGuiTest, OverviewCardListsVisibleItemsOnly) {
    struct Shape {
        QList<WorkspaceItem> items;
        QString badge;
        int rows;
        QString more;
    };
    QList<WorkspaceItem> five;
    for (int i = 0; i < 5; ++i)
        five.append(item(QStringLiteral("t%1").arg(i)));
    const QList<Shape> shapes{
        {{}, "empty", 0, ""},
        {{item("h1", other.id), item("h2", other.id)}, "empty", 0, ""},
        {five.mid(0, 4), "4", 4, ""},
        {five, "5", 4, "+1 more"},
        {five + QList<WorkspaceItem>{item("h", other.id)}, "5", 4, "+1 more"},
    };
    testing::hideServers(model.savedServersService(), {other.id});
    for (const Shape& shape : shapes) {
        Workspace workspace;
        workspace.id = QUuid::createUuid();
        workspace.name = QStringLiteral("W");
        workspace.items = shape.items;
        const WorkspaceOverviewCard card(workspace, model.sessionGroups(), model.sessionLabels());
        EXPECT_EQ(card.badgeText(), shape.badge);
        EXPECT_EQ(card.rowTexts().size(), shape.rows);
        EXPECT_EQ(card.moreText(), shape.more);
        EXPECT_EQ(card.hintText().isEmpty(), shape.rows > 0);
    }
}

// A sample shows on no card, and a new title on the cards of its own session only.
TEST_F(WorkspaceViewsGuiTest, ASessionsChangeRedrawsOnlyTheCardsThatShowIt) {
    const auto titled = [this](const QString& oneTitle) {
        TmuxSession one = listed(QStringLiteral("one"), std::nullopt, std::nullopt);
        one.title = oneTitle;
        TmuxSession two = listed(QStringLiteral("two"), std::nullopt, std::nullopt);
        two.title = QStringLiteral("Docs");
        pelicarte::testing::listSessions(model.sessionDirectoryService(), {{box.id, {one, two}}});
        settle();
    };
    const auto sampled = [this](const QString& footer) {
        PaneTail one;
        one.sessionName = QStringLiteral("one");
        one.tail = testing::agentScreen(QStringLiteral("claude-busy")) + footer;
        one.currentCommand = QStringLiteral("claude");
        PaneTail two = one;
        two.sessionName = QStringLiteral("two");
        two.tail = testing::agentScreen(QStringLiteral("claude-busy"));
        model.statusSamplingService().applyPaneTails({one, two}, box.id);
        settle();
    };
    titled(QStringLiteral("Build"));
    sampled({});
    WorkspaceItem one = item(QStringLiteral("one"));
    WorkspaceItem two = item(QStringLiteral("two"));
    one.cachedTitle.reset();
    two.cachedTitle.reset();
    addWorkspace(QStringLiteral("A"), {one});
    const QUuid both = addWorkspace(QStringLiteral("B"), {one, two});
    addWorkspace(QStringLiteral("C"), {two});
    // The paints of each widget after a sample of one session, then after its new title.
    const auto changeAndCount = [&](const QList<QWidget*>& watched) {
        QList<std::shared_ptr<testing::PaintCount>> counts;
        QList<testing::PaintCount*> all;
        for (QWidget* const widget : watched) {
            counts.append(std::make_shared<testing::PaintCount>());
            widget->installEventFilter(counts.last().get());
            all.append(counts.last().get());
        }
        EXPECT_TRUE(testing::paintsFallQuiet(all));
        const auto take = [&] {
            QList<int> paints;
            for (const auto& count : counts)
                paints.append(std::exchange(count->paints, 0));
            return paints;
        };
        sampled(QStringLiteral("\nRunning 3 tasks"));
        QTest::qWait(50);
        const QList<int> afterSample = take();
        titled(QStringLiteral("Build 2"));
        QTest::qWait(50);
        return std::pair{afterSample, take()};
    };

    WorkspacesOverviewView& view = overview();
    ASSERT_EQ(view.cards().size(), 3);
    QList<QWidget*> cards;
    for (WorkspaceOverviewCard* const card : view.cards())
        cards.append(card);
    const auto [overviewAfterSample, overviewAfterTitle] = changeAndCount(cards);
    EXPECT_EQ(overviewAfterSample, (QList<int>{0, 0, 0})) << "a sample redrew overview cards";
    EXPECT_EQ(overviewAfterTitle.last(), 0) << "the card without the renamed session was redrawn";
    EXPECT_EQ(view.cards().first()->rowTexts(), QStringList{"Build 2"});

    titled(QStringLiteral("Build"));
    WorkspaceCanvasView& canvasOfBoth = canvas(both);
    ASSERT_EQ(canvasOfBoth.rows().cards().size(), 2);
    const auto [rowsAfterSample, rowsAfterTitle] =
        changeAndCount({canvasOfBoth.rows().cards()[0], canvasOfBoth.rows().cards()[1]});
    EXPECT_EQ(rowsAfterSample, (QList<int>{0, 0})) << "a sample redrew row cards";
    EXPECT_GT(rowsAfterTitle[0], 0) << "the renamed session's row card was not redrawn";
    EXPECT_EQ(rowsAfterTitle[1], 0) << "the other session's row card was redrawn";
}

TEST_F(WorkspaceViewsGuiTest, HidingAServerUpdatesEveryCardAtOnce) {
    addWorkspace(QStringLiteral("A"), {item("a1"), item("a2", other.id)});
    addWorkspace(QStringLiteral("B"), {item("b1", other.id)});
    WorkspacesOverviewView& view = overview();
    const auto badges = [&] {
        QStringList texts;
        for (const WorkspaceOverviewCard* card : view.cards())
            texts << card->badgeText();
        return texts;
    };
    EXPECT_EQ(badges(), (QStringList{"2", "1"}));
    testing::hideServers(model.savedServersService(), {other.id});
    settle();
    EXPECT_EQ(badges(), (QStringList{"1", "empty"}));
    EXPECT_EQ(view.cards().first()->rowTexts(), QStringList{"a1 title"});
    testing::hideServers(model.savedServersService(), {});
    settle();
    EXPECT_EQ(view.cards().first()->rowTexts(), (QStringList{"a1 title", "a2 title"}));
}

// ---- Keyboard, accessibility, screenshots ----

TEST_F(WorkspaceViewsGuiTest, TabWalksTheCardsInGridOrderAndTheAuditPasses) {
    for (const QString& name : {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")})
        addWorkspace(name, {item(name + "1")});
    WorkspacesOverviewView& view = overview();
    const testing::AccessibilityAudit audit = testing::auditAccessibility(*window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    QStringList walked;
    for (QWidget* control : audit.tabOrder)
        if (auto* card = qobject_cast<WorkspaceOverviewCard*>(control))
            walked << card->accessibleName();
    EXPECT_EQ(walked, (QStringList{"a", "b", "c"}));
    (void)view;

    const QUuid listId = addWorkspace(QStringLiteral("List"), {item("x"), item("y"), item("z")});
    canvas(listId);
    const testing::AccessibilityAudit canvasAudit = testing::auditAccessibility(*window);
    EXPECT_TRUE(canvasAudit.passed()) << canvasAudit.report();
    QStringList rows;
    for (QWidget* control : canvasAudit.tabOrder)
        if (qobject_cast<TerminalRowCard*>(control))
            rows << control->accessibleName();
    EXPECT_EQ(rows, (QStringList{"x title", "y title", "z title"}));
}

TEST_F(WorkspaceViewsGuiTest, TheSheetWorksByKeyboardAndPassesTheAudit) {
    WorkspacesOverviewView& view = overview();
    view.newWorkspaceButton().setFocus();
    QTest::keyClick(&view.newWorkspaceButton(), Qt::Key_Space);
    NewWorkspaceSheet& sheet = view.addSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The field holds the sheet's focus; whether the window is active as well is the display's
    // business, not the sheet's.
    EXPECT_EQ(sheet.focusWidget(), &sheet.field());
    QTest::keyClicks(&sheet.field(), QStringLiteral("Keys"));
    const testing::AccessibilityAudit audit = testing::auditAccessibility(sheet);
    EXPECT_TRUE(audit.passed()) << audit.report();
    sheet.field().setFocus();
    QTest::keyClick(&sheet.field(), Qt::Key_Return);
    EXPECT_EQ(model.workspaceList().workspaces().get().size(), 1);
}

TEST_F(WorkspaceViewsGuiTest, Screenshots) {
    QList<WorkspaceItem> items;
    for (const QString& name : {QStringLiteral("api-server"), QStringLiteral("frontend"),
                                QStringLiteral("a-very-long-session-name-that-needs-eliding-in-"
                                               "the-middle-of-the-card-to-fit")})
        items.append(item(name));
    const QDateTime then = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    pelicarte::testing::listSessions(
        model.sessionDirectoryService(),
        {{box.id, {listed(QStringLiteral("api-server"), std::nullopt, then)}}});
    const QUuid listId = addWorkspace(QStringLiteral("Backend"), items);
    const QUuid emptyId = addWorkspace(QStringLiteral("Empty"));
    QList<WorkspaceItem> many;
    for (int i = 0; i < 7; ++i)
        many.append(item(QStringLiteral("job-%1").arg(i)));
    addWorkspace(QStringLiteral("Research"), many);
    testing::shootLightAndDark(QStringLiteral("workspace-canvas-list"),
                               [&] { return &canvas(listId); });
    testing::shootLightAndDark(QStringLiteral("workspace-canvas-empty"),
                               [&] { return &canvas(emptyId); });
    testing::shootLightAndDark(QStringLiteral("workspaces-overview"), [&] { return &overview(); });
    testing::shootLightAndDark(QStringLiteral("workspaces-add-sheet"), [&]() -> QWidget* {
        WorkspacesOverviewView& view = overview();
        view.beginAddingWorkspace();
        QTest::keyClicks(&view.addSheet().field(), QStringLiteral("New project"));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view.addSheet()));
        return &view.addSheet();
    });
}

} // namespace
} // namespace pelicarte
