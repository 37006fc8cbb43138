/*
 * Turns made-up Qt key events into KeyInput values and checks what the key tables make of them:
 * editing commands, Kitty functional keys, modifier sets and base layout characters. Two text
 * helpers are tested directly on strings: the mapping to control bytes and the removal of
 * bracketed paste end markers. Nothing here needs a window or a running terminal.
 */
#include "Kestrix/view/BracketedPaste.h"
#include "Kestrix/view/EditingCommand.h"
#include "Kestrix/view/KeyInput.h"
#include "Kestrix/view/KittyKeyMapping.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using F = KittyFunctionalKey;

// keyCode goes into the event's native scan code, which the Kitty lookups read. Left at 0, it
// gives them no keycode to match, so they must fall back on the Qt key and the keypad flag.
KeyInput keyFor(int qtKey, Qt::KeyboardModifiers modifiers = {}, const QString& text = {},
                quint32 keyCode = 0) {
    const QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, keyCode, 0, 0, text);
    return KeyInput::fromEvent(event);
}

// The events carry no text, so the characters must come from the key and Shift alone. Control+A
// gives "a", not the control byte 0x01, and Alt+Shift+A gives "A". Arrow and function keys give
// scalars from 0xF700 up, while Shift by itself gives an empty string.
TEST(KeyInputTest, CharactersIgnoringModifiersKeepOnlyShift) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
    };
    const Case cases[] = {
        {Qt::Key_X, Qt::AltModifier, "x"},
        {Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, "A"},
        {Qt::Key_A, Qt::ControlModifier, "a"},
        {Qt::Key_BracketLeft, Qt::ControlModifier, "["},
        {Qt::Key_Space, Qt::ControlModifier, " "},
        {Qt::Key_Return, {}, "\r"},
        {Qt::Key_Backspace, {}, QString(QChar(0x7f))},
        {Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier, QString(QChar(0x19))},
        {Qt::Key_Right, Qt::AltModifier, QString(QChar(0xF703))},
        {Qt::Key_F5, {}, QString(QChar(0xF708))},
        {Qt::Key_Shift, Qt::ShiftModifier, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyFor(c.key, c.modifiers).charactersIgnoringModifiers, c.expected) << c.key;
    }
}

TEST(KeyInputTest, ModifierFlagsAndFunctionBlock) {
    const KeyInput key =
        keyFor(Qt::Key_8, Qt::KeypadModifier | Qt::MetaModifier | Qt::ControlModifier);
    EXPECT_TRUE(key.keypad);
    EXPECT_TRUE(key.super);
    EXPECT_TRUE(key.control);
    EXPECT_FALSE(key.alt);
    // The keypad flag does not make a digit a function key.
    EXPECT_FALSE(key.functionScalar);
    EXPECT_EQ(keyFor(Qt::Key_PageUp).functionScalar, char32_t(0xF72C));
    // Function keys are numbered in sequence: F5 is 0xF708, so F35 is 30 further on, at 0xF726.
    EXPECT_EQ(keyFor(Qt::Key_F35).functionScalar, char32_t(0xF726));
}

TEST(EditingCommandTest, KeysGiveTheirSelectors) {
    EXPECT_EQ(editingCommandForKey(keyFor(Qt::Key_Return)), EditingCommand::insertNewline);
    EXPECT_EQ(editingCommandForKey(keyFor(Qt::Key_Enter, Qt::KeypadModifier)),
              EditingCommand::insertNewline);
    EXPECT_EQ(editingCommandForKey(keyFor(Qt::Key_Backtab, Qt::ShiftModifier)),
              EditingCommand::insertBacktab);
    EXPECT_EQ(editingCommandForKey(keyFor(Qt::Key_Up)), EditingCommand::moveUp);
    EXPECT_EQ(editingCommandForKey(keyFor(Qt::Key_Home)),
              EditingCommand::scrollToBeginningOfDocument);
    // A key that just types text has no command, so the caller gets nullopt.
    EXPECT_EQ(editingCommandForKey(keyFor(Qt::Key_A, {}, "a")), std::nullopt);
    EXPECT_EQ(editingCommandName(EditingCommand::moveUpAndModifySelection),
              "moveUpAndModifySelection:");
}

TEST(KittyKeyMappingTest, FunctionalKeysByKeycodeKeypadFlagAndScalar) {
    // The keypad's 8 is keypad8 by its keycode, even when Num Lock is off and it types Up.
    EXPECT_EQ(KittyKeyMapping::kittyFunctionalKey(keyFor(Qt::Key_Up, Qt::KeypadModifier, {}, 80)),
              F::keypad8);
    EXPECT_EQ(KittyKeyMapping::kittyFunctionalKey(keyFor(Qt::Key_Up, {}, {}, 111)), F::up);
    // With no keycode to go by, the keypad flag picks keypadHome over the plain Home key.
    EXPECT_EQ(KittyKeyMapping::kittyFunctionalKey(keyFor(Qt::Key_Home, Qt::KeypadModifier)),
              F::keypadHome);
    EXPECT_EQ(KittyKeyMapping::kittyFunctionalKey(keyFor(Qt::Key_F13)), F::f13);
    EXPECT_EQ(KittyKeyMapping::kittyFunctionalKey(keyFor(Qt::Key_Delete)), F::delete_);
    // Return and ordinary letters are not functional keys here, whether or not a keycode is given.
    EXPECT_EQ(KittyKeyMapping::kittyFunctionalKey(keyFor(Qt::Key_Return)), std::nullopt);
    EXPECT_EQ(KittyKeyMapping::kittyFunctionalKey(keyFor(Qt::Key_A, {}, "a", 38)), std::nullopt);
}

TEST(KittyKeyMappingTest, KeypadTextAndTables) {
    const KeyInput seven = keyFor(Qt::Key_7, Qt::KeypadModifier, "7", 79);
    EXPECT_EQ(KittyKeyMapping::kittyTextForFunctionalKey(F::keypad7, seven), "7");
    // The answer depends on the functional key asked about: the same event, with text "7", gives
    // nothing for keypadEnter.
    EXPECT_EQ(KittyKeyMapping::kittyTextForFunctionalKey(F::keypadEnter, seven), std::nullopt);
    EXPECT_EQ(KittyKeyMapping::kittyBaseLayoutKeyMap().size(), 48u);
    EXPECT_EQ(KittyKeyMapping::kittyBaseLayoutKeyMap().at(38), U'a');
    EXPECT_EQ(KittyKeyMapping::kittyBaseLayoutKeyMap().at(49), U'`');
    EXPECT_EQ(KittyKeyMapping::kittyModifierKey(50), F::leftShift);
    EXPECT_EQ(KittyKeyMapping::kittyModifierKey(134), F::rightSuper);
    // Keycode 38 is in the base layout map as "a", but it is no modifier.
    EXPECT_EQ(KittyKeyMapping::kittyModifierKey(38), std::nullopt);
}

// Alt is reported if either flag is true and dropped when both are false. Super is reported in all
// three calls.
TEST(KittyKeyMappingTest, AltCountsOnlyAsMeta) {
    const KeyInput key = keyFor(Qt::Key_A, Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(KittyKeyMapping::modifiers(key, true),
              KittyKeyboardModifiers::alt | KittyKeyboardModifiers::super);
    EXPECT_EQ(KittyKeyMapping::modifiers(key, false), KittyKeyboardModifiers::super);
    EXPECT_EQ(KittyKeyMapping::modifiers(key, false, true),
              KittyKeyboardModifiers::alt | KittyKeyboardModifiers::super);
}

// Most results are the low five bits of the character: "a" is 0x61 and gives 0x01, "Z" is 0x5A and
// gives 0x1A. "6" is a case of its own that matches "^", as its low bits would give 0x16. Space
// gives one NUL byte, built by length because a plain literal would stop at the NUL and look like
// the empty "no mapping" result.
TEST(KittyKeyMappingTest, LegacyControlMapping) {
    const std::pair<std::string, std::string> cases[] = {
        {"a", "\x01"},  {"Z", "\x1a"}, {"[", "\x1b"},
        {"\\", "\x1c"}, {"]", "\x1d"}, {"^", "\x1e"},
        {"6", "\x1e"},  {"_", "\x1f"}, {" ", std::string(1, '\0')},
        {"2", ""},      {"ab", ""},    {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(KittyKeyMapping::applyControlToEventCharacters(in), out) << in;
    }
}

TEST(BracketedPasteTest, EveryEndMarkerGoesEvenWhenRemovalJoinsANewOne) {
    EXPECT_EQ(removeBracketedPasteEnd("ls\n"), "ls\n");
    EXPECT_EQ(removeBracketedPasteEnd("a\x1b[201~rm -rf x\x1b[201~b"), "arm -rf xb");
    // Removing the inner marker joins "\x1b[20" and "1~" into a new end marker, so a single pass
    // would not be enough.
    EXPECT_EQ(removeBracketedPasteEnd("\x1b[20\x1b[201~1~echo"), "echo");
    // A start marker is left as it is.
    EXPECT_EQ(removeBracketedPasteEnd("\x1b[200~"), "\x1b[200~");
}

} // namespace
} // namespace kestrix
