#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/FindPasteboard.h"
#include "Kestrix/view/TerminalFindBarView.h"
#include "Kestrix/view/TerminalView.h"
#include "OutboundRecorder.h"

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
        view.resize(80, 24);
        host.clear();
    }

    void pasteText(const QString& text) {
        QApplication::clipboard()->setText(text);
        host.clear();
        view.paste();
    }
    QAction* action(TerminalView::EditAction kind) {
        for (QAction* a : view.actions()) {
            if (a->data().toInt() == int(kind)) {
                return a;
            }
        }
        return nullptr;
    }

    testing::OutboundRecorder host;
    TerminalView view;
};

TEST_F(TerminalViewTextInputTest, PasteIsBracketedOnlyInBracketedMode) {
    pasteText("ls\n");
    EXPECT_EQ(host.events, Events{"ls\n"});
    view.feed(std::string_view("\x1b[?2004h"));
    pasteText("ls\n");
    EXPECT_EQ(host.events, (Events{"\x1b[200~", "ls\n", "\x1b[201~"}));
    pasteText("");
    EXPECT_EQ(host.events, (Events{"\x1b[200~", "", "\x1b[201~"}));
}

TEST_F(TerminalViewTextInputTest, PastedTextCannotEndTheBracket) {
    view.feed(std::string_view("\x1b[?2004h"));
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
    EXPECT_EQ(host.events, Events{"\xc3\xa9"});
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(view.caretFrame()));
}

TEST_F(TerminalViewTextInputTest, OverlayNearTheRightEdgeMovesLeft) {
    view.QWidget::resize(400, 300);
    view.feed(std::string(size_t(view.terminal().cols() - 1), 'x'));
    view.updateCursorPosition();
    view.setMarkedText(QStringLiteral("a long composed text"), {0, 0});
    const QLabel* overlay = view.markedTextOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->geometry().right() + 1, view.width());
}

TEST_F(TerminalViewTextInputTest, KittyTextPathsForCommittedText) {
    view.feed(std::string_view("\x1b[>25u"));
    view.insertText(QStringLiteral("ab"), false);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0], "\x1b[0;;97:98u");
    host.clear();
    view.optionAsMetaKey = false;
    QKeyEvent optionA(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, 38, 0, 0,
                      QStringLiteral("\u00e5"));
    QCoreApplication::sendEvent(&view, &optionA);
    EXPECT_EQ(host.events, Events{"\xc3\xa5"});
}

TEST_F(TerminalViewTextInputTest, SelectedRangeWithoutSelectionIsTheCursor) {
    view.feed(std::string_view("\x1b[3;6H"));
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
