#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace pelicarte {

// Case folding for the find search: the fold Qt's case-insensitive search applies code point by
// code point, done once so that the search itself compares plainly. Folding keeps every position,
// so ranges found in a folded text hold in the original. The screen tails' folds are kept per
// session while the tail stays the same, so typing a query folds each tail once.
class FindFoldedTexts {
public:
    // The text with each code point folded; the text itself, shared, when nothing changes.
    static QString caseFolded(const QString& text);
    // The query's words, split at spaces with empty pieces dropped, each folded.
    static QStringList foldedWords(const QString& query);
    // Where word first occurs in text, compared unit by unit; -1 when nowhere.
    static qsizetype indexOf(QStringView text, QStringView word);

    // The fold of text, reusing the one kept under key while the text is unchanged.
    const QString& folded(const QString& key, const QString& text);
    // Drops the folds of the keys not asked for since the last call.
    void forgetUnused();

private:
    struct Entry {
        QString source;
        QString folded;
        bool used = true;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace pelicarte
