/*
 * Maps a KeyInput to the fields of a Kitty key report and to legacy control bytes. A functional
 * key is looked for by keypad keycode first, then by the private-use character that KeyInput
 * derived from the Qt key, so that character must keep the same numbering here as there. Modifier
 * keys are found by keycode alone, and text is supplied for keypad keys that type something.
 * Nothing here changes state: the tables are built once and then only read.
 */
#include "Kestrix/view/KittyKeyMapping.h"

#include "Kestrix/view/KeyInput.h"

namespace kestrix {

using F = KittyFunctionalKey;

// Keyed by physical position, so keycode 24 gives 'q' even when the active layout types another
// letter there. The map is built on the first call, and the returned reference stays valid until
// the program exits.
const std::unordered_map<uint32_t, char32_t>& KittyKeyMapping::kittyBaseLayoutKeyMap() {
    static const std::unordered_map<uint32_t, char32_t> map = {
        {38, 'a'},  {39, 's'}, {40, 'd'}, {41, 'f'}, {43, 'h'}, {42, 'g'},  {52, 'z'}, {53, 'x'},
        {54, 'c'},  {55, 'v'}, {56, 'b'}, {24, 'q'}, {25, 'w'}, {26, 'e'},  {27, 'r'}, {29, 'y'},
        {28, 't'},  {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {15, '6'},  {14, '5'}, {21, '='},
        {18, '9'},  {16, '7'}, {20, '-'}, {17, '8'}, {19, '0'}, {35, ']'},  {32, 'o'}, {30, 'u'},
        {34, '['},  {31, 'i'}, {33, 'p'}, {46, 'l'}, {44, 'j'}, {48, '\''}, {45, 'k'}, {47, ';'},
        {51, '\\'}, {59, ','}, {61, '/'}, {57, 'n'}, {58, 'm'}, {60, '.'},  {65, ' '}, {49, '`'},
    };
    return map;
}

// Up, left, right and down in that order. kittyFunctionalKey() uses the set to keep these keys out
// of the keypad variants even when the event carries the keypad flag.
const std::unordered_set<uint32_t>& KittyKeyMapping::regularArrowKeyCodes() {
    static const std::unordered_set<uint32_t> codes = {111, 113, 114, 116};
    return codes;
}

namespace {

// Identifies a keypad key by position alone, without looking at the character it produced.
std::optional<F> keypadKeyForCode(uint32_t keyCode) {
    switch (keyCode) {
    case 91:
        return F::keypadDecimal;
    case 63:
        return F::keypadMultiply;
    case 86:
        return F::keypadAdd;
    case 106:
        return F::keypadDivide;
    case 104:
        return F::keypadEnter;
    case 82:
        return F::keypadSubtract;
    case 125:
        return F::keypadEqual;
    case 90:
        return F::keypad0;
    case 87:
        return F::keypad1;
    case 88:
        return F::keypad2;
    case 89:
        return F::keypad3;
    case 83:
        return F::keypad4;
    case 84:
        return F::keypad5;
    case 85:
        return F::keypad6;
    case 79:
        return F::keypad7;
    case 80:
        return F::keypad8;
    case 81:
        return F::keypad9;
    default:
        return std::nullopt;
    }
}

// Covers just the navigation characters that have a keypad twin; others, such as the F-keys, give
// nothing, and the caller goes on to functionalKeyForScalar().
std::optional<F> keypadKeyForScalar(char32_t scalar) {
    switch (scalar) {
    case 0xF700:
        return F::keypadUp;
    case 0xF701:
        return F::keypadDown;
    case 0xF702:
        return F::keypadLeft;
    case 0xF703:
        return F::keypadRight;
    case 0xF727:
        return F::keypadInsert;
    case 0xF728:
        return F::keypadDelete;
    case 0xF729:
        return F::keypadHome;
    case 0xF72B:
        return F::keypadEnd;
    case 0xF72C:
        return F::keypadPageUp;
    case 0xF72D:
        return F::keypadPageDown;
    default:
        return std::nullopt;
    }
}

std::optional<F> functionalKeyForScalar(char32_t scalar) {
    if (scalar >= 0xF704 && scalar <= 0xF726) {
        // Relies on f1 to f35 being consecutive in the enum: 0xF708 lies 4 past 0xF704 and so
        // becomes f5. Inserting a value between them would shift the keys after it.
        return F(static_cast<int>(F::f1) + static_cast<int>(scalar - 0xF704));
    }
    switch (scalar) {
    case 0xF700:
        return F::up;
    case 0xF701:
        return F::down;
    case 0xF702:
        return F::left;
    case 0xF703:
        return F::right;
    case 0xF727:
        return F::insert;
    case 0xF728:
        return F::delete_;
    case 0xF729:
        return F::home;
    case 0xF72B:
        return F::end;
    case 0xF72C:
        return F::pageUp;
    case 0xF72D:
        return F::pageDown;
    case 0xF72E:
        return F::printScreen;
    case 0xF72F:
        return F::scrollLock;
    case 0xF730:
        return F::pause;
    case 0xF735:
        return F::menu;
    default:
        return std::nullopt;
    }
}

// Enter and the keypad navigation keys are left out, so they yield no text. The default branch
// needs keypad0 to keypad9 to be contiguous and ascending in the enum.
bool typesKeypadText(F key) {
    switch (key) {
    case F::keypadDecimal:
    case F::keypadDivide:
    case F::keypadMultiply:
    case F::keypadSubtract:
    case F::keypadAdd:
    case F::keypadEqual:
    case F::keypadSeparator:
        return true;
    default:
        return key >= F::keypad0 && key <= F::keypad9;
    }
}

} // namespace

// The order decides the result: a known keypad keycode wins outright, then a keypad-flagged
// navigation character, then the ordinary functional key. A key that types a plain letter matches
// none of them and gives nullopt.
std::optional<F> KittyKeyMapping::kittyFunctionalKey(const KeyInput& key) {
    if (const auto keypad = keypadKeyForCode(key.keyCode)) {
        return keypad;
    }
    const auto scalar = key.firstScalarIgnoringModifiers();
    if (!scalar) {
        return std::nullopt;
    }
    // An Up character with the keypad flag becomes keypadUp, unless its keycode is 111, the main
    // cluster's Up, which falls through to the plain up key.
    if (key.keypad && !regularArrowKeyCodes().contains(key.keyCode)) {
        if (const auto keypad = keypadKeyForScalar(*scalar)) {
            return keypad;
        }
    }
    return functionalKeyForScalar(*scalar);
}

std::optional<std::string> KittyKeyMapping::kittyTextForFunctionalKey(F functional,
                                                                      const KeyInput& key) {
    if (!typesKeypadText(functional)) {
        return std::nullopt;
    }
    // Prefers what the event really typed, and falls back to the text without modifiers when the
    // event carried none.
    const QString& text =
        key.characters.isEmpty() ? key.charactersIgnoringModifiers : key.characters;
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.toStdString();
}

// Left and right are told apart by keycode because Qt gives both Shift keys, for instance, the
// same key value.
std::optional<F> KittyKeyMapping::kittyModifierKey(uint32_t keyCode) {
    switch (keyCode) {
    case 134:
        return F::rightSuper;
    case 133:
        return F::leftSuper;
    case 50:
        return F::leftShift;
    case 66:
        return F::capsLock;
    case 64:
        return F::leftAlt;
    case 37:
        return F::leftControl;
    case 62:
        return F::rightShift;
    case 108:
        return F::rightAlt;
    case 105:
        return F::rightControl;
    default:
        return std::nullopt;
    }
}

KittyKeyboardModifiers KittyKeyMapping::modifiers(const KeyInput& key, bool optionAsMetaKey,
                                                  bool altAlways) {
    KittyKeyboardModifiers result;
    const auto add = [&](bool held, KittyKeyboardModifiers flag) {
        if (held) {
            result = result | flag;
        }
    };
    add(key.shift, KittyKeyboardModifiers::shift);
    add(key.control, KittyKeyboardModifiers::ctrl);
    // When neither setting is on, a held Alt is left out: Alt+Shift then reports Shift alone.
    add(key.alt && (optionAsMetaKey || altAlways), KittyKeyboardModifiers::alt);
    add(key.super, KittyKeyboardModifiers::super);
    add(key.capsLock, KittyKeyboardModifiers::capsLock);
    return result;
}

// The size is counted in UTF-8 bytes, so a single non-ASCII character also gives an empty result,
// which means no mapping.
std::string KittyKeyMapping::applyControlToEventCharacters(const std::string& characters) {
    if (characters.size() != 1) {
        return {};
    }
    const char c = characters[0];
    if (c >= 'A' && c <= 'Z') {
        // 'C' is 67 and gives byte 3; 'c' is 99 and, less 96, gives the same byte.
        return std::string(1, char(c - 64));
    }
    if (c >= 'a' && c <= 'z') {
        return std::string(1, char(c - 96));
    }
    switch (c) {
    case '\\':
        return "\x1c";
    case '_':
        return "\x1f";
    case ']':
        return "\x1d";
    case '[':
        return "\x1b";
    case '^':
    // '6' shares its key with '^' on a US layout, so Control gives the same byte with or without
    // Shift.
    case '6':
        return "\x1e";
    case ' ':
        // Built by count because the literal "\0" would convert to an empty string and read as no
        // mapping.
        return std::string(1, '\0');
    default:
        return {};
    }
}

} // namespace kestrix
