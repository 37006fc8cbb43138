/*
 * Checks, from tables of key events and expected bytes, what KittyKeyboardEncoder sends to a
 * program under different protocol flags. Small builders make one event each, a table row pairs
 * the event with flags and the expected result, and one shared loop builds a fresh encoder per row
 * and compares. Rows share no encoder state, so they can be added or reordered without affecting
 * one another. The last test leaves the byte output aside and looks at the number and control
 * tables directly.
 */
#include "Kestrix/engine/KittyKeyboardEncoder.h"

#include <gtest/gtest.h>

using namespace kestrix;

namespace {

using Flags = KittyKeyboardFlags;
using Mods = KittyKeyboardModifiers;
using Key = KittyFunctionalKey;
using Type = KittyKeyboardEventType;

// The key and the typed text are separate because they can differ: ctrl+a has key 'a' but text
// "\x01", and shift+a has key 'a' but text "A".
KittyKeyEvent text(char32_t key, std::string typed, Mods modifiers = {}) {
    KittyKeyEvent event;
    event.key = KittyKey::unicode(key);
    event.text = std::move(typed);
    event.modifiers = modifiers;
    return event;
}

KittyKeyEvent functional(Key key, Mods modifiers = {}, Type type = Type::press) {
    KittyKeyEvent event;
    event.key = KittyKey::functional(key);
    event.modifiers = modifiers;
    event.eventType = type;
    return event;
}

// Works on its own copy of the event, so calls can be nested inside a table row.
KittyKeyEvent with(KittyKeyEvent event, Type type) {
    event.eventType = type;
    return event;
}

KittyKeyEvent shifted(KittyKeyEvent event, char32_t key) {
    event.shiftedKey = key;
    return event;
}

struct Case {
    const char* name;
    Flags flags;
    KittyKeyEvent event;
    // An empty optional means the key sends nothing at all, which is a different result from an
    // empty string.
    std::optional<std::string> bytes;
    // The two switches come last and default to false, so most rows leave them out; a row that
    // needs the second one must spell out the first as well.
    bool applicationCursor = false;
    bool backspaceSendsControlH = false;
};

void expectEncodings(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const KittyKeyboardEncoder encoder{c.flags, c.applicationCursor, c.backspaceSendsControlH};
        // A failed EXPECT_EQ does not stop the loop, so the remaining rows still run; the name
        // tells which row failed.
        EXPECT_EQ(encoder.encode(c.event), c.bytes) << c.name;
    }
}

const Flags disambiguate = Flags::disambiguate;
// Needed where a row sets an event type, since the modifiers come before it in the parameters of
// functional().
const Mods none{};

} // namespace

TEST(KittyKeyboardEncoderTest, DisambiguateKeepsPlainKeysAndReportsTheAmbiguousOnes) {
    // The modifier field is one plus the modifier bits: shift 1+1=2, alt 1+2=3, ctrl 1+4=5, caps
    // lock 1+64=65. Without modifiers the field is left out, so up is "\x1b[A", and with ctrl a
    // leading 1 is added to give "\x1b[1;5A". Application cursor mode makes no difference to up
    // here, unlike in the legacy table further down.
    expectEncodings({
        {"plain a", disambiguate, text('a', "a"), "a"},
        {"ctrl a", disambiguate, text('a', "\x01", Mods::ctrl), "\x1b[97;5u"},
        {"alt a", disambiguate, text('a', "a", Mods::alt), "\x1b[97;3u"},
        {"enter", disambiguate, functional(Key::enter), "\r"},
        {"shift enter", disambiguate, functional(Key::enter, Mods::shift), "\x1b[13;2u"},
        {"escape", disambiguate, functional(Key::escape), "\x1b[27u"},
        {"up", disambiguate, functional(Key::up), "\x1b[A"},
        {"up in application mode", disambiguate, functional(Key::up), "\x1b[A", true},
        {"ctrl up", disambiguate, functional(Key::up, Mods::ctrl), "\x1b[1;5A"},
        {"delete", disambiguate, functional(Key::delete_), "\x1b[3~"},
        {"f1", disambiguate, functional(Key::f1), "\x1b[P"},
        {"f3", disambiguate, functional(Key::f3, Mods::shift), "\x1b[13;2~"},
        {"f13", disambiguate, functional(Key::f13), "\x1b[57376u"},
        {"keypad begin", disambiguate, functional(Key::keypadBegin), "\x1b[57427u"},
        {"menu", disambiguate, functional(Key::menu), "\x1b[57363u"},
        {"caps lock enter", disambiguate, functional(Key::enter, Mods::capsLock), "\x1b[13;65u"},
        {"caps lock up", disambiguate, functional(Key::up, Mods::capsLock), "\x1b[1;65A"},
        {"modifier key alone", disambiguate, functional(Key::leftShift), std::nullopt},
        {"release without reportEvents", disambiguate, functional(Key::up, none, Type::release),
         std::nullopt},
    });
}

TEST(KittyKeyboardEncoderTest, EventTypesAreReportedOnlyForNonTextKeys) {
    const Flags events = Flags::reportEvents;
    const Flags both = Flags::disambiguate | Flags::reportEvents;
    // The event type follows the modifiers after a colon, 2 for repeat and 3 for release, so the
    // modifier field has to be written even when it is just 1. A press leaves the type out.
    // Releases of text keys and enter send nothing under these flags.
    expectEncodings({
        {"released up", events, functional(Key::up, none, Type::release), "\x1b[1;1:3A"},
        {"released text key", events, with(text('a', "a"), Type::release), std::nullopt},
        {"released enter", events, functional(Key::enter, none, Type::release), std::nullopt},
        {"up press", both, functional(Key::up), "\x1b[A"},
        {"up repeat", both, functional(Key::up, none, Type::repeatPress), "\x1b[1;1:2A"},
        {"up release", both, functional(Key::up, none, Type::release), "\x1b[1;1:3A"},
        {"page up release", both, functional(Key::pageUp, none, Type::release), "\x1b[5;1:3~"},
    });
}

TEST(KittyKeyboardEncoderTest, AllKeysWithTextCarriesTheTypedText) {
    const Flags flags = Flags::reportAllKeys | Flags::reportText;
    KittyKeyEvent composing = text('a', "a");
    // While an input method is composing, a text key is swallowed but a modifier key is still
    // reported, as the two composing rows show.
    composing.composing = true;
    KittyKeyEvent composingShift = functional(Key::leftShift);
    composingShift.composing = true;
    // The third field holds the typed text as decimal code points, so shift+a ends in 65 for "A".
    // With no modifiers the second field stays empty but keeps its separator, as in "97;;97".
    // Control characters such as "\x01" are not reported as text, and a release carries no text
    // either.
    expectEncodings({
        {"a", flags, text('a', "a"), "\x1b[97;;97u"},
        {"space keeps its text", flags, text(' ', " "), "\x1b[32;;32u"},
        {"shift a", flags, text('a', "A", Mods::shift), "\x1b[97;2;65u"},
        {"ctrl a drops text", flags, text('a', "\x01", Mods::ctrl), "\x1b[97;5u"},
        {"enter", flags, functional(Key::enter), "\x1b[13u"},
        {"escape", flags, functional(Key::escape), "\x1b[27u"},
        {"home", flags, functional(Key::home), "\x1b[H"},
        {"left shift", flags, functional(Key::leftShift, Mods::shift), "\x1b[57441;2u"},
        {"composing text key", flags, composing, std::nullopt},
        {"composing modifier key", flags, composingShift, "\x1b[57441u"},
        {"release needs reportEvents", flags, with(text('a', "a"), Type::release), std::nullopt},
        {"release with reportEvents", flags | Flags::reportEvents,
         with(text('a', "a"), Type::release), "\x1b[97;1:3u"},
    });
}

TEST(KittyKeyboardEncoderTest, AlternateKeysAndLegacyTextPath) {
    const Flags alternates = Flags::disambiguate | Flags::reportAlternates;
    const Flags legacy = Flags::reportAlternates;
    // U+0444 is 1092 in decimal. With no shifted key its slot stays empty, which puts two colons
    // before the base layout key 97.
    KittyKeyEvent baseLayout = text(U'\u0444', "\u0444");
    baseLayout.baseLayoutKey = U'a';
    // The legacy rows set reportAlternates without disambiguate, so a key with a classic byte form
    // keeps it: ctrl+[ is a bare escape and alt puts an escape in front. Ctrl+shift+a takes the
    // escape code form instead, with 65 as the shifted key and modifiers 1+1+4=6. The NUL expected
    // for ctrl+2 is built by length, because a "\0" literal would convert to an empty string.
    expectEncodings({
        {"shift a with shifted key", alternates, shifted(text('a', "A", Mods::shift), 'A'),
         "\x1b[97:65;2u"},
        {"base layout key", alternates, baseLayout, "\x1b[1092::97u"},
        {"ctrl [", legacy, shifted(text('[', "\x1b", Mods::ctrl), '{'), "\x1b"},
        {"ctrl 2", legacy, shifted(text('2', "", Mods::ctrl), '@'), std::string(1, '\0')},
        {"alt ctrl a", legacy, shifted(text('a', "\x01", Mods::alt | Mods::ctrl), 'A'), "\x1b\x01"},
        {"shift a", legacy, shifted(text('a', "A", Mods::shift), 'A'), "A"},
        {"ctrl shift a", legacy, shifted(text('a', "\x01", Mods::ctrl | Mods::shift), 'A'),
         "\x1b[97:65;6u"},
    });
}

TEST(KittyKeyboardEncoderTest, LegacySpecialKeysAndInputMethodText) {
    const Flags legacy = Flags::reportAlternates;
    KittyKeyEvent enterText = functional(Key::enter);
    enterText.text = "\u3042";
    KittyKeyEvent backspaceText = functional(Key::backspace);
    backspaceText.text = "x";
    // Ctrl+backspace sends the other of the two bytes 0x7f and 0x08. Text attached to enter
    // replaces its "\r", as when an input method commits a word, while text attached to backspace
    // suppresses the key.
    expectEncodings({
        {"backspace", legacy, functional(Key::backspace), "\x7f"},
        {"backspace as ctrl-h", legacy, functional(Key::backspace), "\x08", false, true},
        {"ctrl backspace", legacy, functional(Key::backspace, Mods::ctrl), "\x08"},
        {"alt backspace", legacy, functional(Key::backspace, Mods::alt), "\x1b\x7f"},
        {"shift tab", legacy, functional(Key::tab, Mods::shift), "\x1b[Z"},
        {"application up", legacy, functional(Key::up), "\x1bOA", true},
        {"f1", legacy, functional(Key::f1), "\x1bOP"},
        {"enter commits text", disambiguate, enterText, "\u3042"},
        {"backspace with text", disambiguate, backspaceText, std::nullopt},
    });
}

TEST(KittyKeyboardEncoderTest, TypesAndTables) {
    // Only 1 to 3 are event types; the two checks below probe the values just outside that range.
    EXPECT_EQ(kittyKeyboardEventType(2), Type::repeatPress);
    EXPECT_FALSE(kittyKeyboardEventType(0).has_value());
    EXPECT_FALSE(kittyKeyboardEventType(4).has_value());
    // Pins this enumerator at 110, so a shift in the enumeration shows up here.
    EXPECT_EQ(static_cast<int>(Key::isoLevel5Shift) + 1, 111);
    const auto number = [](Key key) {
        return KittyKeyboardEncoder::functionalEncoding(key).number;
    };
    // F13 was 57376 in the first table, and F35 lies 22 keys further on, hence 57398.
    EXPECT_EQ(number(Key::f35), 57398);
    EXPECT_EQ(number(Key::capsLock), 57358);
    EXPECT_EQ(number(Key::pause), 57362);
    EXPECT_EQ(number(Key::keypad9), 57408);
    EXPECT_EQ(number(Key::mediaPlay), 57428);
    EXPECT_EQ(number(Key::volumeMute), 57440);
    EXPECT_EQ(number(Key::isoLevel5Shift), 57454);
    // A letter maps to its position in the alphabet, '?' maps to DEL, and a character with no
    // control form gives an empty result.
    EXPECT_EQ(KittyKeyboardEncoder::legacyControlMapping('A'), 1);
    EXPECT_EQ(KittyKeyboardEncoder::legacyControlMapping('?'), 127);
    EXPECT_FALSE(KittyKeyboardEncoder::legacyControlMapping('!').has_value());
}
