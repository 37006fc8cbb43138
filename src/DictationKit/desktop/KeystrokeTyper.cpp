/*
 * Turns text, deletions and key combinations into key presses on a keyboard that shares its X
 * connection with the window queries. A posting call with work to do checks for XTest, lets reach
 * reload the key mapping and bring the target forward, presses its keys, and ends with finish. The
 * deletions also use the state that reach reports, and stop when a given target is gone or not
 * focused. Activating an application by name only asks the window manager. The text, key code and
 * name matching helpers are static and touch no X state.
 */
#include "DictationKit/desktop/KeystrokeTyper.h"

#include "DictationKit/desktop/DesktopWindows.h"
#include "DictationKit/desktop/XTestKeyboard.h"
#include "DictationKit/log/DictationLogging.h"
#include "PelicarteCore/dictation/DictationCommandParser.h"
#include "PelicarteCore/dictation/GraphemeText.h"

#include <xcb/xcb.h>

#include <array>

namespace dictation {

namespace {

// How long a target may take to become the active window before keys are posted: a window
// manager on a busy desktop can take well over half a second.
constexpr int activationWaitMs = 2000;

namespace keysym {
constexpr quint32 returnKey = 0xff0d;
constexpr quint32 backSpace = 0xff08;
constexpr quint32 control = 0xffe3; // Control_L
constexpr quint32 alt = 0xffe9;     // Alt_L
constexpr quint32 shift = 0xffe1;   // Shift_L
constexpr quint32 f1 = 0xffbe;
} // namespace keysym

struct NamedKey {
    KeyboardKey::Kind kind;
    quint16 virtualCode;
    quint32 keysym;
};

// Each row gives a key its code for virtualKeyCode and its X keysym for posting. Every kind other
// than letter, digit and fkey needs a row, because both lookups dereference what namedKey returns.
constexpr std::array namedKeys{
    NamedKey{KeyboardKey::Kind::escape, 53, 0xff1b},
    NamedKey{KeyboardKey::Kind::returnKey, 36, keysym::returnKey},
    NamedKey{KeyboardKey::Kind::tab, 48, 0xff09},
    NamedKey{KeyboardKey::Kind::space, 49, 0x20},
    NamedKey{KeyboardKey::Kind::backspace, 51, keysym::backSpace},
    NamedKey{KeyboardKey::Kind::forwardDelete, 117, 0xffff},
    NamedKey{KeyboardKey::Kind::left, 123, 0xff51},
    NamedKey{KeyboardKey::Kind::right, 124, 0xff53},
    NamedKey{KeyboardKey::Kind::up, 126, 0xff52},
    NamedKey{KeyboardKey::Kind::down, 125, 0xff54},
    NamedKey{KeyboardKey::Kind::home, 115, 0xff50},
    NamedKey{KeyboardKey::Kind::end, 119, 0xff57},
    NamedKey{KeyboardKey::Kind::pageUp, 116, 0xff55},
    NamedKey{KeyboardKey::Kind::pageDown, 121, 0xff56},
    NamedKey{KeyboardKey::Kind::backtick, 50, 0x60},
};

// a to z, then 0 to 9, then F1 to F12.
constexpr std::array<quint16, 26> letterCodes{0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                              45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
// The digit itself is the index, so 0 comes first: '0' gives 29 and '1' gives 18.
constexpr std::array<quint16, 10> digitCodes{29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
constexpr std::array<quint16, 12> functionCodes{122, 120, 99,  118, 96,  97,
                                                98,  100, 101, 109, 103, 111};

// 'C' and 'c' both become index 2 and give 8. Anything outside a to z gives 0, which is also the
// code of a.
int letterKeyCode(QChar character) {
    const char16_t c = character.toLower().unicode();
    return c >= u'a' && c <= u'z' ? letterCodes[c - u'a'] : 0;
}

// A character that is not a digit gets the code of 0, which is 29.
int digitKeyCode(QChar character) {
    const char16_t c = character.unicode();
    return c >= u'0' && c <= u'9' ? digitCodes[c - u'0'] : digitCodes[0];
}

const NamedKey* namedKey(KeyboardKey::Kind kind) {
    for (const NamedKey& key : namedKeys) {
        if (key.kind == kind)
            return &key;
    }
    return nullptr;
}

// The character is lowercased, so Shift is pressed only when the combination lists it. An empty
// character gives keysym 0.
quint32 keysymOfKey(const KeyboardKey& key) {
    switch (key.kind) {
    case KeyboardKey::Kind::letter:
    case KeyboardKey::Kind::digit:
        return key.character.isEmpty()
                   ? 0
                   : XTestKeyboard::keysymFor(key.character.toLower().toUcs4().value(0));
    case KeyboardKey::Kind::fkey:
        // F5 gives 0xffbe + 4 = 0xffc2. A number outside 2 to 12 gives F1.
        return keysym::f1 + quint32(key.number >= 2 && key.number <= 12 ? key.number - 1 : 0);
    default:
        return namedKey(key.kind)->keysym;
    }
}

// Command presses Ctrl, as application shortcuts do here, except in the window cycle
// (Command-grave on the other platform), which desktops here put on Alt-grave.
QList<quint32> modifierKeysyms(const KeyCombo& combo) {
    const bool windowCycle = combo.key.kind == KeyboardKey::Kind::backtick &&
                             combo.modifiers.contains(KeyboardModifier::command);
    QList<quint32> keysyms;
    const auto add = [&keysyms](quint32 keysym) {
        // Command and Control can both map to Control_L, which is then listed once.
        if (!keysyms.contains(keysym))
            keysyms.append(keysym);
    };
    for (KeyboardModifier modifier : combo.modifiers) {
        switch (modifier) {
        case KeyboardModifier::command:
            add(windowCycle ? keysym::alt : keysym::control);
            break;
        case KeyboardModifier::control:
            add(keysym::control);
            break;
        case KeyboardModifier::shift:
            add(keysym::shift);
            break;
        case KeyboardModifier::option:
            add(keysym::alt);
            break;
        // Adds no keysym, so the rest of the combination is pressed without it.
        case KeyboardModifier::function:
            break;
        }
    }
    return keysyms;
}

bool isSentenceMark(const QString& character) {
    return character == u"." || character == u"?" || character == u"!";
}

bool isWhitespaceCharacter(const QString& character) {
    return character.trimmed().isEmpty();
}

// Line breaks are kept, unlike with QString::trimmed. For blank text the two ends meet and the
// result is empty.
QString trimSpacesAndTabs(const QString& text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// Covers 0x00 to 0x1f, 0x7f and 0x80 to 0x9f, except the line feed. A tab (0x09) therefore counts
// as a control character and is dropped from typed text.
bool isControl(char32_t c) {
    return c != u'\n' && (c < 0x20 || (c >= 0x7f && c <= 0x9f));
}

} // namespace

// The keyboard is built from the connection of desktop_, which relies on desktop_ being declared
// first in the class.
KeystrokeTyper::KeystrokeTyper()
    : desktop_(std::make_unique<DesktopWindows>()),
      keyboard_(std::make_unique<XTestKeyboard>(desktop_->connection())) {
    if (desktop_->isConnected() && !trusted())
        qCWarning(dictationLog) << "Typing into other windows is unavailable: the display has no "
                                   "XTest";
}

KeystrokeTyper::~KeystrokeTyper() {
    // The keyboard gives its spare keycodes back over the desktop's connection.
    keyboard_.reset();
    desktop_.reset();
}

// Opens a connection just for this question and closes it on return, so it can be asked without a
// typer.
bool KeystrokeTyper::isTrusted() {
    const DesktopWindows desktop;
    return XTestKeyboard::hasXTest(desktop.connection());
}

bool KeystrokeTyper::trusted() const {
    return XTestKeyboard::hasXTest(desktop_->connection());
}

const QSet<QString>& KeystrokeTyper::alwaysActivateBundleIDs() {
    static const QSet<QString> ids{
        "com.tinyspeck.slackmacgap",
        "com.hnc.Discord",
        "com.microsoft.teams",
        "com.microsoft.teams2",
        "com.microsoft.VSCode",
        "com.microsoft.VSCodeInsiders",
        "com.todesktop.230313mzl4w4u92",
        "notion.id",
        "com.figma.Desktop",
        "com.electron.signal",
        "net.whatsapp.WhatsApp",
        "com.linear.Linear",
    };
    return ids;
}

// The identifier must equal a listed one exactly, case included. Without a target the answer has
// no effect, as reach returns before it looks at the activation.
KeystrokeTyper::Activation KeystrokeTyper::listedActivation(const Target& target) const {
    return target && alwaysActivateBundleIDs().contains(target->bundleIdentifier)
               ? Activation::always
               : Activation::ifInactive;
}

// The mapping is reloaded even without a target, since type and the other callers still press keys
// then. States: none for no target, gone for a dead one, otherwise whether the window ended up
// active and focused.
KeystrokeTyper::TargetState KeystrokeTyper::reach(const Target& target, Activation activation) {
    keyboard_->reloadMapping();
    if (!target)
        return TargetState::none;
    if (!desktop_->isAlive(*target))
        return TargetState::gone;
    // Keys go where the input focus is, which the window manager's record of the active window
    // may not have reached yet.
    const bool active = desktop_->awaitFocused(target->window, 0);
    // This shortcut is for ifInactive only. With always, a window that already has the focus is
    // still sent a request, but is then checked with no waiting time; one that had no focus gets
    // up to 2000 ms.
    if (active && activation == Activation::ifInactive)
        return TargetState::active;
    desktop_->requestActivation(target->window);
    return desktop_->awaitFocused(target->window, active ? 0 : activationWaitMs)
               ? TargetState::active
               : TargetState::inactive;
}

void KeystrokeTyper::finish() const {
    keyboard_->sync();
    desktop_->discardEvents();
}

bool KeystrokeTyper::type(const QString& text, const Target& target) {
    // Empty text succeeds even on a display without XTest, because nothing has to be posted.
    if (text.isEmpty())
        return true;
    if (!trusted())
        return false;
    // Control characters go first; line feeds survive that step and join those made from spoken
    // commands. Splitting "a\nb" gives two lines with one Return between them, and a trailing line
    // feed leaves an empty last line, so Return is still pressed.
    const QStringList lines = applyVoiceCommands(withoutControlCharacters(text)).split(u'\n');
    reach(target, listedActivation(target));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            // The target is activated again before each Return, even if it has kept the focus
            // since the previous line.
            reach(target, Activation::always);
            keyboard_->press(keysym::returnKey);
        }
        // Going by code points makes a character outside the basic plane one press instead of two
        // surrogate halves.
        for (char32_t character : lines[index].toUcs4())
            keyboard_->press(XTestKeyboard::keysymFor(character));
    }
    finish();
    return true;
}

bool KeystrokeTyper::deleteWith(quint32 key, const QList<quint32>& modifiers, int count,
                                const Target& target, const char* what) {
    if (!trusted())
        return false;
    // Never into whatever window happens to have the focus: that would delete the user's text.
    const TargetState state = reach(target, listedActivation(target));
    // Having no target does not stop the deletion: the keys then go to the window with the focus.
    // Only a given target that cannot be reached does.
    if (state == TargetState::gone || state == TargetState::inactive) {
        qCWarning(dictationLog).noquote()
            << "Skipped" << what
            << (state == TargetState::gone ? "for a target that is gone"
                                           : "for a target that is not active");
        return false;
    }
    for (int press = 0; press < count; ++press)
        keyboard_->press(key, modifiers);
    finish();
    return true;
}

bool KeystrokeTyper::deleteBackward(int count, const Target& target) {
    if (count < 1)
        return true;
    return deleteWith(keysym::backSpace, {}, count, target, "deleting characters");
}

bool KeystrokeTyper::deletePreviousWord(const Target& target) {
    // Ctrl+BackSpace leaves it to the target application to decide where the word begins.
    return deleteWith(keysym::backSpace, {keysym::control}, 1, target, "deleting a word");
}

bool KeystrokeTyper::pressReturn(const Target& target) {
    if (!trusted())
        return false;
    reach(target, Activation::always);
    keyboard_->press(keysym::returnKey);
    finish();
    return true;
}

bool KeystrokeTyper::pressKeyCombo(const KeyCombo& combo, const Target& target) {
    if (!trusted())
        return false;
    reach(target, Activation::always);
    // The keyboard's own answer is returned, but only after finish, which runs whether or not the
    // press worked.
    const bool pressed = keyboard_->press(keysymOfKey(combo.key), modifierKeysyms(combo));
    finish();
    return pressed;
}

bool KeystrokeTyper::activateApp(const QString& spokenName) {
    // Does not depend on XTest, as no key is posted. True means that a match was found and
    // activation requested, not that the window came forward.
    const std::optional<RunningApplication> app =
        matchRunningApp(spokenName, desktop_->applications());
    if (!app)
        return false;
    desktop_->requestActivation(app->window);
    return true;
}

QString KeystrokeTyper::applyVoiceCommands(const QString& text) {
    return pelicarte::DictationCommandParser::expandNewLine(text);
}

// Works backwards in graphemes and includes trailing whitespace in the count. For "One. Two. " (10
// characters) it skips the last space and the mark before it, stops after the first mark at 4,
// steps over the space to 5 and returns 5, the length of "Two. ".
int KeystrokeTyper::lastSentenceLength(const QString& text) {
    const QStringList characters = pelicarte::GraphemeText::characters(text);
    const auto whole = int(characters.size());
    int position = whole;
    while (position > 0 && isWhitespaceCharacter(characters[position - 1]))
        --position;
    // Text of whitespace alone counts in full, and empty text gives 0.
    if (position == 0)
        return whole;
    // The mark that closes the last sentence is stepped over, or the search below would stop at
    // once.
    if (isSentenceMark(characters[position - 1]))
        --position;
    while (position > 0 && !isSentenceMark(characters[position - 1]))
        --position;
    // No earlier mark was found, so the whole text is one sentence, leading whitespace included.
    if (position == 0)
        return whole;
    // The whitespace between two sentences stays with the earlier one.
    while (position < whole && isWhitespaceCharacter(characters[position]))
        ++position;
    return whole - position;
}

// From "Hello" to "Hello world" the result is " world"; from "Hello" to "Help" the shared part is
// shorter than previous, so all of "Help" comes back.
QString KeystrokeTyper::deltaSuffix(const QString& previous, const QString& current) {
    if (pelicarte::GraphemeText::commonPrefixOffset(previous, current) != previous.size())
        return current;
    return current.sliced(previous.size());
}

quint16 KeystrokeTyper::virtualKeyCode(const KeyboardKey& key) {
    switch (key.kind) {
    case KeyboardKey::Kind::letter:
        return quint16(letterKeyCode(key.character.isEmpty() ? QChar() : key.character[0]));
    case KeyboardKey::Kind::digit:
        return quint16(digitKeyCode(key.character.isEmpty() ? QChar() : key.character[0]));
    case KeyboardKey::Kind::fkey:
        // F5 is index 4 and gives 96. Numbers outside 2 to 12 use index 0, the 122 of F1, matching
        // the fallback in keysymOfKey.
        return functionCodes[key.number >= 2 && key.number <= 12 ? key.number - 1 : 0];
    default:
        return namedKey(key.kind)->virtualCode;
    }
}

std::optional<RunningApplication>
KeystrokeTyper::matchRunningApp(const QString& name,
                                const QList<RunningApplication>& applications) {
    const QString wanted = trimSpacesAndTabs(name).toLower();
    // An empty name has to stop here, because every application name starts with the empty string.
    if (wanted.isEmpty())
        return std::nullopt;
    using Pass = bool (*)(const RunningApplication&, const QString&);
    // Ordered from strictest to loosest: equal name, name prefix, part of the name, part of the
    // identifier.
    const std::array<Pass, 4> passes{
        [](const RunningApplication& app, const QString& w) { return app.name.toLower() == w; },
        [](const RunningApplication& app, const QString& w) {
            return app.name.toLower().startsWith(w);
        },
        [](const RunningApplication& app, const QString& w) {
            return app.name.toLower().contains(w);
        },
        [](const RunningApplication& app, const QString& w) {
            return app.bundleIdentifier.toLower().contains(w);
        },
    };
    // The passes form the outer loop, so a strict match late in the list beats a loose one early
    // in it: "code" picks "Code" even when "Code Helper" is listed first. Within a pass, the first
    // application in the list wins.
    for (Pass pass : passes) {
        for (const RunningApplication& app : applications) {
            if (pass(app, wanted))
                return app;
        }
    }
    return std::nullopt;
}

QString KeystrokeTyper::withoutControlCharacters(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (!isControl(c))
            kept.append(QString::fromUcs4(&c, 1));
    }
    return kept;
}

} // namespace dictation
