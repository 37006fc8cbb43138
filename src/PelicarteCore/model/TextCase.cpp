/*
 * Lowers text, with a shortcut for plain ASCII that gives the same result as the general route.
 */
#include "PelicarteCore/model/TextCase.h"

#include <algorithm>

namespace pelicarte::TextCase {

QString lower(const QString& text) {
    if (!QtPrivate::isAscii(text))
        return text.toLower();
    const auto isUpper = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    if (std::none_of(text.cbegin(), text.cend(), isUpper))
        return text;
    // The copy detaches when the loop first writes, so the caller's text stays unchanged. 'A' is
    // 65 and becomes 65 + 32 = 97, 'a'.
    QString result = text;
    for (QChar& c : result) {
        if (isUpper(c))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

} // namespace pelicarte::TextCase
