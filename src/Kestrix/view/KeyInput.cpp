/*
 * Turns a Qt key event into the plain record that the input code reads. The modifier flags,
 * keycode and typed text are copied from the event, while the function character is derived from
 * the Qt key value. That character is worked out first because, when there is one, it also becomes
 * the text without modifiers. That text depends only on the Qt key, Shift and the function
 * character, so Control or Alt cannot change it.
 */
#include "Kestrix/view/KeyInput.h"

#include <QKeyEvent>

namespace kestrix {

namespace {

// The X11 state bit of Caps Lock (LockMask).
constexpr quint32 x11LockMask = 0x2;

// Decodes to UCS-4 first, so a surrogate pair counts as one character; empty text gives 0.
char32_t firstScalar(const QString& text) {
    const auto scalars = text.toUcs4();
    return scalars.isEmpty() ? 0 : scalars.front();
}

} // namespace

std::optional<char32_t> KeyInput::functionScalarForKey(int qtKey) {
    // Qt numbers F1 to F35 consecutively, so the offset carries over: F5 gives 0xF704 + 4 =
    // 0xF708, and F35 gives 0xF726, just below Insert at 0xF727.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) {
        return char32_t(0xF704 + (qtKey - Qt::Key_F1));
    }
    switch (qtKey) {
    case Qt::Key_Up:
        return 0xF700;
    case Qt::Key_Down:
        return 0xF701;
    case Qt::Key_Left:
        return 0xF702;
    case Qt::Key_Right:
        return 0xF703;
    case Qt::Key_Insert:
        return 0xF727;
    case Qt::Key_Delete:
        return 0xF728;
    case Qt::Key_Home:
        return 0xF729;
    case Qt::Key_End:
        return 0xF72B;
    case Qt::Key_PageUp:
        return 0xF72C;
    case Qt::Key_PageDown:
        return 0xF72D;
    case Qt::Key_Print:
        return 0xF72E;
    case Qt::Key_ScrollLock:
        return 0xF72F;
    case Qt::Key_Pause:
        return 0xF730;
    case Qt::Key_Menu:
        return 0xF735;
    default:
        return std::nullopt;
    }
}

QString KeyInput::charactersIgnoringModifiersFor(int qtKey, bool shift,
                                                 std::optional<char32_t> functionScalar) {
    if (functionScalar) {
        return QString::fromUcs4(&*functionScalar, 1);
    }
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backtab:
        // Qt reports Shift+Tab as a key of its own, so it needs a case beside Tab.
        return QString(QChar(0x19));
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Backspace:
        return QString(QChar(0x7f));
    default:
        break;
    }
    // Qt names printable keys by their Unicode value, letters always in capitals; other keys
    // (modifiers, media keys) have values beyond the Unicode range and type nothing.
    if (qtKey < 0x20 || qtKey > 0x10FFFF) {
        return {};
    }
    const char32_t scalar = char32_t(qtKey);
    QString text = QString::fromUcs4(&scalar, 1);
    // Key_A (0x41) becomes "a" without Shift and stays "A" with it. Digits and punctuation have no
    // lower case and pass through unchanged.
    return shift ? text : text.toLower();
}

KeyInput KeyInput::fromEvent(const QKeyEvent& event) {
    KeyInput input;
    input.qtKey = event.key();
    input.keyCode = event.nativeScanCode();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    input.shift = modifiers.testFlag(Qt::ShiftModifier);
    input.control = modifiers.testFlag(Qt::ControlModifier);
    // AltGr arrives as its own modifier and never counts as Alt.
    input.alt = modifiers.testFlag(Qt::AltModifier);
    input.super = modifiers.testFlag(Qt::MetaModifier);
    input.keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Qt's modifier flags have no Caps Lock bit, so it is read from the native state.
    input.capsLock = (event.nativeModifiers() & x11LockMask) != 0;
    input.autoRepeat = event.isAutoRepeat();
    input.functionScalar = functionScalarForKey(input.qtKey);
    input.characters = event.text();
    input.charactersIgnoringModifiers =
        charactersIgnoringModifiersFor(input.qtKey, input.shift, input.functionScalar);
    return input;
}

// Tests for empty text before calling firstScalar(), so that its 0 for no character is not
// returned as a real one.
std::optional<char32_t> KeyInput::firstScalarIgnoringModifiers() const {
    if (charactersIgnoringModifiers.isEmpty()) {
        return std::nullopt;
    }
    return firstScalar(charactersIgnoringModifiers);
}

} // namespace kestrix
