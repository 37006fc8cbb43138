/*
 * Drives the conversation view in a real window and checks its row heights, scrolling, focus,
 * colours and tool output through the widgets it builds. Messages are made by hand, generated by
 * the hundred or parsed from transcript files, and the fixture's show() publishes them to the
 * view. The fixture owns what the view only reports: a toggle signal flips a key in one of its
 * sets, and show() then publishes the last messages again. Heights start as estimates that idle
 * slices or measureAll() replace, so a test that looks at unmeasured rows must do so before the
 * event loop has finished them. Rows out of range have no widget, so row pointers are looked up
 * again after scrolling or publishing.
 */
#include "PelicarteKit/reading/views/MarkdownMessage.h"
#include "PelicarteKit/reading/views/MarkdownTextBlock.h"
#include "PelicarteKit/reading/views/MessageRow.h"
#include "PelicarteKit/reading/views/ReadingConversationView.h"
#include "PelicarteKit/reading/views/ReadingInlineImage.h"
#include "PelicarteKit/reading/views/ReadingSectionToggle.h"

#include "PelicarteCore/reading/ReadingTranscriptParser.h"
#include "PelicarteCore/tmux/TmuxPrograms.h"

#include "support/AccessibilityAudit.h"
#include "support/FollowedClock.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Timestamps and the view's clock both come from this one moment, so time labels don't depend on
// when or where the tests run.
const QDateTime pinnedNow(QDate(2026, 3, 4), QTime(15, 0), Qt::UTC);
const testing::FollowedClock pinnedClock(pinnedNow);

// Times start an hour before the pinned moment and advance ten seconds per id: id 0 is at 14:00:00
// and id 6 at 14:01:00. Ids above 360 fall after the pinned moment, as they do in the longer
// generated conversations.
ReadingMessage message(ReadingRole role, const QString& text, qint64 id = 0) {
    ReadingMessage made;
    made.id = id;
    made.role = role;
    made.text = text;
    made.timestamp = pinnedNow.addSecs(-3600 + id * 10);
    return made;
}

QList<ReadingMessage> fixtureConversation() {
    // The folder is a string literal from the build, joined to the file name at compile time.
    // EXPECT does not stop the helper, so an unreadable file also shows up as a conversation that
    // is too short.
    QFile file(QStringLiteral(PELICARTE_READING_FIXTURES "/claude-code.jsonl"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return ReadingTranscriptParser::parse(file.readAll(), ReadingTranscriptKind::claude);
}

// Idle measuring runs a slice at a time while the event loop does: whether it measured every row.
// It fails only once some seconds pass without another row measured, as slow as a busy machine
// makes the slices.
bool measuresEveryRow(ReadingConversationView& view) {
    for (;;) {
        // The count is taken before waiting, so each pass needs at least one more row than the
        // last. The five seconds bound a single step and not the whole run: 3000 slow rows may
        // take far longer and still pass.
        const qsizetype measured = view.measuredRowCount();
        if (measured == view.rowCount())
            return true;
        if (!testing::waitUntil([&] { return view.measuredRowCount() > measured; }, 5000))
            return false;
    }
}

// Long enough that the conversation needs many viewports.
QList<ReadingMessage> generatedConversation(int count) {
    QList<ReadingMessage> messages;
    for (int i = 0; i < count; ++i) {
        // Each fifth message has a heading, a list and a code block, the others one wrapping
        // paragraph, so heights differ from row to row and one estimate can't fit them all. The
        // single arg() fills both places marked %1.
        const QString text =
            i % 5 == 0
                ? QStringLiteral("## Step %1\n\n- one\n- two\n\n```\nlet x = %1;\n```").arg(i)
                : QStringLiteral("Message %1 with a paragraph that runs on for a while, "
                                 "long enough to wrap at the viewport's width.")
                      .arg(i);
        // Roles run user, assistant, assistant and then repeat, so every third row is grouped with
        // the one before it.
        messages.append(message(i % 3 == 0 ? ReadingRole::user : ReadingRole::assistant, text, i));
    }
    return messages;
}

// Paragraphs of about 3,400 characters, each numbered, up to about `length` characters; `answer`
// tells one answer's texts from another's.
QString longAnswer(qsizetype length, int answer = 0) {
    QString text;
    // The length is tested before a paragraph is added, so the text may overshoot by one
    // paragraph. For 1 << 20 characters, at nearly 3,400 each, this gives about 309 paragraphs.
    for (int paragraph = 0; text.size() < length; ++paragraph) {
        text += QStringLiteral("Paragraph %1 opens answer %2 here.").arg(paragraph).arg(answer);
        // One sentence is 56 characters, so sixty make 3,360 of the paragraph. The code, strong
        // and path spans ensure that laying it out involves inline formatting and links.
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral(" Words with `code`, **strong** and /srv/app/main.c here.");
        text += QStringLiteral("\n\n");
    }
    // The loop ends on a blank line, so these words become a paragraph of their own, which tests
    // can recognise as the end of the answer.
    return text + QStringLiteral("The very last words.");
}

// Holds one window with one view, and the state that the view's owner would keep between
// publications. Each test gets a new instance, so nothing expanded in one test is open in the
// next; only the window manager is shared.
class ReadingConversationGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One window manager serves the whole suite and must be ready before the first window is
        // shown, since show() waits for the window to be exposed.
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    ReadingConversationGuiTest() {
        view = new ReadingConversationView;
        // The window takes ownership of the view here, so the fixture's pointer is never deleted
        // by hand.
        window.setCentralWidget(view);
        window.resize(800, 600);
        window.setWindowTitle(QStringLiteral("Conversation"));
        QObject::connect(view, &ReadingConversationView::reasoningToggled,
                         [this](const QString& key) {
                             // Only reasoning toggles are recorded, in the order they arrive, so a
                             // test can tell that one key press gave exactly one signal.
                             toggled.append(key);
                             // QSet::remove() reports whether the key was there: an open section
                             // closes, and a closed one falls through to the insert. The view
                             // changes only once show() hands it the new set.
                             if (!expanded.remove(key))
                                 expanded.insert(key);
                             show(lastMessages, lastLight);
                         });
        QObject::connect(view, &ReadingConversationView::toolActivityToggled,
                         [this](const QString& key) {
                             // Tool sections have a set of their own, so a row's reasoning and its
                             // tool calls open independently although both are reported by a row
                             // key.
                             if (!expandedTools.remove(key))
                                 expandedTools.insert(key);
                             show(lastMessages, lastLight);
                         });
    }

    // Publishes a whole new state, as the view's owner would. The list is taken by value because
    // the toggle handlers pass lastMessages itself, which is assigned again below.
    void show(QList<ReadingMessage> messages, bool isLight = true) {
        ReadingConversationView::Inputs inputs;
        inputs.messages = std::move(messages);
        inputs.isLight = isLight;
        inputs.assistantName = QStringLiteral("Claude");
        inputs.expanded = expanded;
        inputs.expandedToolActivity = expandedTools;
        // The same cache goes in with every publication, so numbering work can carry over from one
        // to the next.
        inputs.numberedCache = &cache;
        inputs.clock = pinnedClock;
        // Must come before the inputs are moved into the view; afterwards the list in them can't
        // be relied on. The toggles need this copy to publish again.
        lastMessages = inputs.messages;
        lastLight = isLight;
        QPalette colours = window.palette();
        // The rows' tints are translucent, so the colour tests need a known colour behind them:
        // 247 grey in light, black in dark.
        colours.setColor(QPalette::Window, isLight ? QColor(247, 247, 247) : Qt::black);
        window.setPalette(colours);
        window.setAutoFillBackground(true);
        view->setInputs(std::move(inputs));
        // Only the first call shows the window, and does so after the inputs are set, so its first
        // layout already has the messages. Later calls update a visible window.
        if (!window.isVisible()) {
            EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        }
    }

    // A few short messages, then an answer of about 1 MB.
    // Laid-out heights are kept for the process: each answer is a text of its own, so that no
    // test starts from the heights another one learnt.
    void showLongAnswer() {
        static int answers = 0;
        shownLongAnswer = longAnswer(1 << 20, ++answers);
        QList<ReadingMessage> messages = generatedConversation(6);
        // The generated messages have ids 0 to 5, so 6 continues their times. The answer is the
        // last row, which is where answerTexts() looks for it.
        messages.append(message(ReadingRole::assistant, shownLongAnswer, 6));
        show(messages);
        // With the end in view the last row is built, so its texts can be found at once.
        view->scrollToTail(false);
    }

    // The running texts of the long answer, in reading order.
    QList<MarkdownTextBlock*> answerTexts() const {
        // The widget is null while the row is out of range. The list is then empty, and callers
        // assert on its size or on the text they take from it.
        MessageRow* const row = view->rowWidget(view->rowCount() - 1);
        return row ? row->findChildren<MarkdownTextBlock*>() : QList<MarkdownTextBlock*>();
    }

    // Where a text sits, in the viewport's coordinates.
    QRect inViewport(const QWidget& text) const {
        // A text that begins above the visible area has a negative top, so positions taken before
        // and after a scroll can be compared directly.
        return {text.mapTo(view->viewport(), QPoint(0, 0)), text.size()};
    }

    // The first text of the long answer that shows in the viewport, or none.
    MarkdownTextBlock* firstAnswerTextInView() const {
        // QRect::bottom() is the last pixel row inside the rectangle, so 0 still means one visible
        // line, and the text returned may begin well above the top edge. Only that edge is tested:
        // callers must first scroll to where the answer fills the view.
        for (MarkdownTextBlock* const text : answerTexts())
            if (inViewport(*text).bottom() >= 0)
                return text;
        return nullptr;
    }

    QImage screenshot(const QString& name) {
        // Lets pending layout and painting run first, so the picture shows the settled state. This
        // also runs idle measuring, so tests look at unmeasured rows before they call it.
        QTest::qWait(50);
        const QImage shot = window.grab().toImage();
        const QString folder = QStringLiteral(PELICARTE_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        shot.save(folder + QStringLiteral("/conversation-") + name + QStringLiteral(".png"));
        return shot;
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    QMainWindow window;
    ReadingConversationView* view = nullptr;
    // Kept across show() calls; the view is given only its address.
    NumberedRowsCache cache;
    // Row keys whose reasoning is open. The view reads a copy on each publication, so a change
    // here shows only after show().
    QSet<QString> expanded;
    QSet<QString> expandedTools;
    QStringList toggled;
    QList<ReadingMessage> lastMessages;
    // The Markdown source of the answer on screen, for comparing with what the widgets display.
    QString shownLongAnswer;
    bool lastLight = true;
};

// A row measured from its message takes the height its widget lays itself out to.
TEST(MessageRowMeasureGuiTest, TheNumbersMatchTheRowsOwnLayout) {
    // Has no text, only reasoning and tools, and the last reasoning step is empty: measure() and
    // the widget must agree on whether such parts take up room.
    ReadingMessage thinking = message(ReadingRole::assistant, QString());
    thinking.reasoning = {QStringLiteral("First I read **the file** and `main.c`."),
                          QStringLiteral("- then\n- a list\n\n```\ncode\n```"), QString()};
    // The three calls cover a short detail, one of 120 characters without a break, and one with
    // neither name nor detail.
    thinking.toolActivity = {ReadingToolDescriptor(QStringLiteral("Read"), QStringLiteral("/a")),
                             ReadingToolDescriptor(QStringLiteral("Bash"), QString(120, 'x')),
                             ReadingToolDescriptor(QString(), std::nullopt)};
    // Only the middle call has output, whose second line is 150 characters without a space, so
    // calls with and without output sit in one row.
    thinking.toolActivity[1].setOutput(QStringLiteral("first line\n") + QString(150, 'z'));
    ReadingMessage untimed = message(ReadingRole::user, QStringLiteral("no time on this one"));
    untimed.timestamp.reset();
    ReadingMessage talkative = thinking;
    talkative.text = QStringLiteral("# Done\n\nSee https://example.org and /srv/app/main.c.");
    // Long enough that its texts carry estimates until the view reaches them.
    const ReadingMessage lengthy =
        message(ReadingRole::assistant, QStringLiteral("# Long\n\n- an item\n\n") +
                                            longAnswer(MarkdownMessage::deferredLayoutLength));
    // Each entry aims at a case where a height is easily got wrong: wrapping with a hard break,
    // numbered lists that don't start at one, an unclosed code fence, text of nothing but blank
    // lines, a missing time.
    const QList<ReadingMessage> messages{
        message(ReadingRole::user, QStringLiteral("short")),
        message(ReadingRole::assistant,
                QStringLiteral("A paragraph with **strong**, _emphasis_, ~~gone~~ and `code` that "
                               "runs on long enough to wrap over several lines at a narrow "
                               "width.\nA second line after a break.")),
        message(ReadingRole::assistant,
                QStringLiteral("# One\n## Two\n### Three\n\n3. three\n7. seven\n\n- a\n- b "
                               "that wraps around at the narrowest of the widths here")),
        message(ReadingRole::assistant,
                QStringLiteral("```\nfn main() {\n    let long = \"%1\";\n}\n```\n\n```\nopen")
                    .arg(QString(300, 'y'))),
        message(ReadingRole::assistant, QStringLiteral("\n\n  \n")),
        thinking,
        untimed,
        talkative,
        lengthy};
    // Nine messages at three widths, grouped or not, open or closed, light or dark, make 216
    // comparisons.
    for (const ReadingMessage& shown : messages)
        for (const int width : {320, 560, 800})
            for (const bool grouped : {false, true})
                for (const bool open : {false, true})
                    for (const bool isLight : {true, false}) {
                        // The shape must state the same choices as the inputs below, with open
                        // standing for both reasoning and tools; otherwise the two heights would
                        // describe different rows.
                        const MessageRow::Shape shape{grouped, open, open, isLight};
                        MessageRow::Inputs inputs;
                        inputs.message = shown;
                        inputs.isLight = isLight;
                        inputs.assistantName = QStringLiteral("Claude");
                        inputs.groupedWithPrevious = grouped;
                        inputs.isExpanded = open;
                        inputs.isToolActivityExpanded = open;
                        inputs.now = pinnedNow;
                        const MessageRow row(inputs);
                        // The view scrolls by measured heights of rows it hasn't built. If the two
                        // differed, content would shift once such a row came on screen.
                        EXPECT_EQ(MessageRow::measure(shown, shape, width),
                                  row.heightForWidth(width))
                            << shown.text.left(40).toStdString() << " at " << width
                            << (grouped ? " grouped" : "") << (open ? " open" : "");
                    }
    ReadingMessage pictured = message(ReadingRole::user, QStringLiteral("look"));
    pictured.images = {ReadingImage{QStringLiteral("image/png"), QString()}};
    // No number comes back where the message alone can't give the height, so the caller must ask a
    // widget instead. A table has the same result even though all its text is in the message.
    EXPECT_EQ(MessageRow::measure(pictured, {}, 500), std::nullopt) << "images measure themselves";
    EXPECT_EQ(MessageRow::measure(message(ReadingRole::user, QStringLiteral("| a |\n|---|\n| 1 |")),
                                  {}, 500),
              std::nullopt)
        << "tables measure themselves";
}

TEST_F(ReadingConversationGuiTest, TurnsStartWhereTheSpeakerChanges) {
    show({message(ReadingRole::user, "a", 1), message(ReadingRole::assistant, "b", 2),
          message(ReadingRole::assistant, "c", 3), message(ReadingRole::user, "d", 4),
          message(ReadingRole::user, "e", 5)});
    std::vector<bool> grouped;
    for (qsizetype i = 0; i < view->rowCount(); ++i)
        grouped.push_back(view->isGrouped(i));
    // The first row has nothing before it, so it starts a turn. Of b and c only c is grouped, and
    // d starts a new turn that e joins.
    EXPECT_EQ(grouped, (std::vector<bool>{false, false, true, false, true}));
    MessageRow* const first = view->rowWidget(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->accessibleName(), QStringLiteral("You, ") + *first->timeLabel());
    EXPECT_EQ(first->accessibleDescription(), QStringLiteral("a"));
    // The view is still at its top, so the first row's position is the padding alone.
    EXPECT_EQ(first->y(), ReadingConversationView::verticalPadding);
    // bottom() is y plus height minus one, hence the extra 1: a row at y 20 and 50 high has bottom
    // 69, and the next must start at 70. Nothing may be left between rows, grouped or not.
    EXPECT_EQ(view->rowWidget(2)->y() - view->rowWidget(1)->geometry().bottom() - 1, 0);
}

TEST_F(ReadingConversationGuiTest, TheFixtureOpensAtItsEndBeforeAnythingIsMeasured) {
    const QList<ReadingMessage> messages = fixtureConversation();
    ASSERT_GE(messages.size(), 5);
    // The window is on screen first, so no idle slice runs between the publication and the look.
    show({});
    // Three hundred messages ahead of the transcript put row 0 far out of range of the end.
    show(generatedConversation(300) + messages);
    view->scrollToTail(false);
    // Checked straight after scrolling, before any wait lets idle slices run: reaching the end
    // must not require measuring everything first.
    EXPECT_LT(view->measuredRowCount(), view->rowCount());
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // bottomY() and the viewport's height must meet, so the last row ends at the foot of the view.
    // One pixel is allowed because the position is not a whole number.
    EXPECT_NEAR(view->bottomY(), view->viewport()->height(), 1);
    EXPECT_FALSE(view->rowWidget(0)) << "rows far above the end are not built";
    EXPECT_TRUE(view->rowWidget(view->rowCount() - 1));
    // Idle measuring replaces the estimates while the end stays in place.
    ASSERT_TRUE(measuresEveryRow(*view)) << view->measuredRowCount() << " of " << view->rowCount();
    // Replacing estimates changes the content's height and the scroll range, so the offset had to
    // move along with them for this to hold again.
    EXPECT_NEAR(view->bottomY(), view->viewport()->height(), 1);
    screenshot(QStringLiteral("fixture-end"));
}

TEST_F(ReadingConversationGuiTest, MeasuringAboveTheViewKeepsTheScreenStill) {
    // Long enough that the idle slices are still measuring when the test looks.
    show(generatedConversation(3000));
    view->scrollToTail(false);
    // Two pages up leave the end, so staying at the bottom can't pass for keeping a row in place.
    QTest::keyClick(view, Qt::Key_PageUp);
    QTest::keyClick(view, Qt::Key_PageUp);
    qsizetype shown = 0;
    // Finds the first built row whose top is inside the view. Rows that aren't built are skipped,
    // and the assertion after the loop catches finding none.
    while (shown < view->rowCount() &&
           !(view->rowWidget(shown) && view->rowWidget(shown)->y() >= 0))
        ++shown;
    ASSERT_LT(shown, view->rowCount());
    const int before = view->rowWidget(shown)->y();
    const qsizetype measured = view->measuredRowCount();
    // There must be rows left to measure, or the wait below could never see the count rise.
    ASSERT_LT(measured, view->rowCount());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->measuredRowCount() > measured; }, 20000));
    ASSERT_TRUE(view->rowWidget(shown));
    EXPECT_EQ(view->rowWidget(shown)->y(), before);
}

TEST_F(ReadingConversationGuiTest, RowsScrolledAwayCarryTheRowsThatComeIn) {
    show(generatedConversation(400));
    view->scrollToTail(false);
    // A QPointer turns null when its widget is destroyed, so this list tells afterwards which rows
    // survived.
    QList<QPointer<MessageRow>> earlier;
    for (qsizetype i = 0; i < view->rowCount(); ++i)
        if (view->rowWidget(i))
            earlier.append(view->rowWidget(i));
    ASSERT_FALSE(earlier.isEmpty());
    for (int page = 0; page < 8; ++page)
        QTest::keyClick(view, Qt::Key_PageUp);
    // Rows released with deleteLater() would stay alive until the event loop got to them.
    // Delivering those deletions now makes the pointers null before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qsizetype carried = 0;
    for (qsizetype i = 0; i < view->rowCount(); ++i) {
        MessageRow* const row = view->rowWidget(i);
        if (!row || !earlier.contains(row))
            continue;
        ++carried;
        // A reused widget must have taken on the content and grouping of its new index; leftovers
        // from its old row would show the wrong message.
        EXPECT_EQ(row->inputs().message, view->numberedRow(i).message);
        EXPECT_EQ(row->inputs().groupedWithPrevious, view->isGrouped(i));
    }
    EXPECT_GT(carried, 0) << "rows were made anew instead of taken from the pool";
    for (const QPointer<MessageRow>& row : earlier)
        EXPECT_TRUE(row) << "a row out of range was deleted rather than pooled";
}

TEST_F(ReadingConversationGuiTest, AnAppendedMessageLaysOutOnlyItsRow) {
    QList<ReadingMessage> messages = generatedConversation(200);
    show(messages);
    // Settles every height first, so the difference below counts only work caused by the new
    // message.
    view->measureAll();
    const qsizetype before = view->layoutCount();
    // Id 999 is outside the generated 0 to 199, so the new row can't be mistaken for an existing
    // one. The earlier rows are unchanged and must keep their heights.
    messages.append(message(ReadingRole::assistant, QStringLiteral("new"), 999));
    show(messages);
    view->measureAll();
    EXPECT_EQ(view->layoutCount() - before, 1);
}

// Rows remember that they are unmeasured at a width; a narrower view must still measure them
// again at its own width, and the wrapped text must make them taller.
TEST_F(ReadingConversationGuiTest, ANarrowerViewMeasuresItsRowsAtTheNewWidth) {
    show(generatedConversation(200));
    view->scrollToTail(false);
    view->measureAll();
    const qsizetype last = view->rowCount() - 1;
    ASSERT_TRUE(view->rowWidget(last));
    const int wideHeight = view->rowWidget(last)->height();
    window.resize(420, 600);
    // The window system applies the resize later; measuring before the viewport has shrunk would
    // repeat the old width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->viewport()->width() < 420; }));
    view->measureAll();
    ASSERT_TRUE(view->rowWidget(last));
    const int width = view->viewport()->width();
    for (qsizetype i = 0; i < view->rowCount(); ++i) {
        MessageRow* const row = view->rowWidget(i);
        if (!row)
            continue;
        EXPECT_EQ(row->width(), width) << "row " << i;
        EXPECT_EQ(row->height(), row->heightForWidth(width)) << "row " << i;
    }
    // The last message is number 199, which is not a multiple of five and so is a wrapping
    // paragraph. A row of short lines might keep its height at the new width.
    EXPECT_GT(view->rowWidget(last)->height(), wideHeight);
}

TEST_F(ReadingConversationGuiTest, ARowGrowsWhenItsPictureIsDecoded) {
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    ReadingMessage pictured = message(ReadingRole::user, QStringLiteral("A picture"), 1);
    // Image data travels as Base64 text, so the PNG made in memory is encoded as a transcript
    // would carry it.
    pictured.images = {{QStringLiteral("image/png"), QString::fromLatin1(bytes.toBase64())}};
    show({pictured, message(ReadingRole::assistant, QStringLiteral("Seen."), 2)});
    // The decoding may end before or after the first layout: the row is judged once the picture
    // has its size. 400 x 300 fits the 480 x 360 box exactly; the decoding box is 100 high.
    const QPointer<ReadingInlineImage> image = view->rowWidget(0)->findChild<ReadingInlineImage*>();
    ASSERT_TRUE(image);
    // Waits for the picture's own size before the row's, because the row can only grow after it.
    // The pointer is checked in the condition in case the widget has been replaced meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return image && image->height() == 360; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->rowWidget(0)->height() > 360; }, 20000));
    // The row must start directly under the grown one; if only the first row were resized, the two
    // would overlap.
    EXPECT_EQ(view->rowWidget(1)->y(), view->rowWidget(0)->geometry().bottom() + 1)
        << "the row below moved down with it";
}

TEST_F(ReadingConversationGuiTest, KeysScrollAndHomeAndEndJump) {
    show(generatedConversation(200));
    QScrollBar* const bar = view->verticalScrollBar();
    view->setFocus();
    // Each key continues from where the last one left the view. Starting at the end leaves room
    // for Up and Page Up, and Page Down is compared with the position Page Up reached.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_LT(bar->value(), bar->maximum());
    QTest::keyClick(view, Qt::Key_PageUp);
    const int paged = bar->value();
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), paged);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);
}

// The view lays out only the texts of a long answer near what it shows; the rest carry
// estimates, and every text it shows is laid out, at the end, the top and the middle.
TEST_F(ReadingConversationGuiTest, ALongAnswerLaysOutOnlyWhatIsInViewAndItsEndIsReached) {
    showLongAnswer();
    const QList<MarkdownTextBlock*> texts = answerTexts();
    ASSERT_GT(texts.size(), 250);
    // Counts the texts laid out at the width they have now; a layout kept from another width would
    // not count. It keeps the same widgets throughout, so it is valid only while the row isn't
    // replaced.
    const auto laidOut = [&] {
        return std::count_if(texts.begin(), texts.end(), [](const MarkdownTextBlock* text) {
            return text->isLaidOutAt(text->width());
        });
    };
    // Of some 310 texts only those around the end may have been laid out. This must be checked
    // before the scrolling below adds more.
    EXPECT_LT(laidOut(), 10);
    MarkdownTextBlock* const last = texts.last();
    EXPECT_TRUE(last->inlineText().text.endsWith(QStringLiteral("The very last words.")));
    EXPECT_TRUE(last->isLaidOutAt(last->width()));
    EXPECT_EQ(last->height(), last->heightForWidth(last->width()));
    // The 40 pixels leave room for the padding between the last text and the edge of the view.
    EXPECT_NEAR(inViewport(*last).bottom(), view->viewport()->height(), 40)
        << "the end of the answer is at the foot of the view";
    QScrollBar* const bar = view->verticalScrollBar();
    // A row's y is relative to the viewport, so adding the scroll value gives its place in the
    // content: at value 5000 a row at y -4000 starts at 1000.
    const int answerTop = bar->value() + view->rowWidget(view->rowCount() - 1)->y();
    // The three targets are computed before the first jump. The range may change as texts are laid
    // out, but the end, the top and the middle don't need to be hit to the pixel.
    for (const auto& [name, value] :
         {std::pair{"long-end", bar->maximum()}, std::pair{"long-top", answerTop},
          std::pair{"long-middle", bar->maximum() / 2}}) {
        SCOPED_TRACE(name);
        bar->setValue(value);
        // Delivers the layout work that the jump has posted, without waiting, so the check sees
        // the view as it would be painted.
        QCoreApplication::sendPostedEvents();
        for (const MarkdownTextBlock* const text : texts)
            if (inViewport(*text).intersects(view->viewport()->rect())) {
                EXPECT_TRUE(text->isLaidOutAt(text->width()))
                    << text->inlineText().text.left(30).toStdString();
                EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
            }
        screenshot(QString::fromLatin1(name));
    }
    // The total covers all three places, so a jump must not lay out the texts it passes over.
    EXPECT_LT(laidOut(), 30);
}

// Tab reaches the link of every paragraph of a long answer, laid out or not.
TEST_F(ReadingConversationGuiTest, TheKeyboardReachesEveryTextOfALongAnswer) {
    QString answer;
    // One arg() numbers both the part and its path, giving every paragraph a link of its own. The
    // repeated words add 2,850 characters, so few paragraphs fit in the window at once.
    for (int i = 0; answer.size() < MarkdownMessage::deferredLayoutLength; ++i)
        answer += QStringLiteral("Part %1 is in /srv/app/part%1.c and ").arg(i) +
                  QStringLiteral("words that run on. ").repeated(150) + QStringLiteral("\n\n");
    show({message(ReadingRole::user, QStringLiteral("Explain"), 0),
          message(ReadingRole::assistant, answer, 1)});
    view->scrollToTail(false);
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // More stops than the paragraphs that fit on screen, so the tab order must have gone through
    // texts beyond the visible ones.
    EXPECT_GT(audit.tabOrder.size(), 10);
}

// Wheel steps up through the middle of a long answer bring estimated texts into range above the
// view; as they are laid out the text on screen moves by the step alone.
TEST_F(ReadingConversationGuiTest, TextsLaidOutAboveTheViewKeepTheScreenStill) {
    showLongAnswer();
    QScrollBar* const bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // The row's height still includes estimates here, so a later difference shows that one was
    // replaced by a real height.
    const int estimated = view->rowWidget(view->rowCount() - 1)->height();
    bool corrected = false;
    for (int step = 0; step < 40; ++step) {
        // Chosen again at each step, because the text followed before may have moved out of the
        // foot of the view.
        MarkdownTextBlock* const shown = firstAnswerTextInView();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->isLaidOutAt(shown->width())) << "step " << step;
        const int before = inViewport(*shown).top();
        bar->setValue(bar->value() - 120);
        QCoreApplication::sendPostedEvents();
        // Scrolling back by 120 moves content down by 120. A text above that turns out 30 pixels
        // taller than estimated would push this one to 150 unless the offset is corrected by the
        // same amount.
        EXPECT_EQ(inViewport(*shown).top(), before + 120) << "step " << step;
        corrected = corrected || view->rowWidget(view->rowCount() - 1)->height() != estimated;
    }
    // Without this the test would also pass if the estimates happened to be exact and nothing ever
    // needed correcting.
    EXPECT_TRUE(corrected) << "no estimate above the view was replaced";
}

// A long answer that grows while it is read is a new row; the paragraph on screen stays put.
TEST_F(ReadingConversationGuiTest, AGrowingLongAnswerKeepsTheParagraphBeingRead) {
    showLongAnswer();
    QScrollBar* const bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::sendPostedEvents();
    const MarkdownTextBlock* const before = firstAnswerTextInView();
    ASSERT_TRUE(before);
    // The text is copied because publishing the longer answer may replace the row, and the old
    // widget with it.
    const QString paragraph = before->inlineText().text;
    const int top = inViewport(*before).top();
    QList<ReadingMessage> grown = lastMessages;
    // Only the closing paragraph changes, so the one in the middle must be found with the same
    // text and the same top.
    grown.last().text += QStringLiteral(" And more.");
    show(grown);
    QCoreApplication::sendPostedEvents();
    const MarkdownTextBlock* const after = firstAnswerTextInView();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->inlineText().text, paragraph);
    EXPECT_EQ(inViewport(*after).top(), top);
}

// Select All and Copy in a text the view has not laid out take its exact text.
TEST_F(ReadingConversationGuiTest, ATextNotLaidOutCopiesItsExactText) {
    showLongAnswer();
    const QList<MarkdownTextBlock*> texts = answerTexts();
    ASSERT_GT(texts.size(), 100);
    MarkdownTextBlock* const far = texts[100];
    // The view is at the end of about 310 texts, so number 100 is far above it and carries only an
    // estimate.
    ASSERT_FALSE(far->isLaidOutAt(far->width()));
    // Splitting at blank lines gives one piece per text widget, and both count from 0, so index
    // 100 is the same paragraph in each. The next assertion confirms it.
    const QString paragraph = shownLongAnswer.split(QStringLiteral("\n\n"))[100];
    ASSERT_TRUE(paragraph.startsWith(QStringLiteral("Paragraph 100 ")));
    QTest::keyClick(far, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(far, Qt::Key_C, Qt::ControlModifier);
    // The widget holds the text as displayed, so the source must lose its markers first: `code`,
    // **strong** becomes code, strong.
    EXPECT_EQ(far->selectedText(),
              QString(paragraph).remove(QLatin1Char('`')).remove(QStringLiteral("**")));
    EXPECT_EQ(QApplication::clipboard()->text(), far->selectedText());
}

TEST_F(ReadingConversationGuiTest, TogglesOpenFromTheKeyboardAndKeepTheirFocus) {
    ReadingMessage thinking = message(ReadingRole::assistant, QStringLiteral("Done."), 1);
    thinking.reasoning = {QStringLiteral("First I *looked*."), QStringLiteral("Then I read.")};
    thinking.toolActivity = {ReadingToolDescriptor(QStringLiteral("Read"), QStringLiteral("/a")),
                             ReadingToolDescriptor(QStringLiteral("Bash"), QStringLiteral("ls"))};
    show({message(ReadingRole::user, QStringLiteral("Please look"), 0), thinking});
    auto* const reasoning =
        view->rowWidget(1)->findChild<ReadingSectionToggle*>(QStringLiteral("reasoningToggle"));
    auto* const tools =
        view->rowWidget(1)->findChild<ReadingSectionToggle*>(QStringLiteral("toolActivityToggle"));
    ASSERT_TRUE(reasoning && tools);
    EXPECT_EQ(reasoning->text(), QStringLiteral("2 reasoning steps view"));
    EXPECT_EQ(tools->accessibleName(), QStringLiteral("Ran 2 tools: Read, Bash"));
    // Focus moves with the keyboard only in the active window, which a busy machine makes late.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
    // Focus is compared by object name and not by pointer, since toggling publishes again and may
    // rebuild the toggle.
    const auto focusName = [] {
        const QWidget* const focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    };
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("reasoningToggle"));
    // Space opens this section and Return the next one, so both keys are covered.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(toggled, QStringList{view->rowKey(1)});
    // Asked for again after the toggle: the publication it caused must leave focus on the same
    // control, or a keyboard user would lose their place.
    QWidget* const focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), QStringLiteral("reasoningToggle"));
    EXPECT_TRUE(view->rowWidget(1)->findChild<QWidget*>(QStringLiteral("reasoningSteps")));
    EXPECT_EQ(static_cast<ReadingSectionToggle*>(focused)->actionWord(), QStringLiteral("hide"));
    QTest::keyClick(focused, Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("toolActivityToggle"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(view->rowWidget(1)->findChild<QWidget*>(QStringLiteral("toolActivityLines")));
    // Audited with both sections open, so the steps and tool lines are included.
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    screenshot(QStringLiteral("sections-open"));
}

// A Claude Code transcript as the server's filter hands it to the reader, by the real program.
QString filteredClaudeTranscript(const QByteArray& bytes) {
    QProcess python;
    // The program is passed with its explicit size, so it needs no terminating zero.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QString::fromUtf8(tmuxprograms::claudeFilter.data(),
                                                               tmuxprograms::claudeFilter.size()),
                                             QStringLiteral("3000000")});
    python.write(bytes);
    // Ends the program's standard input. A filter that reads to the end would otherwise keep
    // waiting until the time limit below.
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

// The same conversation while its calls still run: no call has its output yet.
QList<ReadingMessage> stillRunning(QList<ReadingMessage> messages) {
    // Works on its own copy of the list. Rebuilding each descriptor from name and detail alone
    // leaves the output out, and the caller's messages keep theirs.
    for (ReadingMessage& message : messages)
        for (ReadingToolDescriptor& tool : message.toolActivity)
            tool = ReadingToolDescriptor(tool.name(), tool.detail());
    return messages;
}

// Transcripts that Claude Code and Codex wrote themselves for one shell call, read as the server
// hands them over: expanded while the call runs, the call lists its tool and the command it ran;
// once its output is in, what the command printed shows under it, and the row grows to hold it.
TEST_F(ReadingConversationGuiTest, AnExpandedToolCallShowsTheCommandAndOutputOfARealTranscript) {
    // The expected line is the tool's name followed by its command, so both kinds of transcript
    // must come down to the same form despite their different tool names.
    const std::pair<const char*, const char*> transcripts[] = {
        {"claude-code-made.jsonl", "Bash touch newfile.txt && echo made"},
        {"codex-rollout-made.jsonl", "exec_command touch newfile.txt && echo made"}};
    for (const auto& [name, expected] : transcripts) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(PELICARTE_READING_FIXTURES "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Only Claude transcripts pass through the filter; the Codex one is read as it stands in
        // the file.
        const QString text = QLatin1String(name).startsWith(u"claude")
                                 ? filteredClaudeTranscript(bytes)
                                 : QString::fromUtf8(bytes);
        const auto kind = ReadingTranscriptParser::detect(text, true);
        ASSERT_TRUE(kind);
        const QList<ReadingMessage> messages = ReadingTranscriptParser::parse(text, *kind);
        const auto called = std::find_if(messages.begin(), messages.end(),
                                         [](const auto& m) { return !m.toolActivity.isEmpty(); });
        ASSERT_NE(called, messages.end());
        // The message's position serves as its row index, since the view has one row per message
        // in the same order.
        const int row = static_cast<int>(called - messages.begin());
        // Looks the row up on each call, because every publication may replace its widgets. The
        // missing-section check doesn't return early, so a closed section gives an empty list and
        // a failed expectation, not a crash.
        const auto shownLines = [&] {
            QStringList shown;
            QWidget* const lines =
                view->rowWidget(row)->findChild<QWidget*>(QStringLiteral("toolActivityLines"));
            EXPECT_TRUE(lines);
            if (lines)
                for (const MarkdownTextBlock* line : lines->findChildren<MarkdownTextBlock*>())
                    shown << line->inlineText().text;
            return shown;
        };
        // A key left open by the previous transcript could match a row of this one, and the click
        // below would then close it.
        expandedTools.clear();
        show(stillRunning(messages));
        view->rowWidget(row)
            ->findChild<ReadingSectionToggle*>(QStringLiteral("toolActivityToggle"))
            ->click();
        EXPECT_EQ(shownLines(), QStringList{QLatin1String(expected)});
        // Taken with the section already open, so the growth checked later comes from the output
        // and not from expanding.
        const int runningHeight = view->rowWidget(row)->height();

        show(messages);
        EXPECT_EQ(shownLines(), (QStringList{QLatin1String(expected), QStringLiteral("made")}));
        QWidget* const shownRow = view->rowWidget(row);
        EXPECT_TRUE(shownRow->findChild<MarkdownTextBlock*>(QStringLiteral("toolOutput")));
        EXPECT_GT(shownRow->height(), runningHeight);
        // Growing is not enough: the widget must have exactly the height its new content needs, or
        // the output would be cut off.
        EXPECT_EQ(shownRow->height(), shownRow->heightForWidth(shownRow->width()));
        const auto audit = testing::auditAccessibility(window);
        EXPECT_TRUE(audit.passed()) << audit.report();
        // Drops the six characters of ".jsonl", so the picture is named after the transcript.
        screenshot(QStringLiteral("tool-call-") + QLatin1String(name).chopped(6));
    }
}

// An output that arrives while its open call is scrolled out of view still counts in the height
// of the conversation, though the row keeps its key.
TEST_F(ReadingConversationGuiTest, AnOutputArrivingOutOfViewGrowsTheConversation) {
    QList<ReadingMessage> messages = generatedConversation(60);
    // Message 1 is near the top, so its row is built when first shown and can be clicked, and 58
    // later rows carry it out of range afterwards.
    messages[1].toolActivity = {
        ReadingToolDescriptor(QStringLiteral("Bash"), QStringLiteral("ls"))};
    show(messages);
    view->rowWidget(1)
        ->findChild<ReadingSectionToggle*>(QStringLiteral("toolActivityToggle"))
        ->click();
    view->scrollToTail(false);
    ASSERT_FALSE(view->rowWidget(1)) << "the open call is out of view";
    // Both heights are read after everything is measured; a difference between estimates would
    // prove nothing.
    view->measureAll();
    const qreal running = view->contentHeight();

    // The id stays the same and only the output changes. A height remembered by key alone would be
    // stale here, with no widget on screen to correct it.
    messages[1].toolActivity[0].setOutput(QStringLiteral("a.txt\nb.txt\nc.txt"));
    show(messages);
    ASSERT_FALSE(view->rowWidget(1));
    view->measureAll();
    EXPECT_GT(view->contentHeight(), running);
}

TEST_F(ReadingConversationGuiTest, FillsBarAndAvatarsFollowTheTables) {
    for (const bool isLight : {true, false}) {
        show({message(ReadingRole::user, QStringLiteral("from the user"), 1),
              message(ReadingRole::assistant, QStringLiteral("first"), 2),
              message(ReadingRole::assistant, QStringLiteral("grouped"), 3)},
             isLight);
        const QColor accent = view->palette().color(QPalette::Highlight);
        MessageRow* const user = view->rowWidget(0);
        MessageRow* const grouped = view->rowWidget(2);
        ASSERT_TRUE(user && grouped);
        const QImage userShot = user->grab().toImage();
        // One pixel in from the left edge lies on the accent bar; the fill is taken near the
        // bottom right corner, away from avatar and text.
        const QColor bar = userShot.pixelColor(1, user->height() / 2);
        const QColor fill = userShot.pixelColor(user->width() - 4, user->height() - 1);
        const QColor background = isLight ? QColor(247, 247, 247) : QColor(Qt::black);
        // Blends a translucent colour over the window's background channel by channel: an accent
        // channel of 0 at 0.08 over 247 gives about 227, and 255 at 0.16 over black about 41.
        const auto over = [&](const QColor& colour, qreal opacity) {
            return QColor::fromRgbF(
                float(colour.redF() * opacity + background.redF() * (1 - opacity)),
                float(colour.greenF() * opacity + background.greenF() * (1 - opacity)),
                float(colour.blueF() * opacity + background.blueF() * (1 - opacity)));
        };
        // Three levels per channel absorb the rounding of painting and blending.
        const auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
                   std::abs(a.blue() - b.blue()) <= 3;
        };
        const QColor expectedFill = over(accent, isLight ? 0.08 : 0.16);
        EXPECT_TRUE(near(fill, expectedFill))
            << fill.name().toStdString() << " vs " << expectedFill.name().toStdString();
        EXPECT_FALSE(near(bar, expectedFill));
        // An assistant row has no fill until the pointer is over it, while a user row's fill gets
        // stronger under the pointer, from 0.08 to 0.12 in light and from 0.16 to 0.22 in dark.
        EXPECT_EQ(MessageRow::rowFill(false, isLight, false, accent), QColor(Qt::transparent));
        EXPECT_NEAR(MessageRow::rowFill(true, isLight, true, accent).alphaF(),
                    isLight ? 0.12 : 0.22, 0.005);

        const QImage before = grouped->grab().toImage();
        // The event is sent straight to the row, so the result doesn't depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(50, 5), QPointF(50, 5), QPointF(50, 5));
        QApplication::sendEvent(grouped, &enter);
        EXPECT_TRUE(grouped->isHovering());
        const QImage hovered = grouped->grab().toImage();
        EXPECT_NE(before.pixelColor(grouped->width() - 4, 1),
                  hovered.pixelColor(grouped->width() - 4, 1))
            << "the faint fill shows under the pointer";
        // A grouped row shows no time of its own at rest, so its top left corner changes only when
        // hovering brings the time out.
        EXPECT_NE(before.copy(0, 0, 56, 20), hovered.copy(0, 0, 56, 20))
            << "the time shows in the gutter";
        screenshot(isLight ? QStringLiteral("light-hovered") : QStringLiteral("dark-hovered"));
        // Undoes the hover, so that the dark pass starts with a row at rest.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(grouped, &leave);
        EXPECT_FALSE(grouped->isHovering());
    }
}

TEST_F(ReadingConversationGuiTest, EveryBlockKindInBothAppearances) {
    ReadingMessage rich =
        message(ReadingRole::assistant,
                QStringLiteral(
                    "# Heading one\n\n## Heading two\n\nA paragraph with *emphasis*, **strong**, "
                    "~~struck~~, `code`, a path `/srv/app/main.c` and https://example.org.\n\n"
                    "- first bullet\n- second bullet\n\n3. three\n7. seven\n\n"
                    "```\nfn main() { println!(\"a very long line that scrolls sideways "
                    "inside its block and never wraps at all, however long\"); }\n```\n\n"
                    "| Name | Value |\n|---|---|\n| alpha | 1 |\n| beta | 2 |"),
                2);
    rich.reasoning = {QStringLiteral("Thinking about **it**.")};
    rich.toolActivity = {ReadingToolDescriptor(QStringLiteral("Read"), QStringLiteral("/a/b.c"))};
    ReadingMessage pictured = message(ReadingRole::user, QStringLiteral("Here is a picture"), 1);
    // These bytes are no PNG, so the row must also cope with a picture that can't be decoded.
    pictured.images = {{QStringLiteral("image/png"), QStringLiteral("garbage")}};
    for (const bool isLight : {true, false}) {
        expanded.clear();
        show({pictured, rich}, isLight);
        view->scrollToTail(false);
        // Gives the decoding attempt and the remaining layout time to finish before the picture is
        // taken.
        QTest::qWait(200);
        screenshot(isLight ? QStringLiteral("blocks-light") : QStringLiteral("blocks-dark"));
        const QLabel* const speaker =
            view->rowWidget(1)->findChild<QLabel*>(QStringLiteral("speaker"));
        ASSERT_TRUE(speaker);
        // The name's colour is read from the label's palette, because smoothed text in a
        // screenshot has few pixels of the pure colour.
        EXPECT_EQ(speaker->palette().color(speaker->foregroundRole()),
                  isLight ? QColor(Qt::black) : QColor(Qt::white));
    }
}

} // namespace
} // namespace pelicarte
