/*
 * Maps editing chords to the control bytes and escape sequences of Emacs-style line editors such
 * as readline. With command held only commandChord is asked, otherwise only optionChord, and
 * neither falls back to the other. Shift is not examined, so it blocks no chord.
 */
#include "PelicarteCore/model/LineEditingTranslator.h"

namespace pelicarte::LineEditingTranslator {

namespace {

using Key = KeyEvent::SpecialKey;

std::optional<QByteArray> commandChord(const KeyEvent& event) {
    if (event.option || event.control)
        return std::nullopt;
    // Characters take precedence over the special key: non-empty text other than these four
    // letters ends the search, even if a special key is set.
    if (event.charactersIgnoringModifiers && !event.charactersIgnoringModifiers->isEmpty()) {
        const QString characters = event.charactersIgnoringModifiers->toLower();
        if (characters == QLatin1String("a"))
            return QByteArray("\x01");
        if (characters == QLatin1String("e"))
            return QByteArray("\x05");
        if (characters == QLatin1String("k"))
            return QByteArray("\x0b");
        if (characters == QLatin1String("u"))
            return QByteArray("\x15");
        return std::nullopt;
    }
    if (!event.specialKey)
        return std::nullopt;
    switch (*event.specialKey) {
    // The arrows and backspace send the same bytes as the letters a, e and u above.
    case Key::leftArrow:
        return QByteArray("\x01");
    case Key::rightArrow:
        return QByteArray("\x05");
    case Key::backspace:
        return QByteArray("\x15");
    case Key::forwardDelete:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> optionChord(const KeyEvent& event) {
    if (!event.specialKey || !event.option || event.control)
        return std::nullopt;
    switch (*event.specialKey) {
    case Key::leftArrow:
        // The literal is split because a hex escape swallows every hex digit after it: "\x1bb"
        // would be read as one oversized escape. The same holds for "f" and "d" below.
        return QByteArray("\x1b"
                          "b");
    case Key::rightArrow:
        return QByteArray("\x1b"
                          "f");
    case Key::backspace:
        return QByteArray("\x1b\x7f");
    case Key::forwardDelete:
        return QByteArray("\x1b"
                          "d");
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> translate(const KeyEvent& event) {
    return event.command ? commandChord(event) : optionChord(event);
}

} // namespace pelicarte::LineEditingTranslator
