/*
 * Sends synthetic key events to a TerminalView and compares what the recording host received with
 * the exact bytes expected. The fixture's press and release empty the recorder before each event,
 * so a result holds the output of that one key and nothing earlier. Terminal modes are switched by
 * feeding escape sequences to the view first, because the same key encodes differently under each
 * mode. The later tests cover the kitty keyboard flags, which stay in force on the view until
 * another sequence changes them.
 */
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/TerminalView.h"
#include "OutboundRecorder.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using Events = std::vector<std::string>;

class TerminalViewKeyboardTest : public ::testing::Test {
protected:
    // The size is in columns and rows. The recorder is emptied last, so output caused by the setup
    // can't reach a test.
    TerminalViewKeyboardTest() {
        view.setTerminalDelegate(&host);
        view.resize(80, 24);
        host.clear();
    }

    // sendEvent delivers synchronously, so the recorder is complete when this returns. keyCode
    // fills the event's native scan code, which stays 0 unless a test passes one.
    Events press(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
                 quint32 keyCode = 0) {
        host.clear();
        QKeyEvent event(QEvent::KeyPress, key, modifiers, keyCode, 0, 0, text);
        QCoreApplication::sendEvent(&view, &event);
        return host.events;
    }
    Events release(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
                   quint32 keyCode = 0) {
        host.clear();
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, keyCode, 0, 0, text);
        QCoreApplication::sendEvent(&view, &event);
        return host.events;
    }

    testing::OutboundRecorder host;
    TerminalView view;
};

TEST_F(TerminalViewKeyboardTest, LegacyKeysSendTheirSequences) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        Events expected;
    };
    // Each string is one outbound event: Alt+X sends Meta and the letter as two events, while
    // Alt+Right sends both bytes in one. Ctrl+Space needs the counted constructor, since a literal
    // would end at the NUL. The Alt+Right literal is split because "f" is a hex digit and would be
    // read as part of the escape.
    const Case cases[] = {
        {Qt::Key_Up, {}, {}, {"\x1b[A"}},
        {Qt::Key_F5, {}, {}, {"\x1b[15~"}},
        {Qt::Key_F1, {}, {}, {"\x1bOP"}},
        {Qt::Key_Delete, {}, {}, {"\x1b[3~"}},
        {Qt::Key_Space, Qt::ControlModifier, {}, {std::string(1, '\0')}},
        {Qt::Key_BracketLeft, Qt::ControlModifier, {}, {"\x1b"}},
        {Qt::Key_2, Qt::ControlModifier, {}, {""}},
        {Qt::Key_Left, Qt::ControlModifier, {}, {"\x1b[1;5D"}},
        {Qt::Key_Backspace, {}, {}, {"\x7f"}},
        {Qt::Key_Return, {}, "\r", {"\r"}},
        {Qt::Key_Tab, {}, "\t", {"\t"}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, {"\x1b[Z"}},
        // Alt+Shift+Tab: Meta then the backtab character (EM), not the sequence of Shift+Tab.
        {Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, {}, {"\x1b", "\x19"}},
        {Qt::Key_X, Qt::AltModifier, "x", {"\x1b", "x"}},
        {Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, "A", {"\x1b", "A"}},
        {Qt::Key_Right,
         Qt::AltModifier,
         {},
         {"\x1b"
          "f"}},
        {Qt::Key_A, {}, "a", {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(press(c.key, c.modifiers, c.text), c.expected) << c.key;
    }
}

TEST_F(TerminalViewKeyboardTest, ModesAndSettingsChangeWhatKeysSend) {
    view.feed(std::string_view("\x1b[?1h"));
    EXPECT_EQ(press(Qt::Key_Up), Events{"\x1bOA"});
    // Control-arrows ignore application cursor mode.
    EXPECT_EQ(press(Qt::Key_Right, Qt::ControlModifier), Events{"\x1b[1;5C"});
    view.backspaceSendsControlH = true;
    EXPECT_EQ(press(Qt::Key_Backspace), Events{"\x08"});
    // Without the Meta role, Alt adds no escape prefix and just the text goes out. The chord below
    // flips the setting back to true.
    view.optionAsMetaKey = false;
    EXPECT_EQ(press(Qt::Key_X, Qt::AltModifier, "x"), Events{"x"});
    press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(view.optionAsMetaKey);
}

TEST_F(TerminalViewKeyboardTest, PageUpScrollsTheNormalBufferAndIsSentOnTheAlternate) {
    // A hundred lines overflow the 24 rows, which gives Page Up something to scroll through.
    for (int i = 0; i < 100; ++i) {
        view.feed(std::string_view("line\r\n"));
    }
    const int bottom = view.terminal().buffer().yDisp();
    EXPECT_EQ(press(Qt::Key_PageUp), Events{});
    EXPECT_LT(view.terminal().buffer().yDisp(), bottom);

    view.feed(std::string_view("\x1b[?1049h"));
    EXPECT_EQ(press(Qt::Key_PageUp), Events{"\x1b[5~"});
    EXPECT_EQ(press(Qt::Key_PageDown), Events{"\x1b[6~"});
}

TEST_F(TerminalViewKeyboardTest, AKeyPressClearsTheSelection) {
    view.feed(std::string_view("hello"));
    view.selection().selectAll();
    // A modifier pressed alone must keep the selection, or shortcuts that act on it would lose it.
    press(Qt::Key_Shift, Qt::ShiftModifier, {}, 50);
    EXPECT_TRUE(view.selection().active());
    press(Qt::Key_F13);
    EXPECT_FALSE(view.selection().active());
}

TEST_F(TerminalViewKeyboardTest, KittyDisambiguateLetsPlainLettersThroughAsText) {
    // Pushes flag 1. Ctrl+A then becomes code 97 ("a") with modifier 5, which is 1 plus 4 for
    // Control.
    view.feed(std::string_view("\x1b[>1u"));
    EXPECT_EQ(press(Qt::Key_A, {}, "a", 38), Events{"a"});
    EXPECT_EQ(release(Qt::Key_A, {}, "a", 38), Events{});
    EXPECT_EQ(press(Qt::Key_Escape, {}, "\x1b"), Events{"\x1b[27u"});
    EXPECT_EQ(press(Qt::Key_A, Qt::ControlModifier, "\x01", 38), Events{"\x1b[97;5u"});
}

TEST_F(TerminalViewKeyboardTest, KittyReleasesFollowTheFlags) {
    // Flags 3 are 1 + 2, where 2 adds event types; ":3" marks a release. Return stays silent on
    // release until flag 8 joins in, as 11 = 8 + 2 + 1 does below.
    view.feed(std::string_view("\x1b[>3u"));
    EXPECT_EQ(release(Qt::Key_Return, {}, "\r"), Events{});
    EXPECT_EQ(release(Qt::Key_Return, Qt::ControlModifier, "\r"), Events{});
    EXPECT_EQ(release(Qt::Key_Right), Events{"\x1b[1;1:3C"});
    view.feed(std::string_view("\x1b[=11u"));
    EXPECT_EQ(release(Qt::Key_Return, {}, "\r"), Events{"\x1b[13;1:3u"});
}

TEST_F(TerminalViewKeyboardTest, KittyModifierKeysNeedReportAllKeys) {
    view.feed(std::string_view("\x1b[>8u"));
    // The event carries no modifiers, yet 2 (1 plus 1 for Shift) is reported: a press counts the
    // key itself. The release below carries Shift and reports 1, so there the key is taken out.
    EXPECT_EQ(press(Qt::Key_Shift, {}, {}, 50), Events{"\x1b[57441;2u"});
    EXPECT_EQ(release(Qt::Key_Shift, Qt::ShiftModifier, {}, 50), Events{});
    // 10 is 8 + 2. Releases need the event type flag as well as the one that reports all keys.
    view.feed(std::string_view("\x1b[=10u"));
    EXPECT_EQ(release(Qt::Key_Shift, Qt::ShiftModifier, {}, 50), Events{"\x1b[57441;1:3u"});
    view.kittyIsComposing = true;
    EXPECT_EQ(press(Qt::Key_Shift, {}, {}, 50), Events{});
}

TEST_F(TerminalViewKeyboardTest, KittyToggleChordIsConsumed) {
    view.feed(std::string_view("\x1b[>1u"));
    // The chord is handled before encoding, so nothing is sent even with a kitty flag set, and the
    // setting flips from true to false.
    EXPECT_EQ(press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier),
              Events{});
    EXPECT_FALSE(view.optionAsMetaKey);
}

TEST_F(TerminalViewKeyboardTest, UnhandledSelectorIsPrintedAndSendsNothing) {
    ::testing::internal::CaptureStdout();
    // Nothing may go to the host here; the printed text is compared in full, with its colon and
    // newline.
    host.clear();
    view.doCommand(EditingCommand::moveUpAndModifySelection);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Unhandle selector moveUpAndModifySelection:\n");
    EXPECT_TRUE(host.events.empty());
}

} // namespace
} // namespace kestrix
