/*
 * Checks text on its way in and out of the view: paste, copy, composed text, kitty encoding, find
 * and input-method queries. A recorder acts as the view's delegate, so whatever the view sends is
 * compared as a list of chunks and has to be cleared between steps. The find tests fill the
 * scrollback with numbered rows, so a row's number is also its buffer line and gives the expected
 * scroll position.
 */
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/FindPasteboard.h"
#include "Kestrix/view/TerminalFindBarView.h"
#include "Kestrix/view/TerminalView.h"
#include "OutboundRecorder.h"
#include "ViewFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using Events = std::vector<std::string>;

class TerminalViewTextInputTest : public ::testing::Test {
protected:
    TerminalViewTextInputTest() {
        view.setTerminalDelegate(&host);
        // The view's own resize counts columns and rows; QWidget::resize, which it hides, takes
        // pixels.
        view.resize(80, 24);
        host.clear();
    }

    void pasteText(const QString& text) {
        QApplication::clipboard()->setText(text);
        host.clear();
        view.paste();
    }
    // Finds an action by the EditAction value stored in its data. The result is null when none
    // matches, and the callers use it unchecked.
    QAction* action(TerminalView::EditAction kind) {
        for (QAction* a : view.actions()) {
            if (a->data().toInt() == int(kind)) {
                return a;
            }
        }
        return nullptr;
    }

    // Declared before the view so that it is destroyed after it and the delegate pointer stays
    // valid for the view's whole life.
    testing::OutboundRecorder host;
    TerminalView view;
};

TEST_F(TerminalViewTextInputTest, PasteIsBracketedOnlyInBracketedMode) {
    pasteText("ls\n");
    EXPECT_EQ(host.events, Events{"ls\n"});
    view.feed(std::string_view("\x1b[?2004h"));
    pasteText("ls\n");
    EXPECT_EQ(host.events, (Events{"\x1b[200~", "ls\n", "\x1b[201~"}));
    // An empty paste still sends both markers, with an empty chunk between them.
    pasteText("");
    EXPECT_EQ(host.events, (Events{"\x1b[200~", "", "\x1b[201~"}));
}

TEST_F(TerminalViewTextInputTest, PastedTextCannotEndTheBracket) {
    view.feed(std::string_view("\x1b[?2004h"));
    // Left in, the end marker inside the text would close the bracket early and the rest would
    // read as typed input. Only the marker's six bytes are dropped.
    pasteText("echo hi\x1b[201~rm -rf ~\n");
    EXPECT_EQ(host.events, (Events{"\x1b[200~", "echo hirm -rf ~\n", "\x1b[201~"}));
}

TEST_F(TerminalViewTextInputTest, CopyPutsTheSelectionOnTheClipboard) {
    view.feed(std::string_view("copy me"));
    EXPECT_FALSE(action(TerminalView::EditAction::copy)->isEnabled());
    view.selection().selectAll();
    view.updateEditActions();
    EXPECT_TRUE(action(TerminalView::EditAction::copy)->isEnabled());
    EXPECT_TRUE(action(TerminalView::EditAction::paste)->isEnabled());
    action(TerminalView::EditAction::copy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "copy me");
}

TEST_F(TerminalViewTextInputTest, ComposedTextShowsAtTheCaretAndCommitSendsIt) {
    QInputMethodEvent compose(QStringLiteral("\u00b4"), {});
    QCoreApplication::sendEvent(&view, &compose);
    EXPECT_TRUE(view.kittyIsComposing);
    ASSERT_NE(view.markedTextOverlay(), nullptr);
    EXPECT_EQ(view.markedTextOverlay()->text(), QStringLiteral("\u00b4"));
    EXPECT_TRUE(host.events.empty());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(&view, &commit);
    EXPECT_EQ(view.markedTextOverlay(), nullptr);
    // U+00E9 goes out as its two UTF-8 bytes; the composed accent itself was never sent.
    EXPECT_EQ(host.events, Events{"\xc3\xa9"});
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(view.caretFrame()));
}

TEST_F(TerminalViewTextInputTest, OverlayNearTheRightEdgeMovesLeft) {
    view.QWidget::resize(400, 300);
    // Filling all columns but the last leaves the cursor in the last cell, where a long overlay
    // would run past the edge.
    view.feed(std::string(size_t(view.terminal().cols() - 1), 'x'));
    view.updateCursorPosition();
    view.setMarkedText(QStringLiteral("a long composed text"), {0, 0});
    const QLabel* overlay = view.markedTextOverlay();
    ASSERT_NE(overlay, nullptr);
    // QRect::right() is the last pixel inside the rectangle, hence the added one.
    EXPECT_EQ(overlay->geometry().right() + 1, view.width());
}

TEST_F(TerminalViewTextInputTest, KittyTextPathsForCommittedText) {
    // Flags 25 are 1 + 8 + 16: disambiguate keys, report all keys as escape codes, and report the
    // associated text.
    view.feed(std::string_view("\x1b[>25u"));
    view.insertText(QStringLiteral("ab"), false);
    ASSERT_EQ(host.events.size(), 1u);
    // Committed text belongs to no key, so the key code is 0, the modifiers are empty and the text
    // follows as code points: 97 for a, 98 for b.
    EXPECT_EQ(host.events[0], "\x1b[0;;97:98u");
    host.clear();
    // With Alt not acting as meta, the character the layout produced is sent as plain UTF-8, even
    // under the kitty flags.
    view.optionAsMetaKey = false;
    QKeyEvent optionA(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, 38, 0, 0,
                      QStringLiteral("\u00e5"));
    QCoreApplication::sendEvent(&view, &optionA);
    EXPECT_EQ(host.events, Events{"\xc3\xa5"});
}

TEST_F(TerminalViewTextInputTest, SelectedRangeWithoutSelectionIsTheCursor) {
    view.feed(std::string_view("\x1b[3;6H"));
    // The escape sequence counts from one, so 3;6 is row 2, column 5, and the index is 2 * 80 + 5
    // = 165.
    EXPECT_EQ(view.selectedRange(), (TerminalView::TextRange{165, 0}));
}

class TerminalViewFindTest : public TerminalViewTextInputTest {
protected:
    TerminalViewFindTest() {
        view.show();
        for (int i = 0; i < 100; ++i) {
            view.feed("row " + std::to_string(i) + (i == 3 ? " needle" : "") + "\r\n");
        }
    }
};

TEST_F(TerminalViewFindTest, HitAboveTheScreenIsSelectedAndScrolledToTheMiddle) {
    EXPECT_TRUE(view.findNext("row 60", {}, true));
    EXPECT_EQ(view.terminal().buffer().yDisp(), 60 - 12);
    EXPECT_EQ(view.selection().getSelectedText(), "row 60");
    EXPECT_TRUE(view.findNext("needle", {}, true));
    // Centring row 3 would need 3 - 12, which is negative, so the scroll position stops at 0.
    EXPECT_EQ(view.terminal().buffer().yDisp(), 0);
    EXPECT_FALSE(view.findNext("absent", {}, true));
    EXPECT_FALSE(view.selection().active());
}

TEST_F(TerminalViewFindTest, FindBarKeysReachTheView) {
    FindPasteboard::setString({});
    view.performFindPanelAction(TerminalView::EditAction::showFind);
    TerminalFindBarView* bar = view.findBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The search runs while typing and stops at row 9. Return then moves on to row 90, the next
    // line that contains the same text, and Shift+Return comes back.
    QTest::keyClicks(bar->searchField(), "row 9");
    EXPECT_EQ(view.selection().getSelectedText(), "row 9");
    EXPECT_EQ(FindPasteboard::string(), "row 9");
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
    EXPECT_EQ(view.selection().start.row, 90);
    QTest::keyClick(bar->searchField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view.selection().start.row, 9);
    QTest::keyClick(bar->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    // The find string stays for the next command with the bar closed.
    view.performFindPanelAction(TerminalView::EditAction::findNext);
    EXPECT_EQ(view.selection().start.row, 90);
}

} // namespace
} // namespace kestrix

namespace kestrix {
namespace {

// An input method asks where the cursor is and what text surrounds it, to place its window and
// to know what it composes against.
TEST(TerminalViewInputMethodTest, QueriesAnswerFromTheBuffer) {
    TerminalView view(testing::pinnedFont());
    view.resize(40, 10);
    // Wide characters take two cells but one UTF-16 unit each; the cursor ends before " log".
    view.feed(std::string_view("first line\r\n$ git \u4e16\u754c log\x1b[4D"));
    const Qt::InputMethodQueries asked = Qt::ImCursorRectangle | Qt::ImSurroundingText |
                                         Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImHints |
                                         Qt::ImEnabled;
    QInputMethodQueryEvent query(asked);
    QCoreApplication::sendEvent(&view, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    // The cursor is in cell 10 of row 1: six narrow cells, then two wide characters of two cells
    // each. Cells are 8 by 16 pixels.
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRectF(), QRectF(10 * 8, 16, 8, 16));
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(),
              QStringLiteral("$ git \u4e16\u754c log"));
    // The same place counted in UTF-16 units is 6 + 2 = 8, the offset that fits the surrounding
    // text.
    EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 8);
    EXPECT_EQ(query.value(Qt::ImAnchorPosition).toInt(), 8);
    const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoAutoUppercase));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));

    // A selection on the cursor's row anchors at its start.
    view.selection().setSelection({2, 1}, {5, 1});
    QInputMethodQueryEvent selected(Qt::ImAnchorPosition | Qt::ImCursorPosition);
    QCoreApplication::sendEvent(&view, &selected);
    EXPECT_EQ(selected.value(Qt::ImAnchorPosition).toInt(), 2);
    EXPECT_EQ(selected.value(Qt::ImCursorPosition).toInt(), 8);

    // The cell under a point, as a grid index.
    EXPECT_EQ(view.characterIndex(QPointF(3 * 8 + 2, 16 + 5)), 40 + 3);
}

} // namespace
} // namespace kestrix
