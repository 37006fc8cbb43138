#include "PelicarteCore/reading/ReadingText.h"

namespace pelicarte::ReadingText {

qsizetype utf8Length(QStringView text, qsizetype stopAfter) {
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Each half of a surrogate pair stands for two of the four bytes.
        bytes += unit < 0x80 ? 1 : unit < 0x800 || QChar::isSurrogate(unit) ? 2 : 3;
        if (bytes > stopAfter)
            break;
    }
    return bytes;
}

} // namespace pelicarte::ReadingText
