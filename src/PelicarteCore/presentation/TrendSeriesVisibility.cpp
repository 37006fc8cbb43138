/*
 * Reads the stored text into a set, flips one identifier and writes the set back. Blank lines and
 * duplicates are lost on the way.
 */
#include "PelicarteCore/presentation/TrendSeriesVisibility.h"

#include <QStringList>

#include <algorithm>

namespace pelicarte::TrendSeriesVisibility {

namespace {

bool isBlankOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs: other white space is part of an identifier.
QStringView trimmedOfBlanks(QStringView text) {
    while (!text.isEmpty() && isBlankOrTab(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlankOrTab(text.back()))
        text.chop(1);
    return text;
}

} // namespace

QSet<QString> parse(const QString& stored) {
    QSet<QString> hidden;
    for (const QStringView line : QStringView(stored).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringView id = trimmedOfBlanks(line);
        if (!id.isEmpty())
            hidden.insert(id.toString());
    }
    return hidden;
}

QString serialize(const QSet<QString>& hidden) {
    QStringList ids(hidden.cbegin(), hidden.cend());
    // A QSet has no fixed order, so without sorting equal sets could give different texts.
    std::sort(ids.begin(), ids.end());
    return ids.join(u'\n');
}

QString toggling(const QString& id, const QString& stored) {
    QSet<QString> hidden = parse(stored);
    // Removal reports whether the identifier was there, which decides the flip: toggling "b" on
    // "a, b" (one per line) leaves "a", and toggling it again restores both.
    if (!hidden.remove(id))
        hidden.insert(id);
    return serialize(hidden);
}

} // namespace pelicarte::TrendSeriesVisibility
