#pragma once

#include <QList>

#include <optional>

struct xcb_connection_t;

namespace dictation {

// Key presses synthesised through XTest on a connection it borrows; they go to whichever window
// has the input focus. A key is named by its keysym: one the keyboard lacks is put on a spare
// keycode (one with no symbols) for the purpose, and the spares it took are emptied again when the
// keyboard goes.
class XTestKeyboard {
public:
    explicit XTestKeyboard(xcb_connection_t* connection);
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    // Whether the display offers XTest, without which nothing can be posted.
    static bool hasXTest(xcb_connection_t* connection);

    // Reads the keyboard mapping afresh (the user may have switched layouts since).
    void reloadMapping();
    // Presses and releases the key, the modifiers held around it (Shift too when the symbol sits
    // on the key's shifted level). False when the key has no keycode and none is spare.
    bool press(quint32 keysym, const QList<quint32>& modifiers = {});
    // Waits until the server has taken every request sent.
    void sync() const;

    // The keysym that types the character: Latin-1 ones are their own, others the Unicode range.
    static quint32 keysymFor(char32_t character);

private:
    struct Key {
        quint8 keycode = 0;
        bool shifted = false;
    };

    std::optional<Key> find(quint32 keysym) const;
    std::optional<quint8> spareKeycode();
    void setSymbol(quint8 keycode, quint32 keysym);
    void post(quint8 keycode, bool down) const;
    std::optional<Key> keyFor(quint32 keysym);

    xcb_connection_t* connection_;
    quint8 minKeycode_ = 0;
    int symbolsPerKeycode_ = 0;
    QList<quint32> symbols_;
    // The spares holding symbols of ours, the longest held first.
    QList<quint8> borrowed_;
};

} // namespace dictation
