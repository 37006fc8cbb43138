/*
 * Checks the keyboard rules that need no window: which chords become terminal bytes, how shortcuts
 * are labelled, and what Return and paste do in the composer. The functions take plain values and
 * return a decision or bytes, so the tests are mostly tables of input and outcome. The last test
 * covers draft text and a command that runs a callback.
 */
#include "PelicarteCore/model/AppShortcut.h"
#include "PelicarteCore/model/ComposerKeying.h"
#include "PelicarteCore/model/LineEditingTranslator.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using Key = KeyEvent::SpecialKey;

TEST(LineEditingTranslator, Chords) {
    struct Case {
        KeyEvent event;
        std::optional<QByteArray> bytes;
    };
    // With the first flag, a or left gives \x01, e or right \x05, and u or backspace \x15. With
    // the second, the arrows and delete keys give an escape sequence. Both together, or the third
    // flag, give nothing, while the last flag makes no difference. Non-empty characters outrank
    // the special key: "x" with the left arrow gives nothing. Literals such as "\x1b" "b" are
    // split because b, d and f are hex digits and would otherwise join the escape.
    const Case cases[] = {
        {{"a", {}, true, false, false, false}, QByteArray("\x01")},
        {{"A", {}, true, false, false, true}, QByteArray("\x01")},
        {{"e", {}, true, false, false, false}, QByteArray("\x05")},
        {{"k", {}, true, false, false, false}, QByteArray("\x0b")},
        {{"u", {}, true, false, false, false}, QByteArray("\x15")},
        {{"x", Key::leftArrow, true, false, false, false}, std::nullopt},
        {{"", Key::leftArrow, true, false, false, false}, QByteArray("\x01")},
        {{{}, Key::rightArrow, true, false, false, false}, QByteArray("\x05")},
        {{{}, Key::backspace, true, false, false, false}, QByteArray("\x15")},
        {{{}, Key::forwardDelete, true, false, false, false}, std::nullopt},
        {{{}, Key::leftArrow, true, true, false, false}, std::nullopt},
        {{{}, Key::leftArrow, false, true, false, true},
         QByteArray("\x1b"
                    "b")},
        {{{}, Key::rightArrow, false, true, false, false},
         QByteArray("\x1b"
                    "f")},
        {{{}, Key::backspace, false, true, false, false}, QByteArray("\x1b\x7f")},
        {{{}, Key::forwardDelete, false, true, false, false},
         QByteArray("\x1b"
                    "d")},
        {{{}, Key::leftArrow, false, true, true, false}, std::nullopt},
        {{"a", {}, false, true, false, false}, std::nullopt},
        {{{}, Key::leftArrow, false, false, false, false}, std::nullopt},
    };
    // The index is printed to identify the failing row.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(LineEditingTranslator::translate(cases[i].event), cases[i].bytes) << i;
}

TEST(AppShortcut, LabelsUseLinuxKeyNames) {
    EXPECT_EQ(AppShortcuts::dictate().label(), "Ctrl+Shift+T");
    // Modifiers appear in a fixed order, and the key "x" is shown as a capital.
    EXPECT_EQ((AppShortcut{"x", true, true, true, true}).label(), "Ctrl+Meta+Alt+Shift+X");
    EXPECT_EQ(AppShortcuts::findInTerminal().displayedWithShortcut("Find"), "Find (Ctrl+Shift+F)");
}

TEST(ComposerKeying, ReturnSendAndPaste) {
    // Two spaces can't be sent, so Return is swallowed and doesn't add a line. A true first
    // argument, as in the next check, asks for the newline instead.
    EXPECT_EQ(ComposerKeying::returnAction(false, ComposerKeying::canSend("  ", false, false)),
              ComposerReturnAction::consume);
    EXPECT_EQ(ComposerKeying::returnAction(true, false), ComposerReturnAction::insertNewline);
    EXPECT_EQ(ComposerKeying::returnAction(false, true), ComposerReturnAction::send);
    // The text is trimmed before sending, " \nok \n" going out as "ok". Either of the two flags
    // blocks the send even when there is text, as the next two checks show.
    EXPECT_EQ(ComposerKeying::sendOutcome(" \nok \n", false, false),
              ComposerSendOutcome::send("ok"));
    EXPECT_EQ(ComposerKeying::sendOutcome("ok", true, false), ComposerSendOutcome::noSend());
    EXPECT_EQ(ComposerKeying::sendOutcome("ok", false, true), ComposerSendOutcome::noSend());
    EXPECT_EQ(ComposerKeying::pasteAction(false, true), ComposerPasteAction::handleAsAttachment);
    EXPECT_EQ(ComposerKeying::pasteAction(false, false), ComposerPasteAction::passThroughToField);
}

TEST(BriefDraftPreservation, KeepsTheDraftAsWritten) {
    EXPECT_FALSE(BriefDraftPreservation::textToType("  "));
    // The newline survives here, in contrast to sendOutcome. Blank text still yields nothing.
    EXPECT_EQ(BriefDraftPreservation::textToType("do it\n"), QString("do it\n"));
    int collapsed = 0;
    // The callback must be skipped when the command is unavailable, so two calls leave the count
    // at 1.
    CompressWindowCommand::performIfAvailable(false, [&] { ++collapsed; });
    CompressWindowCommand::performIfAvailable(true, [&] { ++collapsed; });
    EXPECT_EQ(collapsed, 1);
}
