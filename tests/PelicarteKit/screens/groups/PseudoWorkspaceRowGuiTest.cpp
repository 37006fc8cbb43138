/*
 * Shows a sidebar group row on screen and checks how many entry rows it builds, what its show-more
 * button says, what its clicks do and when it lays itself out again. The fixture is at once the
 * test and the GroupExpansion handed to the row, so a test can set the open flag before building a
 * row and read it back after a click. Rows built in one test share that flag, the bus, the focus
 * and the selection model, so what a click on one row changes is what the next row starts with.
 */
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"

#include "EntryRowEnvironment.h"

#include "support/LayoutRequestsAbove.h"
#include "support/model/AppModelFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The test keeps the group's open flag itself.
class PseudoWorkspaceRowGuiTest : public ::testing::Test, public GroupExpansion {
protected:
    // The members below are constructed before this body runs, so the fixture is made before a
    // test asks it for a row environment.
    PseudoWorkspaceRowGuiTest() { fixture.make(); }

    // The row is shown here because a child of a hidden widget reports itself as not visible,
    // which would make moreText and the visibility checks fail. It refers to the fixture's
    // members, so the caller's pointer has to go before the fixture does, as a local in the test
    // body does.
    std::unique_ptr<PseudoWorkspaceRow> section(std::optional<SidebarSelection> overview) {
        PseudoWorkspaceRow::Group group;
        group.title = "In progress";
        group.systemImage = "circle.dotted";
        group.accent = Qt::yellow;
        group.emptyHint = "Nothing is actively working right now.";
        group.overviewSelection = overview;
        auto made = std::make_unique<PseudoWorkspaceRow>(
            testing::entryRowEnvironment(fixture, bus, focus, selection), *this, group);
        made->resize(280, 400);
        made->show();
        return made;
    }
    // Names run from s0 upwards on the fixture's one server: sessions(3) gives s0, s1 and s2. Two
    // calls name the same sessions, which is what lets a test pass a changed list and expect the
    // old rows to be found again.
    QList<SessionRef> sessions(int count) const {
        QList<SessionRef> refs;
        for (int i = 0; i < count; ++i)
            refs.append({server, QString("s%1").arg(i), std::nullopt, std::nullopt, std::nullopt});
        return refs;
    }
    // The show-more button's text while it shows, else nothing.
    static QString moreText(const PseudoWorkspaceRow& row) {
        return row.moreButton()->isVisible() ? row.moreButton()->text() : QString();
    }
    static QStringList shownNames(const PseudoWorkspaceRow& row) {
        QStringList names;
        for (const PseudoWorkspaceEntryRow* entry : row.rows())
            names << entry->ref().sessionName;
        return names;
    }

    testing::AppModelFixture fixture;
    QUuid server = QUuid::createUuid();
    WindowEventBus bus;
    WindowFocus focus;
    SessionSelectionModel selection;
    // The kind is ignored: one flag answers for whichever group asks.
    bool groupExpanded(PseudoWorkspaceKind) const override { return open; }
    void setGroupExpanded(PseudoWorkspaceKind, bool value) override { open = value; }

    bool open = true;
};

TEST_F(PseudoWorkspaceRowGuiTest, AGroupCutToAFewRowsShowsMoreAndLess) {
    struct Case {
        int entries;
        std::optional<qsizetype> visible;
        int rows;
        QString button;
    };
    // The button counts what the limit leaves out: 5 entries cut to 3 leave 2. A limit of 0 builds
    // no row but still offers all 4, and a limit equal to the count, above it or absent leaves
    // nothing to offer, so the button is hidden.
    const QList<Case> cases{{5, 3, 3, "Show 2 more"},
                            {4, 0, 0, "Show 4 more"},
                            {5, 5, 5, QString()},
                            {5, 7, 5, QString()},
                            {5, std::nullopt, 5, QString()}};
    for (const Case& cut : cases) {
        // A new row for each case, so that no earlier limit or click has a say in the next one.
        const auto row = section(std::nullopt);
        row->setEntries(sessions(cut.entries), cut.visible);
        EXPECT_EQ(row->rows().size(), cut.rows) << cut.entries;
        EXPECT_EQ(moreText(*row), cut.button);
        // The label gives the size of the whole group, not the number of rows built.
        EXPECT_EQ(row->countLabel()->text(), QString::number(cut.entries));
    }

    const auto row = section(std::nullopt);
    row->setEntries(sessions(5), 3);
    QTest::mouseClick(row->moreButton(), Qt::LeftButton);
    EXPECT_EQ(row->rows().size(), 5);
    EXPECT_EQ(moreText(*row), "Show less");
    QTest::mouseClick(row->moreButton(), Qt::LeftButton);
    EXPECT_EQ(shownNames(*row), (QStringList{"s0", "s1", "s2"}));
    EXPECT_EQ(moreText(*row), "Show 2 more");

    // Showing all survives the group shrinking and growing again.
    QTest::mouseClick(row->moreButton(), Qt::LeftButton);
    // Two entries fit into the limit of 3, so the button goes although the group was expanded.
    // With 5 entries again, a forgotten expansion would give 3 rows and "Show 2 more".
    row->setEntries(sessions(2), 3);
    EXPECT_EQ(moreText(*row), QString());
    row->setEntries(sessions(5), 3);
    EXPECT_EQ(row->rows().size(), 5);
    EXPECT_EQ(moreText(*row), "Show less");
}

TEST_F(PseudoWorkspaceRowGuiTest, RowsAreKeptBySessionAndRangesStayInTheShownRows) {
    const auto row = section(std::nullopt);
    row->setEntries(sessions(4), 3);
    const PseudoWorkspaceEntryRow* const second = row->rows().at(1);
    QList<SessionRef> changed = sessions(4);
    changed[1].state = AwaitingState::agentBusy;
    // s1, now busy, moves to the front. The widget remembered from place 1 has to be found at
    // place 0 with the new state, so rows are matched by session and not by position.
    std::swap(changed[0], changed[1]);
    row->setEntries(changed, 3);
    EXPECT_EQ(row->rows().first(), second);
    EXPECT_EQ(second->ref().state, AwaitingState::agentBusy);

    selection.enterSelectMode();
    row->refresh();
    row->rows().first()->singleClick(Qt::NoModifier);
    // The shown rows are s1, s0 and s2, so the range ticks three sessions. s3 lies behind the
    // limit and must stay unticked.
    row->rows().last()->singleClick(Qt::ShiftModifier);
    EXPECT_EQ(selection.selected().get().size(), 3);
    EXPECT_FALSE(selection.isSelected(sessions(4).last().id()));
}

TEST_F(PseudoWorkspaceRowGuiTest, AnEmptyGroupShowsItsHintAndTheOverviewOpensTheGroup) {
    // Set before the row is built, so that the row starts closed.
    open = false;
    const auto row = section(SidebarSelection::groupOverview(PseudoWorkspaceKind::inProgress));
    EXPECT_FALSE(row->countLabel()->isVisible());
    EXPECT_EQ(row->overviewButton()->accessibleName(), "Open In progress overview");
    EXPECT_EQ(row->overviewButton()->toolTip(), "Open the In progress overview");
    // The spy has to listen before the click, since it records just the signals sent after its
    // creation.
    QSignalSpy routes(&bus, &WindowEventBus::openSidebar);
    QTest::mouseClick(row->overviewButton(), Qt::LeftButton);
    EXPECT_TRUE(open);
    // An assertion, because the next check reads the first recorded signal.
    ASSERT_EQ(routes.size(), 1);
    EXPECT_EQ(WindowRequestInfo::selection(routes.at(0).at(0).toMap()),
              SidebarSelection::groupOverview(PseudoWorkspaceKind::inProgress));
    EXPECT_TRUE(row->emptyHintLabel()->isVisible());
    EXPECT_TRUE(row->rows().isEmpty());
    EXPECT_FALSE(row->moreButton()->isVisible());

    // A closed group keeps its count and builds no rows.
    const auto plain = section(std::nullopt);
    EXPECT_EQ(plain->overviewButton(), nullptr);
    // The overview click above opened the group through the shared flag, so this row starts open
    // and the header click closes it.
    plain->setEntries(sessions(12), 5);
    QTest::mouseClick(plain->header(), Qt::LeftButton);
    EXPECT_FALSE(open);
    EXPECT_EQ(plain->countLabel()->text(), "12");
    EXPECT_TRUE(plain->rows().isEmpty());
}

// A new state of one row redraws that row and lays out none of the group; a row that becomes the
// taller two-line kind lays the group out again.
TEST_F(PseudoWorkspaceRowGuiTest, ANewStateLaysOutNothingATallerRowDoes) {
    // The provider captures this variable by reference, so assigning to it later changes the
    // subtitle of s1. It is declared before the row and so outlives it.
    std::optional<QString> subtitle;
    PseudoWorkspaceRow::Group group;
    group.title = "In progress";
    group.subtitleProvider = [&subtitle](const SessionRef& ref) {
        return ref.sessionName == "s1" ? subtitle : std::nullopt;
    };
    PseudoWorkspaceRow row(testing::entryRowEnvironment(fixture, bus, focus, selection), *this,
                           group);
    row.resize(280, 400);
    QList<SessionRef> refs = sessions(3);
    row.setEntries(refs, std::nullopt);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    const auto settle = [] {
        // Delivers the pending layout requests at once instead of waiting for the event loop, with
        // more turns for requests that handling one may post.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    settle();
    // This reference is used after two more setEntries calls, which holds because rows are kept by
    // session.
    PseudoWorkspaceEntryRow& changing = *row.rows().at(1);
    const int low = changing.minimumHeight();
    // Counting starts after the first layout has settled, so the requests caused by showing the
    // row are left out.
    testing::LayoutRequestsAbove count(changing);

    refs[1].state = AwaitingState::agentAwaitingDecision;
    row.setEntries(refs, std::nullopt);
    settle();
    EXPECT_EQ(count.requests, 0);
    EXPECT_EQ(changing.statusDot()->inputs().state, AwaitingState::agentAwaitingDecision);

    subtitle = QString("on box");
    // The refs equal those of the call before; what differs is the provider's answer for s1, whose
    // key is passed along.
    row.setEntries(refs, std::nullopt, QSet<SessionStateKey>{{server, "s1", std::nullopt}});
    settle();
    EXPECT_GT(count.requests, 0);
    EXPECT_TRUE(changing.subtitleLabel()->isVisible());
    EXPECT_GT(changing.minimumHeight(), low);
    // A larger minimum alone is not enough: the group must also have given the row that height.
    EXPECT_GE(changing.height(), changing.minimumHeight());
}

} // namespace
} // namespace pelicarte
