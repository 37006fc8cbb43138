#include "PelicarteKit/reading/ReadingQueuedMessages.h"
#include "PelicarteKit/reading/TypingIndicatorRow.h"

#include "support/SuiteWindowManager.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

class ReadingTrailingRowsGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
};

TEST_F(ReadingTrailingRowsGuiTest, TheLitDotStepsEveryStepAndAShownAgainRowStartsAtTheFirst) {
    TypingIndicatorRow row(true, QStringLiteral("the assistant"));
    row.resize(row.sizeHint());
    ASSERT_TRUE(testing::SuiteWindowManager::showExposed(row));
    EXPECT_EQ(row.phase(), 0);
    EXPECT_TRUE(row.timer().isActive());
    EXPECT_EQ(row.timer().interval(), 400);
    QList<int> phases;
    for (int step = 0; step < 3; ++step) {
        row.advance();
        phases.append(row.phase());
    }
    EXPECT_EQ(phases, (QList<int>{1, 2, 0}));
    EXPECT_DOUBLE_EQ(row.dotOpacity(2), 1) << "a step starts from the old lit dot";
    EXPECT_DOUBLE_EQ(row.dotOpacity(0), 0.3);
    row.advance();
    row.hide();
    EXPECT_FALSE(row.timer().isActive());
    row.show();
    EXPECT_EQ(row.phase(), 0);
    EXPECT_DOUBLE_EQ(row.dotOpacity(0), 1);
    EXPECT_EQ(row.accessibleName(), QStringLiteral("the assistant is working"));
}

TEST_F(ReadingTrailingRowsGuiTest, EachQueuedMessageIsAPlainTextRowAndTheLabelJoinsThem) {
    ReadingQueuedMessages twins({QStringLiteral("same"), QStringLiteral("same")}, true);
    EXPECT_EQ(twins.findChildren<QLabel*>(QStringLiteral("queuedText")).size(), 2);
    EXPECT_EQ(ReadingQueuedMessages::accessibleLabel({QStringLiteral("a")}),
              QStringLiteral("Queued messages waiting to send: a"));
    EXPECT_EQ(ReadingQueuedMessages::accessibleLabel(
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
              QStringLiteral("Queued messages waiting to send: a. b. c"));
    ReadingQueuedMessages markup({QStringLiteral("<img src=x>")}, false);
    const QLabel* const text = markup.findChild<QLabel*>(QStringLiteral("queuedText"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(markup.findChild<QLabel*>(QStringLiteral("queuedNote"))->text(),
              QStringLiteral("Waiting to send — this session is busy."));
}

} // namespace
} // namespace pelicarte
