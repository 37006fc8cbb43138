/*
 * Drives a read-only text view with mouse, keyboard and accessibility calls, inside a scroll area
 * that does the vertical scrolling while the view scrolls sideways itself. A fixture shows the
 * window under a window manager shared by the suite, turns line and column into a point, and plays
 * drags from such points. The view keeps a running count of lines laid out, which the first test
 * reads before and after a paint to see that only visible lines cost anything. The others check
 * selection, both clipboards, the context menu and the sideways range.
 */
#include "PelicarteKit/reading/views/RawTranscriptTextView.h"
#include "support/OnboardingScreenshots.h"

#include "support/SuiteWindowManager.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The view in a vertical scroll area of a shown window, as the overlay holds it.
class RawTranscriptTextViewGuiTest : public ::testing::Test {
protected:
    // The window manager is started once for all tests here and has to be running before a test
    // shows its window.
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    RawTranscriptTextViewGuiTest() {
        // A resizable widget follows the width of the scroll area, so only the view's height can
        // exceed what is in view.
        scroller.setWidgetResizable(true);
        scroller.setFrameShape(QFrame::NoFrame);
        scroller.setWidget(view);
        scroller.setWindowTitle(QStringLiteral("Raw transcript"));
        view->setAccessibleName(QStringLiteral("Raw transcript"));
        scroller.resize(400, 300);
    }

    // The text is set before the window appears, so the first layout already has its lines. A
    // failed assertion leaves only this function, and the calling test goes on.
    void show(const QString& text) {
        view->setText(text);
        ASSERT_TRUE(testing::SuiteWindowManager::showExposed(scroller));
        // Lets events queued by showing the window run, so that the tests start from a settled
        // layout.
        QCoreApplication::processEvents();
    }

    // The middle of a character cell of the view's monospace font.
    QPoint cell(qsizetype line, int column) const {
        // The point is halfway down the line but only a tenth of a character past the column's
        // left edge, so it resolves to the position before that character: cell(0, 6) in "alpha
        // beta" lies just before the b.
        const QFontMetricsF metrics(view->font());
        return QPointF(RawTranscriptTextView::margin +
                           (column + 0.1) * metrics.horizontalAdvance(u'M'),
                       RawTranscriptTextView::margin + (qreal(line) + 0.5) * metrics.lineSpacing())
            .toPoint();
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* const lines = view->viewport();
        QTest::mousePress(lines, Qt::LeftButton, modifiers, from);
        // The move event is built by hand because it must carry the held left button and the
        // modifiers, which QTest::mouseMove takes no arguments for.
        QMouseEvent move(QEvent::MouseMove, to, lines->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QApplication::sendEvent(lines, &move);
        QTest::mouseRelease(lines, Qt::LeftButton, modifiers, to);
    }
    QAction* menuAction(QMenu& menu, const QString& text) const {
        // The whole text has to match, with its mnemonic ampersand, as in "&Copy". No match gives
        // null.
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    QScrollArea scroller;
    // The scroll area takes ownership when the constructor passes the view to setWidget, so the
    // fixture does not delete it.
    RawTranscriptTextView* view = new RawTranscriptTextView;
};

TEST_F(RawTranscriptTextViewGuiTest, OnlyTheLinesInTheScrollAreasViewAreLaidOut) {
    QStringList lines;
    for (int line = 0; line < 20000; ++line)
        lines.append(QStringLiteral("%1  build step finished").arg(line));
    show(lines.join(u'\n'));
    const qreal lineHeight = QFontMetricsF(view->font()).lineSpacing();
    EXPECT_GE(view->height(), int(20000 * lineHeight)) << "the view is as tall as all its lines";
    // Two more lines than fit in 300 pixels allow for the ones cut at the top and bottom edges: at
    // 15 pixels a line that is 20 + 2.
    const int visibleLines = int(300 / lineHeight) + 2;

    // The count only means something as a difference once the view has been painted before, so
    // later checks subtract a value taken just ahead of the paint.
    const qsizetype shown = view->laidOutLineCount();
    EXPECT_GT(shown, 0);
    EXPECT_LE(shown, 2 * visibleLines) << "a first show lays out more than what is in view";

    scroller.verticalScrollBar()->setValue(scroller.verticalScrollBar()->maximum() / 2);
    const qsizetype before = view->laidOutLineCount();
    const QImage middle = scroller.grab().toImage();
    EXPECT_LE(view->laidOutLineCount() - before, visibleLines + 1);

    // A paint of a rectangle three lines high lays out those lines alone.
    QCoreApplication::processEvents();
    // Pending events were run first, so a paint left over from scrolling is not counted with the
    // strip.
    const qsizetype beforeStrip = view->laidOutLineCount();
    const int top = int(RawTranscriptTextView::margin + 10000 * lineHeight);
    // repaint paints at once, where update would leave the paint for the event loop and the count
    // unchanged.
    view->viewport()->repaint(QRect(0, top, view->width(), int(3 * lineHeight)));
    // A strip three lines high that starts partway into a line touches four.
    EXPECT_LE(view->laidOutLineCount() - beforeStrip, 4);

    // Up and down go to the scroll area around the view.
    view->setFocus();
    const int scrolled = scroller.verticalScrollBar()->value();
    // The view is as tall as its text and has nothing to scroll vertically, so the key must reach
    // the scroll area.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_GT(scroller.verticalScrollBar()->value(), scrolled);
    testing::keepScreenshot(middle, QStringLiteral("raw-transcript-middle"));
}

TEST_F(RawTranscriptTextViewGuiTest, ADragSelectsAcrossLinesAndCopyTakesIt) {
    show(QStringLiteral("alpha beta\ngamma\ndelta"));
    drag(cell(0, 6), cell(2, 2));
    EXPECT_EQ(view->selectedText(), QStringLiteral("beta\ngamma\nde"));
    // The mouse selection buffer exists only on some platforms, and the check after this one reads
    // it.
    ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection),
              QStringLiteral("beta\ngamma\nde"));

    // Backwards over one line, then a shift-click that moves its end.
    drag(cell(1, 4), cell(1, 1));
    // The drag starts before column 4 and ends before column 1, so it takes characters 1 to 3 of
    // "gamma". The start at column 4 stays as the anchor.
    EXPECT_EQ(view->selectedText(), QStringLiteral("amm"));
    // With shift, a press and release at one point moves only the free end, so the selection now
    // runs from the start of the text to the old anchor.
    drag(cell(0, 0), cell(0, 0), Qt::ShiftModifier);
    EXPECT_EQ(view->selectedText(), QStringLiteral("alpha beta\ngamm"));

    view->setFocus();
    // Emptied first, so what is read next can only have come from the copy key.
    QApplication::clipboard()->clear();
    QTest::keySequence(view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha beta\ngamm"));
    QTest::keySequence(view, QKeySequence::SelectAll);
    EXPECT_EQ(view->selectedText(), view->text());

    testing::keepScreenshot(scroller.grab().toImage(), QStringLiteral("raw-transcript-selected"));
}

TEST_F(RawTranscriptTextViewGuiTest, ADoubleClickTakesAWordAndATripleClickItsLine) {
    show(QStringLiteral("$ make check-all\nall 12 passed"));
    QWidget* const lines = view->viewport();
    // Column 8 is the h of "check". The hyphen ends the word, so "all" is not taken.
    QTest::mouseDClick(lines, Qt::LeftButton, {}, cell(0, 8));
    EXPECT_EQ(view->selectedText(), QStringLiteral("check"));
    EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("check"));
    // A press at the same place right after the double click counts as the third click and takes
    // the line with its break.
    QTest::mousePress(lines, Qt::LeftButton, {}, cell(0, 8));
    QTest::mouseRelease(lines, Qt::LeftButton, {}, cell(0, 8));
    EXPECT_EQ(view->selectedText(), QStringLiteral("$ make check-all\n"));

    // A click long after the double click starts afresh; the last line has no break to take.
    QTest::mouseDClick(lines, Qt::LeftButton, {}, cell(1, 1));
    EXPECT_EQ(view->selectedText(), QStringLiteral("all"));
    // The delay passes the double-click interval, so this is a single click again and clears the
    // selection.
    QTest::mouseClick(lines, Qt::LeftButton, {}, cell(1, 1),
                      QApplication::doubleClickInterval() + 10);
    EXPECT_EQ(view->selectedText(), QString());
    QTest::mouseDClick(lines, Qt::LeftButton, {}, cell(1, 5));
    QTest::mouseClick(lines, Qt::LeftButton, {}, cell(1, 5));
    EXPECT_EQ(view->selectedText(), QStringLiteral("all 12 passed"));
}

TEST_F(RawTranscriptTextViewGuiTest, ANewTextKeepsTheSelectionWhereItStillLies) {
    show(QStringLiteral("first line\nsecond line"));
    // The first line and its break take 11 characters, so "second" covers offsets 11 to 17.
    drag(cell(1, 0), cell(1, 6));
    ASSERT_EQ(view->selectedText(), QStringLiteral("second"));
    view->setText(QStringLiteral("first line\nsecond line\nthird line"));
    EXPECT_EQ(view->selectedText(), QStringLiteral("second")) << "a longer text";
    // The new text is 14 characters long, so the selection's end moves back from 17 to 14 while
    // its start stays at 11.
    view->setText(QStringLiteral("first line\nsec"));
    EXPECT_EQ(view->selectedText(), QStringLiteral("sec")) << "cut back to what is left";
    // Now the start lies beyond the end of the text as well, and nothing stays selected.
    view->setText(QStringLiteral("one"));
    EXPECT_EQ(view->selectedText(), QString());
}

TEST_F(RawTranscriptTextViewGuiTest, ScreenReadersReadTheTextAndItsSelection) {
    show(QStringLiteral("alpha beta\ngamma"));
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(accessible, nullptr);
    // The role is that of an editable text, so the read-only state is what tells a screen reader
    // that typing does nothing.
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_TRUE(accessible->state().multiLine);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Raw transcript"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("alpha beta\ngamma"));
    QAccessibleTextInterface* const text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    // The line break counts as a character: 10 + 1 + 5 makes 16, and "gamma" covers 11 up to but
    // not including 16.
    EXPECT_EQ(text->characterCount(), 16);
    EXPECT_EQ(text->text(11, 16), QStringLiteral("gamma"));

    drag(cell(0, 6), cell(1, 2));
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    // Column 2 of the second line is offset 11 + 2 = 13, and the end is exclusive.
    EXPECT_EQ(std::pair(start, end), std::pair(6, 13));
    text->setSelection(0, 0, 5);
    EXPECT_EQ(view->selectedText(), QStringLiteral("alpha"));
    EXPECT_EQ(text->offsetAtPoint(view->viewport()->mapToGlobal(cell(1, 3))), 14);
    EXPECT_TRUE(text->characterRect(14).contains(view->viewport()->mapToGlobal(cell(1, 3))));
}

TEST_F(RawTranscriptTextViewGuiTest, TheContextMenuCopiesOnlyASelectionAndSelectsAll) {
    show(QStringLiteral("one\ntwo"));
    // The caller owns the menu it is given.
    std::unique_ptr<QMenu> menu(view->createContextMenu());
    EXPECT_FALSE(menuAction(*menu, QStringLiteral("&Copy"))->isEnabled());
    menuAction(*menu, QStringLiteral("Select All"))->trigger();
    EXPECT_EQ(view->selectedText(), QStringLiteral("one\ntwo"));

    // The first menu was built while nothing was selected, so Copy is tried on one built with the
    // selection in place.
    menu.reset(view->createContextMenu());
    QApplication::clipboard()->clear();
    menuAction(*menu, QStringLiteral("&Copy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one\ntwo"));
}

TEST_F(RawTranscriptTextViewGuiTest, LongLinesScrollSidewaysAndTabsWidenTheRange) {
    // A tab is one character but reaches the next tab stop: the width guessed from the longest
    // line's characters is too small until the line is laid out.
    show(QString(300, u'x') + u'\n' + QString(200, u'\t') + u'x');
    EXPECT_EQ(view->lineCount(), 2);
    QScrollBar* const sideways = view->horizontalScrollBar();
    // Text layouts put a tab stop every 80 pixels unless told otherwise.
    const qreal tabbed = 200 * 80.0;
    // If 300 letters were wider than the tabs, the guess from the character count would already be
    // wide enough and the wait below would prove nothing.
    ASSERT_GT(tabbed, QFontMetricsF(view->font()).horizontalAdvance(QString(300, u'x')));
    // The range grows only after the tabbed line is laid out, so it is waited for. Its maximum is
    // the content's width less the part already in view, so 16000 pixels in a viewport of 400 need
    // at least 15600.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return sideways->maximum() >= int(tabbed) - view->viewport()->width();
    })) << sideways->maximum()
        << " short of " << tabbed;

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_GT(sideways->value(), 0);
    const qreal lineHeight = QFontMetricsF(view->font()).lineSpacing();
    // Two lines without wrapping stay under three line heights plus margins and the scroll bar,
    // whereas wrapping 16000 pixels of tabs would add dozens of lines.
    EXPECT_LT(view->height(), int(3 * lineHeight + 2 * RawTranscriptTextView::margin) +
                                  sideways->sizeHint().height())
        << "the lines were wrapped";
}

} // namespace
} // namespace pelicarte
