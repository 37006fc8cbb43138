/*
 * Decides from raw typed bytes whether the input line was ended, by looking for visible bytes
 * after the last line end or line kill.
 */
#include "PelicarteCore/status/TerminalPromptInput.h"

namespace pelicarte::TerminalPromptInput {

namespace {

bool isVisible(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    // Space, control bytes and DEL are invisible; bytes from 0x80 up count as visible because they
    // belong to UTF-8 characters.
    return (value >= 0x21 && value <= 0x7E) || value >= 0x80;
}

bool nothingVisibleAfter(const QByteArray& bytes, qsizetype index) {
    for (qsizetype i = index + 1; i < bytes.size(); ++i) {
        if (isVisible(bytes[i]))
            return false;
    }
    return true;
}

} // namespace

bool clearsInputLine(const QByteArray& bytes) {
    const qsizetype lineEnd = qMax(bytes.lastIndexOf('\r'), bytes.lastIndexOf('\n'));
    if (lineEnd >= 0 && nothingVisibleAfter(bytes, lineEnd))
        return true;
    // Tried even when a line end was found: in "\rab\x15" the letters rule out the Enter, but
    // nothing follows the Ctrl-U.
    const qsizetype lineKill = bytes.lastIndexOf('\x15');
    return lineKill >= 0 && nothingVisibleAfter(bytes, lineKill);
}

} // namespace pelicarte::TerminalPromptInput
