#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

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

    static constexpr size_t unitPairWords = 16;
    // A word's pairs of adjacent units, those starting at its even positions, then its odd ones.
    using WordPairs = std::array<QList<unsigned>, 2>;
    // A kept fold and the pairs of adjacent units it holds, hashed into 1,024 bits: a word with a
    // pair the text lacks cannot occur in it, so most texts are passed over without a scan.
    struct Folded {
        QString text;
        std::array<std::uint64_t, unitPairWords> pairs{};

        // False only when some word cannot occur in the text.
        bool mayContainAll(const QList<WordPairs>& words) const;
    };
    // The pairs of each word, worked out once per query.
    static QList<WordPairs> unitPairs(const QStringList& words);

    // The fold of text, reusing the one kept under key while the text is unchanged.
    const Folded& folded(const QString& key, const QString& text);
    // Drops the folds of the keys not asked for since the last call.
    void forgetUnused();

private:
    struct Entry {
        QString source;
        Folded folded;
        bool paired = false;
        bool used = true;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace pelicarte
