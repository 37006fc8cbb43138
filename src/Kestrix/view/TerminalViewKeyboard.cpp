// Keyboard input of TerminalView: the legacy (xterm) and the Kitty encodings.

#include "Kestrix/view/TerminalView.h"

#include "Kestrix/engine/EscapeSequences.h"
#include "Kestrix/engine/KittyKeyboardEncoder.h"
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/KittyKeyMapping.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>

#include <algorithm>

namespace kestrix {

namespace {

using Flags = KittyKeyboardFlags;
using EventType = KittyKeyboardEventType;

// Private-use code points that legacyKeyDown compares with an event's first scalar to tell these
// arrows from typed text.
constexpr char32_t rightArrowScalar = 0xF703;
constexpr char32_t leftArrowScalar = 0xF702;

// Ctrl+Shift+Alt+O switches Alt between Meta and ordinary text input.
bool isOptionAsMetaToggle(const KeyInput& event) {
    return event.control && event.shift && event.alt && event.qtKey == Qt::Key_O;
}

// A key that types printable text, Shift at most held: claimed from the shortcuts, it also spares
// the search of every application shortcut at each typed key.
bool typesText(const QKeyEvent& event, Qt::KeyboardModifiers modifiers) {
    const QString text = event.text();
    // all_of is true for an empty text, so the isEmpty test is what keeps out keys that type
    // nothing.
    return (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// AltGr counts too, although flagsChanged ignores it: in keyDown it would clear the selection.
bool isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

// The modifier state once the modifier key's own press or release is counted.
KeyInput withOwnFlag(KeyInput event, KittyFunctionalKey key, bool pressed) {
    using F = KittyFunctionalKey;
    switch (key) {
    case F::leftShift:
    case F::rightShift:
        event.shift = pressed;
        break;
    case F::leftControl:
    case F::rightControl:
        event.control = pressed;
        break;
    case F::leftAlt:
    case F::rightAlt:
        event.alt = pressed;
        break;
    case F::leftSuper:
    case F::rightSuper:
        event.super = pressed;
        break;
    default:
        // Every key not listed above changes the Caps Lock flag.
        event.capsLock = pressed;
        break;
    }
    return event;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

KittyKeyEvent functionalEvent(KittyFunctionalKey key, KittyKeyboardModifiers modifiers,
                              EventType type, bool composing,
                              std::optional<std::string> text = std::nullopt) {
    KittyKeyEvent event;
    event.key = KittyKey::functional(key);
    event.modifiers = modifiers;
    event.eventType = type;
    event.text = std::move(text);
    event.composing = composing;
    return event;
}

} // namespace

// Read from the terminal on each call, as the program can switch the flags between two key events.
KittyKeyboardFlags TerminalView::activeKittyFlags() const {
    return Flags{{static_cast<uint32_t>(terminal_->keyboardEnhancementFlags())}};
}

bool TerminalView::focusNextPrevChild(bool) {
    // Tab and Shift-Tab belong to the program in the terminal.
    return false;
}

// Compares the key with the shortcuts of the actions added to this widget. Disabled actions count
// as well, which keyPressEvent relies on.
bool TerminalView::isEditShortcut(const QKeyEvent& event) const {
    const QKeySequence pressed(event.keyCombination());
    const QList<QAction*> edits = actions();
    return std::any_of(edits.begin(), edits.end(), [&](const QAction* action) {
        return !action->shortcut().isEmpty() && action->shortcut() == pressed;
    });
}

// Decides which keys go to the terminal ahead of the application's shortcuts. Edit shortcuts never
// do; after that, any chord with Alt does, and without Ctrl only typed text. Ctrl+D and Ctrl+[ are
// claimed unless they are edit shortcuts, while Ctrl+5 and Ctrl+Shift+N are not.
bool TerminalView::isProgramChord(const QKeyEvent& event) const {
    if (isEditShortcut(event))
        return false;
    // Without this, a digit from the keypad would fail the check in typesText that allows Shift
    // alone.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers.testFlag(Qt::AltModifier))
        return true;
    if (!modifiers.testFlag(Qt::ControlModifier))
        return typesText(event, modifiers);
    // Qt's values for Latin-1 keys equal their character codes, while keys such as the arrows have
    // far larger values. The upper bound below therefore keeps QChar(key) meaningful.
    const int key = event.key();
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    // Printable Latin-1 keys that are neither letters, digits nor space.
    const bool punctuation = key > Qt::Key_Space && key <= Qt::Key_ydiaeresis && !letter &&
                             !(key >= Qt::Key_0 && key <= Qt::Key_9) &&
                             (QChar(key).isPunct() || QChar(key).isSymbol());
    // Ctrl+Shift+letter stays free for the application's own chords.
    return punctuation || (letter && !modifiers.testFlag(Qt::ShiftModifier));
}

bool TerminalView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        isProgramChord(static_cast<const QKeyEvent&>(*event))) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of triggering a shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
    // A disabled edit action (Copy without a selection) leaves its key here; its chord still
    // belongs to the view, never to the program (Ctrl+Shift+C must not become Ctrl+C).
    if (isEditShortcut(*event)) {
        event->accept();
        return;
    }
    const KeyInput input = KeyInput::fromEvent(*event);
    if (isModifierKey(input.qtKey)) {
        flagsChanged(input, true);
    } else {
        keyDown(input);
    }
    event->accept();
}

void TerminalView::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (isEditShortcut(*event)) {
        return;
    }
    const KeyInput input = KeyInput::fromEvent(*event);
    if (isModifierKey(input.qtKey)) {
        flagsChanged(input, false);
    } else if (!input.autoRepeat) {
        // While a key is held, Qt can send repeated release and press pairs; only the last
        // release, which is not a repeat, is passed on.
        keyUp(input);
    }
}

// Any key but a modifier ends the selection. The encoding is chosen anew for each key: without
// Kitty flags the legacy one applies.
void TerminalView::keyDown(const KeyInput& event) {
    selection_->setActive(false);
    if (activeKittyFlags().isEmpty()) {
        legacyKeyDown(event);
    } else {
        kittyKeyDown(event);
    }
}

// The order of the tests decides: the Meta toggle, then Super+Alt, Alt as Meta, Ctrl, the function
// keys and last the editing commands and plain text. Ctrl+Alt therefore takes the Meta path when
// Alt is Meta.
void TerminalView::legacyKeyDown(const KeyInput& event) {
    if (isOptionAsMetaToggle(event)) {
        optionAsMetaKey = !optionAsMetaKey;
        // The toggle chord is still interpreted as a key here, whereas kittyKeyDown swallows it.
        interpretKeyEvents(event);
        return;
    }
    if (event.super && event.alt) {
        interpretKeyEvents(event);
        return;
    }
    const QString& chars = event.charactersIgnoringModifiers;
    const auto first = event.firstScalarIgnoringModifiers();
    if (event.alt && optionAsMetaKey) {
        if (!first) {
            return;
        }
        if (*first == rightArrowScalar) {
            send(EscapeSequences::emacsForward);
        } else if (*first == leftArrowScalar) {
            send(EscapeSequences::emacsBack);
        } else {
            // Meta is sent as a prefix: Alt+B sends cmdEsc and then the characters as they are
            // without modifiers.
            send(EscapeSequences::cmdEsc);
            send(utf8(chars));
        }
        return;
    }
    if (event.control && first) {
        if (*first == rightArrowScalar) {
            send(EscapeSequences::controlRight);
        } else if (*first == leftArrowScalar) {
            send(EscapeSequences::controlLeft);
        } else {
            send(KittyKeyMapping::applyControlToEventCharacters(utf8(chars)));
        }
        return;
    }
    if (event.functionScalar && legacyFunctionKey(*event.functionScalar)) {
        return;
    }
    interpretKeyEvents(event);
}

// Returns false for a scalar it does not handle, so that legacyKeyDown goes on to
// interpretKeyEvents.
bool TerminalView::legacyFunctionKey(char32_t scalar) {
    if (scalar >= 0xF704 && scalar <= 0xF70F) {
        // The range holds 12 scalars, so the index runs from 0 to 11; 0xF706, for example, sends
        // cmdF[2].
        send(EscapeSequences::cmdF[scalar - 0xF704]);
    } else if (scalar == 0xF728) {
        send(EscapeSequences::cmdDelKey);
    } else if (scalar == 0xF72C) {
        pageUp();
    } else if (scalar == 0xF72D) {
        pageDownFromKey();
    } else {
        return false;
    }
    return true;
}

// On the alternate buffer the key goes to the program; otherwise the view itself scrolls by one
// screen.
void TerminalView::pageDownFromKey() {
    if (terminal_->isCurrentBufferAlternate()) {
        send(EscapeSequences::cmdPageDown);
    } else {
        scrollDown(terminal_->rows());
    }
}

// Tries the functional keys first, then text keys with Ctrl or with Alt as Meta. A key that the
// encoder turns into no bytes falls through to the next step, and at last to interpretKeyEvents,
// which yields a command or text.
void TerminalView::kittyKeyDown(const KeyInput& event) {
    // Cleared first, so that no later command can take its modifiers from an earlier key.
    pendingKittyKeyEvent.reset();
    if (isOptionAsMetaToggle(event)) {
        optionAsMetaKey = !optionAsMetaKey;
        return;
    }
    const Flags flags = activeKittyFlags();
    const bool reportEvents = flags.contains(Flags::reportEvents);
    // A repeat is reported as such only if the program asked for event types; otherwise it looks
    // like another press.
    const EventType type =
        event.autoRepeat && reportEvents ? EventType::repeatPress : EventType::press;
    if (const auto functional = KittyKeyMapping::kittyFunctionalKey(event)) {
        if (sendKittyEvent(
                functionalEvent(*functional, KittyKeyMapping::modifiers(event, optionAsMetaKey),
                                type, kittyIsComposing,
                                KittyKeyMapping::kittyTextForFunctionalKey(*functional, event)))) {
            return;
        }
    }
    if (event.control || (event.alt && optionAsMetaKey)) {
        const auto keyEvent = kittyTextEvent(event, type, std::nullopt);
        if (keyEvent && sendKittyEvent(*keyEvent)) {
            return;
        }
    }
    // For keys that go on to text input, a repeat needs reportAllKeys as well.
    const bool repeat = event.autoRepeat && reportEvents && flags.contains(Flags::reportAllKeys);
    pendingKittyKeyEvent =
        PendingKittyKeyEvent{event, repeat ? EventType::repeatPress : EventType::press};
    interpretKeyEvents(event);
}

// Editing commands take precedence over text. A key that is neither is dropped without sending
// anything.
void TerminalView::interpretKeyEvents(const KeyInput& event) {
    if (const auto command = editingCommandForKey(event)) {
        doCommand(*command);
    } else if (isPlainPrintableText(event.characters)) {
        insertText(event.characters, false);
    }
}

void TerminalView::keyUp(const KeyInput& event) {
    const Flags flags = activeKittyFlags();
    if (!flags.contains(Flags::reportEvents)) {
        return;
    }
    const bool allKeys = flags.contains(Flags::reportAllKeys);
    const auto functional = KittyKeyMapping::kittyFunctionalKey(event);
    // Without reportAllKeys, a plain letter reports no release; Ctrl, Alt as Meta or a functional
    // key is needed.
    if (!(event.control || allKeys || (event.alt && optionAsMetaKey) || functional)) {
        return;
    }
    if (functional) {
        sendKittyEvent(functionalEvent(*functional,
                                       KittyKeyMapping::modifiers(event, optionAsMetaKey),
                                       EventType::release, kittyIsComposing));
        return;
    }
    const auto keyEvent = kittyTextEvent(event, EventType::release, std::nullopt);
    if (!keyEvent) {
        return;
    }
    const char32_t scalar = keyEvent->key.scalar;
    // The releases of Tab, Enter and Backspace are sent only if the program asked for all keys.
    if (!allKeys && (scalar == 0x09 || scalar == 0x0D || scalar == 0x7F)) {
        return;
    }
    sendKittyEvent(*keyEvent);
}

// Updates the hover state on every modifier change except AltGr, even when nothing is reported to
// the program. The report itself needs a known key and reportAllKeys, and a release also needs
// reportEvents. Nothing is reported during composition.
void TerminalView::flagsChanged(const KeyInput& event, bool pressed) {
    if (event.qtKey == Qt::Key_AltGr) {
        return;
    }
    const auto key = KittyKeyMapping::kittyModifierKey(event.keyCode);
    const KeyInput after = key ? withOwnFlag(event, *key, pressed) : event;
    // Goes by the Qt key, so that the hover also follows a Ctrl key whose key code has no Kitty
    // mapping.
    const bool control = event.qtKey == Qt::Key_Control ? pressed : after.control;
    setCommandHover(control, mapFromGlobal(QCursor::pos()));
    const Flags flags = activeKittyFlags();
    if (!key || !flags.contains(Flags::reportAllKeys) || kittyIsComposing) {
        return;
    }
    if (!pressed && !flags.contains(Flags::reportEvents)) {
        return;
    }
    // Uses the state with the key's own flag applied: pressing Shift reports Shift as held,
    // releasing it does not.
    sendKittyEvent(functionalEvent(*key, KittyKeyMapping::modifiers(after, optionAsMetaKey, true),
                                   pressed ? EventType::press : EventType::release, false));
}

std::optional<KittyKeyEvent>
TerminalView::kittyTextEvent(const KeyInput& event, KittyKeyboardEventType eventType,
                             const std::optional<std::string>& text) const {
    const auto base = event.firstScalarIgnoringModifiers();
    if (!base) {
        return std::nullopt;
    }
    // The key is given in lower case and Shift shows up separately: Shift+A gives the key a with
    // the shifted key A. If lowering yields several code points, the first is used.
    const auto lowered = QString::fromUcs4(&*base, 1).toLower().toUcs4();
    const char32_t key = lowered.isEmpty() ? *base : lowered.front();
    std::optional<char32_t> shiftedKey;
    if (event.shift && !event.characters.isEmpty()) {
        shiftedKey = event.characters.toUcs4().front();
    }
    std::optional<char32_t> baseLayoutKey;
    const auto& layout = KittyKeyMapping::kittyBaseLayoutKeyMap();
    // Set only if it adds something: a physical key that the map lists as c but that types a
    // Cyrillic letter gets c here, while one that types c leaves it empty.
    if (const auto found = layout.find(event.keyCode);
        found != layout.end() && found->second != key) {
        baseLayoutKey = found->second;
    }
    return KittyKeyEvent{.key = KittyKey::unicode(key),
                         .modifiers = KittyKeyMapping::modifiers(event, optionAsMetaKey),
                         .eventType = eventType,
                         .text = text,
                         .shiftedKey = shiftedKey,
                         .baseLayoutKey = baseLayoutKey,
                         .composing = kittyIsComposing};
}

// Encodes with the terminal's current modes. False means that the encoder gave no bytes and
// nothing was sent, which callers use to try another way.
bool TerminalView::sendKittyEvent(const KittyKeyEvent& event) {
    const KittyKeyboardEncoder encoder{.flags = activeKittyFlags(),
                                       .applicationCursor = terminal_->applicationCursor,
                                       .backspaceSendsControlH = backspaceSendsControlH};
    const auto bytes = encoder.encode(event);
    if (!bytes) {
        return false;
    }
    send(*bytes);
    return true;
}

void TerminalView::doCommand(EditingCommand command) {
    // A command that the Kitty path does not handle or cannot encode is sent in its legacy form.
    if (!activeKittyFlags().isEmpty() && kittyDoCommand(command)) {
        return;
    }
    legacyDoCommand(command);
}

bool TerminalView::kittyDoCommand(EditingCommand command) {
    using C = EditingCommand;
    using F = KittyFunctionalKey;
    // A command carries no modifiers of its own, so they come from the key event that kittyKeyDown
    // left pending; without one there are none.
    KittyKeyboardModifiers modifiers;
    if (pendingKittyKeyEvent) {
        modifiers = KittyKeyMapping::modifiers(pendingKittyKeyEvent->event, optionAsMetaKey);
    }
    std::optional<F> key;
    switch (command) {
    case C::insertNewline:
        key = F::enter;
        break;
    case C::cancelOperation:
        key = F::escape;
        break;
    case C::deleteBackward:
        key = F::backspace;
        break;
    case C::moveUp:
        key = F::up;
        break;
    case C::moveDown:
        key = F::down;
        break;
    case C::moveLeft:
        key = F::left;
        break;
    case C::moveRight:
        key = F::right;
        break;
    case C::insertTab:
        key = F::tab;
        break;
    case C::insertBacktab:
        key = F::tab;
        // Shift is added explicitly, because the key is reported as Tab and Shift alone marks the
        // backward direction.
        modifiers = modifiers | KittyKeyboardModifiers::shift;
        break;
    case C::moveToBeginningOfLine:
    case C::scrollToBeginningOfDocument:
        key = F::home;
        break;
    case C::moveToEndOfLine:
    case C::scrollToEndOfDocument:
        key = F::end;
        break;
    case C::scrollPageUp:
    case C::pageUp:
        // Without application cursor mode the page keys are handled here. Returning true keeps
        // doCommand from running the legacy form as well.
        if (!terminal_->applicationCursor) {
            pageUp();
            return true;
        }
        key = F::pageUp;
        break;
    case C::scrollPageDown:
    case C::pageDown:
        if (!terminal_->applicationCursor) {
            pageDownFromKey();
            return true;
        }
        key = F::pageDown;
        break;
    default:
        return false;
    }
    // Each case that leaves the switch has set key; the others have returned.
    return sendKittyEvent(functionalEvent(*key, modifiers, EventType::press, kittyIsComposing));
}

void TerminalView::legacyDoCommand(EditingCommand command) {
    using C = EditingCommand;
    const bool app = terminal_->applicationCursor;
    // Cursor, Home and End keys have two forms, chosen by the application cursor mode at the time
    // of the key.
    const auto pick = [app](std::string_view appForm, std::string_view normal) {
        return app ? appForm : normal;
    };
    switch (command) {
    case C::insertNewline:
        send(EscapeSequences::cmdRet);
        break;
    case C::cancelOperation:
        send(EscapeSequences::cmdEsc);
        break;
    case C::deleteBackward:
        send(backspaceSendsControlH ? "\x08" : "\x7f");
        break;
    case C::moveUp:
        send(pick(EscapeSequences::moveUpApp, EscapeSequences::moveUpNormal));
        break;
    case C::moveDown:
        send(pick(EscapeSequences::moveDownApp, EscapeSequences::moveDownNormal));
        break;
    case C::moveLeft:
        send(pick(EscapeSequences::moveLeftApp, EscapeSequences::moveLeftNormal));
        break;
    case C::moveRight:
        send(pick(EscapeSequences::moveRightApp, EscapeSequences::moveRightNormal));
        break;
    case C::insertTab:
        send(EscapeSequences::cmdTab);
        break;
    case C::insertBacktab:
        send(EscapeSequences::cmdBackTab);
        break;
    case C::moveToBeginningOfLine:
    case C::scrollToBeginningOfDocument:
        send(pick(EscapeSequences::moveHomeApp, EscapeSequences::moveHomeNormal));
        break;
    case C::moveToEndOfLine:
    case C::scrollToEndOfDocument:
        send(pick(EscapeSequences::moveEndApp, EscapeSequences::moveEndNormal));
        break;
    case C::scrollPageUp:
    case C::pageUp:
        if (app) {
            send(EscapeSequences::cmdPageUp);
        } else {
            pageUp();
        }
        break;
    case C::scrollPageDown:
    case C::pageDown:
        // In application cursor mode the key always goes to the program; otherwise pageDownFromKey
        // decides by the current buffer.
        if (app) {
            send(EscapeSequences::cmdPageDown);
        } else {
            pageDownFromKey();
        }
        break;
    case C::pageDownAndModifySelection:
        if (!app) {
            send(EscapeSequences::cmdPageDown);
        }
        break;
    case C::moveToLeftEndOfLine:
        send(EscapeSequences::emacsBack);
        break;
    case C::moveToRightEndOfLine:
        send(EscapeSequences::emacsForward);
        break;
    default:
        // Other commands are only logged; the program receives nothing.
        terminal_->logSink("Unhandle selector " + std::string(editingCommandName(command)));
    }
}

} // namespace kestrix
