#include "DictationKit/desktop/XTestKeyboard.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace dictation {

namespace {

constexpr quint32 noSymbol = 0;
constexpr quint32 shiftKeysym = 0xffe1; // Shift_L

struct FreeKeyboardReply {
    void operator()(void* reply) const { std::free(reply); }
};

} // namespace

XTestKeyboard::XTestKeyboard(xcb_connection_t* connection) : connection_(connection) {
    reloadMapping();
}

XTestKeyboard::~XTestKeyboard() {
    if (!connection_)
        return;
    for (quint8 keycode : std::as_const(borrowed_))
        setSymbol(keycode, noSymbol);
    sync();
}

bool XTestKeyboard::hasXTest(xcb_connection_t* connection) {
    if (!connection)
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_test_id);
    return extension && extension->present;
}

void XTestKeyboard::reloadMapping() {
    if (!connection_)
        return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    minKeycode_ = setup->min_keycode;
    const quint8 count = quint8(setup->max_keycode - setup->min_keycode + 1);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeKeyboardReply> reply(
        xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, minKeycode_, count), nullptr));
    if (!reply)
        return;
    symbolsPerKeycode_ = reply->keysyms_per_keycode;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply.get());
    symbols_ =
        QList<quint32>(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
}

std::optional<XTestKeyboard::Key> XTestKeyboard::find(quint32 keysym) const {
    if (symbolsPerKeycode_ < 2)
        return std::nullopt;
    // Only the first group's plain and shifted levels: others need modifiers XTest cannot name.
    for (qsizetype index = 0; index + 1 < symbols_.size(); index += symbolsPerKeycode_) {
        for (int level = 0; level < 2; ++level) {
            if (symbols_[index + level] == keysym)
                return Key{quint8(minKeycode_ + index / symbolsPerKeycode_), level == 1};
        }
    }
    return std::nullopt;
}

std::optional<quint8> XTestKeyboard::spareKeycode() {
    for (qsizetype index = 0; index < symbols_.size(); index += symbolsPerKeycode_) {
        const auto first = symbols_.cbegin() + index;
        if (std::all_of(first, first + symbolsPerKeycode_, [](quint32 s) { return s == noSymbol; }))
            return quint8(minKeycode_ + index / symbolsPerKeycode_);
    }
    // Every spare holds a symbol of ours: the one held longest serves again.
    if (borrowed_.isEmpty())
        return std::nullopt;
    const quint8 keycode = borrowed_.takeFirst();
    return keycode;
}

void XTestKeyboard::setSymbol(quint8 keycode, quint32 keysym) {
    QList<quint32> row(symbolsPerKeycode_, noSymbol);
    // Both levels, so that Shift or Caps Lock held by the user changes nothing.
    if (keysym != noSymbol)
        row[0] = row[1] = keysym;
    xcb_change_keyboard_mapping(connection_, 1, keycode, std::uint8_t(symbolsPerKeycode_),
                                row.constData());
    std::copy(row.cbegin(), row.cend(),
              symbols_.begin() + qsizetype(keycode - minKeycode_) * symbolsPerKeycode_);
}

std::optional<XTestKeyboard::Key> XTestKeyboard::keyFor(quint32 keysym) {
    if (std::optional<Key> key = find(keysym))
        return key;
    const std::optional<quint8> spare = spareKeycode();
    if (!spare)
        return std::nullopt;
    setSymbol(*spare, keysym);
    borrowed_.append(*spare);
    return Key{*spare, false};
}

void XTestKeyboard::post(quint8 keycode, bool down) const {
    xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

bool XTestKeyboard::press(quint32 keysym, const QList<quint32>& modifiers) {
    if (!connection_ || keysym == noSymbol)
        return false;
    const std::optional<Key> key = keyFor(keysym);
    if (!key)
        return false;
    QList<quint32> held = modifiers;
    if (key->shifted && !held.contains(shiftKeysym))
        held.append(shiftKeysym);
    QList<quint8> heldKeys;
    for (quint32 modifier : std::as_const(held)) {
        if (const std::optional<Key> modifierKey = find(modifier))
            heldKeys.append(modifierKey->keycode);
    }
    for (quint8 keycode : std::as_const(heldKeys))
        post(keycode, true);
    post(key->keycode, true);
    post(key->keycode, false);
    for (auto it = heldKeys.crbegin(); it != heldKeys.crend(); ++it)
        post(*it, false);
    return true;
}

void XTestKeyboard::sync() const {
    if (connection_)
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

quint32 XTestKeyboard::keysymFor(char32_t character) {
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return character;
    return 0x01000000 | character;
}

} // namespace dictation
