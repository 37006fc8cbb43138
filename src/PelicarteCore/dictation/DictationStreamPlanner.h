#pragma once

#include <QString>
#include <QStringList>

namespace pelicarte {

// What is still to emit, given what was emitted and the recogniser's current full text: by
// character on the cloud path, by word and forward only on the on-device path.
namespace DictationStreamPlanner {

struct Texts {
    const QString& emitted;
    const QString& full;
};

struct WordLists {
    const QStringList& emitted;
    const QStringList& full;
};

struct Alignment {
    const QStringList& emitted;
    const QStringList& full;
    qsizetype k;
    qsizetype p;
};

// full without its common prefix with emitted; emitted's own extra characters are not undone.
QString delta(Texts texts);
// The words of full that emitted does not cover yet, with their joining space.
QString onDeviceAppend(Texts texts);
QStringList words(const QString& text);
// The lower-cased word without leading and trailing characters other than letters, marks, digits.
QString key(const QString& word);
bool wordsMatch(const QString& a, const QString& b);
qsizetype commonWordPrefixCount(const QStringList& a, const QStringList& b);
// Whether at least half of the emitted words between k and the last are found in order in
// full[k ..< p]. Requires 0 <= k < emitted size and k <= p <= full size.
bool middleAligns(Alignment alignment);
QStringList forwardOnlyNewWords(WordLists lists);

} // namespace DictationStreamPlanner
} // namespace pelicarte
