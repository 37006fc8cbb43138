/*
 * Checks the rows that follow the last message: the typing indicator with its stepping dots, and
 * the queued messages. The first tests look at each widget alone, and the last puts both into a
 * conversation view to check their order, spacing and lifetime. Dots are stepped by calling
 * advance() and not by waiting for the timer, so the expected phases do not depend on how fast the
 * machine is.
 */
#include "PelicarteKit/reading/views/MessageRow.h"
#include "PelicarteKit/reading/views/ReadingConversationView.h"
#include "PelicarteKit/reading/views/ReadingQueuedMessages.h"
#include "PelicarteKit/reading/views/TypingIndicatorRow.h"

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

    // Ids are chosen by the caller and should differ within one conversation.
    static ReadingMessage message(const QString& text, qint64 id) {
        ReadingMessage made;
        made.id = id;
        made.role = ReadingRole::assistant;
        made.text = text;
        return made;
    }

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
        // The phase wraps after three dots, so three steps from 0 give 1, 2 and 0.
        row.advance();
        phases.append(row.phase());
    }
    EXPECT_EQ(phases, (QList<int>{1, 2, 0}));
    // The fade has only just begun: the phase is already 0, yet dot 2 still has full opacity and
    // dot 0 the dim 0.3.
    EXPECT_DOUBLE_EQ(row.dotOpacity(2), 1) << "a step starts from the old lit dot";
    EXPECT_DOUBLE_EQ(row.dotOpacity(0), 0.3);
    // Moves to phase 1 before hiding. At phase 0 the reset on showing again could not be told from
    // no reset at all.
    row.advance();
    row.hide();
    EXPECT_FALSE(row.timer().isActive());
    row.show();
    EXPECT_EQ(row.phase(), 0);
    // A row shown again has its first dot lit at once, with no fade from the earlier state.
    EXPECT_DOUBLE_EQ(row.dotOpacity(0), 1);
    EXPECT_EQ(row.accessibleName(), QStringLiteral("the assistant is working"));
}

TEST_F(ReadingTrailingRowsGuiTest, EachQueuedMessageIsAPlainTextRowAndTheLabelJoinsThem) {
    // Two equal texts must give two rows, so messages are not merged by content.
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

TEST_F(ReadingTrailingRowsGuiTest, TheConversationEndsWithTheTypingRowThenTheQueueAndKeepsTheRow) {
    ReadingConversationView view;
    view.resize(480, 600);
    ReadingConversationView::Inputs inputs;
    inputs.messages = {message(QStringLiteral("one"), 0), message(QStringLiteral("two"), 1)};
    inputs.assistantName = QStringLiteral("Claude");
    inputs.showTyping = true;
    inputs.queuedMessages = {QStringLiteral("next")};
    view.setInputs(inputs);
    ASSERT_TRUE(testing::SuiteWindowManager::showExposed(view));
    ASSERT_TRUE(view.typingRow());
    ASSERT_TRUE(view.queuedMessagesView());
    // Rows need their measured heights before positions can be compared.
    view.measureAll();
    const auto* const last = view.rowWidget(1);
    ASSERT_TRUE(last);
    const int gap = ReadingConversationView::trailingGap;
    // QRect::bottom() is top + height - 1, so the next free pixel is bottom() + 1. A row at 10
    // with height 20 has bottom() 29, and the gap is counted from 30.
    EXPECT_EQ(view.typingRow()->geometry().top(), last->geometry().bottom() + 1 + gap);
    EXPECT_EQ(view.queuedMessagesView()->geometry().top(),
              view.typingRow()->geometry().bottom() + 1 + gap);
    EXPECT_EQ(view.bottomY(), view.queuedMessagesView()->geometry().bottom() + 1 +
                                  ReadingConversationView::verticalPadding + 1)
        << "the end anchor sits under the queue";

    // Leaves the dots at phase 1, so that a rebuilt or restarted row would show itself by being
    // back at phase 0.
    view.typingRow()->advance();
    TypingIndicatorRow* const kept = view.typingRow();
    const qsizetype laidOut = view.layoutCount();
    view.setInputs(inputs);
    // Here the view is hidden and not the row itself. Hiding the row directly restarts its dots,
    // as the first test shows, but hiding its parent must keep the phase.
    view.hide();
    view.show();
    EXPECT_EQ(view.typingRow(), kept);
    EXPECT_EQ(kept->phase(), 1) << "a refresh or a move of the view restarted the dots";
    EXPECT_EQ(view.layoutCount(), laidOut) << "a refresh laid out message rows again";

    // With neither typing nor a queue both accessors give null, so callers have to check them
    // before use.
    inputs.showTyping = false;
    inputs.queuedMessages.clear();
    view.setInputs(inputs);
    EXPECT_FALSE(view.typingRow());
    EXPECT_FALSE(view.queuedMessagesView());
}

} // namespace
} // namespace pelicarte
