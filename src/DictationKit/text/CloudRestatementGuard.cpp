/*
 * Compares a new candidate with the end of the text already typed, word by word and ignoring case.
 * A candidate found whole in that tail yields nothing, one that starts with the tail's last words
 * loses those words, and any other is returned untouched.
 */
#include "DictationKit/text/CloudRestatementGuard.h"

#include "PelicarteCore/dictation/GraphemeText.h"

#include <QStringList>

namespace dictation::CloudRestatementGuard {
namespace {

using pelicarte::GraphemeText::count;

QStringList lowered(QStringList words) {
    for (QString& word : words)
        word = word.toLower();
    return words;
}

bool isContiguousSubsequence(const QStringList& needle, const QStringList& haystack) {
    if (needle.isEmpty() || needle.size() > haystack.size())
        return false;
    for (qsizetype start = 0; start + needle.size() <= haystack.size(); ++start) {
        if (haystack.sliced(start, needle.size()) == needle)
            return true;
    }
    return false;
}

} // namespace

QString newSegmentToType(Typing typing) {
    const QString trimmed = typing.candidate.trimmed();
    // Short phrases are often repeated on purpose or by chance, so they are not judged.
    if (count(trimmed) < minOverlapChars)
        return typing.candidate;
    const QString& typed = typing.typedSoFar;
    const QStringView lookback =
        QStringView(typed).sliced(pelicarte::GraphemeText::offsetBeforeLast(typed, lookbackChars));
    const QStringList typedWords = lowered(pelicarte::GraphemeText::words(lookback));
    const QStringList words = pelicarte::GraphemeText::words(trimmed);
    if (words.isEmpty())
        return typing.candidate;
    const QStringList lowerWords = lowered(words);
    if (isContiguousSubsequence(lowerWords, typedWords))
        return QString();
    qsizetype best = 0;
    // Keeps the longest overlap. After "let us meet tomorrow at noon", the candidate "tomorrow at
    // noon then" matches at k = 3 with 16 characters, so "then" is left.
    for (qsizetype k = 1; k <= std::min(typedWords.size(), words.size()); ++k) {
        if (typedWords.sliced(typedWords.size() - k) == lowerWords.first(k) &&
            count(words.first(k).join(u' ')) >= minOverlapChars)
            best = k;
    }
    if (best == 0)
        return typing.candidate;
    return words.sliced(best).join(u' ');
}

} // namespace dictation::CloudRestatementGuard
