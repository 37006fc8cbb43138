/*
 * Checks the to-do strip's summary text, the styling of its items, its scroll limit, folding from
 * the keyboard and the pulse of an item in progress. Lists are built from statuses alone, and
 * child widgets are then found by object name, so those names are part of what the tests rely on.
 * Tests that need a live animation or key handling show the strip through the suite's window
 * manager first, while the others inspect a strip that was never shown.
 */
#include "PelicarteKit/reading/views/ReadingTodoStrip.h"

#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Position and text both use the list's size before the append, so two statuses give items 0 and 1
// with the texts "item 0" and "item 1".
QList<ReadingTodo> todosOf(const QList<ReadingTodoStatus>& statuses) {
    QList<ReadingTodo> todos;
    for (const ReadingTodoStatus status : statuses)
        todos.append({todos.size(), QStringLiteral("item %1").arg(todos.size()), status});
    return todos;
}

template <typename Condition> bool eventually(Condition condition) {
    return testing::waitUntil(condition, 5000);
}

class ReadingTodoStripGuiTest : public ::testing::Test {
protected:
    // One window manager serves the whole suite: it is made before the first test and deleted
    // after the last.
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }
    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
};

using Status = ReadingTodoStatus;

// The six mixed statuses hold one in progress, three pending and two completed. The order of the
// groups is fixed whatever the order of the items, and a group with a count of zero is left out
// with its separator.
TEST_F(ReadingTodoStripGuiTest, TheSummaryCountsInProgressThenToDoThenDone) {
    EXPECT_EQ(ReadingTodoStrip::summary(todosOf({Status::completed, Status::pending,
                                                 Status::inProgress, Status::pending,
                                                 Status::completed, Status::pending})),
              QStringLiteral("1 in progress · 3 to do · 2 done"));
    EXPECT_EQ(ReadingTodoStrip::summary(todosOf({Status::completed, Status::completed})),
              QStringLiteral("2 done"));
    EXPECT_EQ(ReadingTodoStrip::summary(todosOf({Status::pending})), QStringLiteral("1 to do"));
}

TEST_F(ReadingTodoStripGuiTest, DoneItemsAreStruckAndInProgressOnesAreSemiboldAndPlain) {
    QList<ReadingTodo> todos = todosOf({Status::completed, Status::inProgress, Status::pending});
    // Markup as an item's text: the label must be plain text, or Qt's automatic format detection
    // could render the tag instead of showing it.
    todos[2].text = QStringLiteral("<img src=x>");
    ReadingTodoStrip strip(todos, true);
    const auto texts = strip.findChildren<QLabel*>(QStringLiteral("todoText"));
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0]->font().strikeOut());
    EXPECT_FALSE(texts[1]->font().strikeOut());
    EXPECT_EQ(texts[1]->font().weight(), QFont::DemiBold);
    EXPECT_EQ(texts[2]->font().weight(), QFont::Normal);
    EXPECT_EQ(texts[2]->textFormat(), Qt::PlainText);
    // One of the three items is in progress, so exactly one pulse dot is expected.
    EXPECT_EQ(strip.findChildren<QWidget*>(QStringLiteral("todoPulse")).size(), 1);
}

// Checks both sides of the limit: seven items are laid out without any scroll area, and the eighth
// brings one whose height is capped.
TEST_F(ReadingTodoStripGuiTest, EightItemsScrollWithinTheCapAndSevenDoNot) {
    const ReadingTodoStrip seven(todosOf(QList<Status>(7, Status::pending)), true);
    EXPECT_FALSE(seven.findChild<QScrollArea*>());
    const ReadingTodoStrip eight(todosOf(QList<Status>(8, Status::pending)), true);
    const auto* const scroll = eight.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_LE(scroll->maximumHeight(), ReadingTodoStrip::scrollHeight);
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ReadingTodoStripGuiTest, SpaceOnTheHeaderFoldsTheListAndTheFoldSurvivesNewItems) {
    // The second argument opens the strip, as the header's "Hide to-dos" tooltip confirms below.
    ReadingTodoStrip strip(todosOf({Status::inProgress, Status::pending}), true);
    strip.resize(400, 200);
    ASSERT_TRUE(testing::SuiteWindowManager::showExposed(strip));
    EXPECT_EQ(strip.header()->toolTip(), QStringLiteral("Hide to-dos"));
    EXPECT_EQ(strip.pulse().state(), QAbstractAnimation::Running);
    strip.header()->setFocus();
    QTest::keyClick(strip.header(), Qt::Key_Space);
    EXPECT_FALSE(strip.isExpanded());
    // The expanded flag is checked straight after the key press, but the hiding of the list is
    // polled for, so code that reads both must allow for a moment when they differ.
    EXPECT_TRUE(eventually([&] { return strip.list()->isHidden(); }));
    EXPECT_EQ(strip.header()->toolTip(), QStringLiteral("Show to-dos"));
    EXPECT_EQ(strip.findChild<QLabel*>(QStringLiteral("todoChevron"))->property("symbolName"),
              QStringLiteral("chevron.down"));
    // Replacing the items must update the summary and leave the fold alone: one completed and two
    // pending give "2 to do · 1 done" while the list stays hidden.
    strip.setTodos(todosOf({Status::completed, Status::pending, Status::pending}));
    EXPECT_FALSE(strip.isExpanded());
    EXPECT_TRUE(strip.list()->isHidden());
    EXPECT_EQ(strip.findChild<QLabel*>(QStringLiteral("todoSummary"))->text(),
              QStringLiteral("2 to do · 1 done"));
    strip.hide();
    EXPECT_NE(strip.pulse().state(), QAbstractAnimation::Running);
}

TEST_F(ReadingTodoStripGuiTest, ThePulseDimsTo035AndBack) {
    ReadingTodoStrip strip(todosOf({Status::inProgress}), false);
    ASSERT_TRUE(testing::SuiteWindowManager::showExposed(strip));
    // The accessor gives a const reference, and the cast lets the test set the animation's time
    // instead of waiting. Opacity is 1 at 0 ms, lowest at 900 ms and almost back at 1 by 1799 ms.
    auto& pulse = const_cast<QVariantAnimation&>(strip.pulse());
    pulse.setCurrentTime(0);
    EXPECT_DOUBLE_EQ(strip.pulseOpacity(), 1);
    pulse.setCurrentTime(900);
    EXPECT_NEAR(strip.pulseOpacity(), ReadingTodoStrip::dimmedPulse, 1e-6);
    pulse.setCurrentTime(1799);
    EXPECT_GT(strip.pulseOpacity(), 0.99);
}

} // namespace
} // namespace pelicarte
