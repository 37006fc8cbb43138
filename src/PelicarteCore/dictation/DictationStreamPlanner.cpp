/*
 * Works out which text is still to be emitted. delta compares whole characters, while
 * onDeviceAppend splits both texts into words and asks forwardOnlyNewWords, which tries its
 * alignments in a fixed order and takes the first that answers. Words are compared by key, so a
 * change of case or outer punctuation is no revision. Words already emitted stay as they are;
 * later steps only decide where in full the new words begin.
 */
#include "PelicarteCore/dictation/DictationStreamPlanner.h"

#include "PelicarteCore/dictation/GraphemeText.h"

#include <QChar>

#include <algorithm>
#include <optional>

namespace pelicarte::DictationStreamPlanner {
namespace {

bool isLetterMarkOrDigit(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Whether e[from ..< from+n] matches f[at ..< at+n] pairwise.
bool runMatches(const QStringList& e, qsizetype from, const QStringList& f, qsizetype at,
                qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        if (!wordsMatch(e[from + i], f[at + i]))
            return false;
    }
    return true;
}

// Callers may pass an index just past the end, which means that nothing is left.
QStringList wordsFrom(const QStringList& list, qsizetype from) {
    return from >= list.size() ? QStringList() : list.sliced(from);
}

// Step 5: the emitted text was revised in its middle; realign on its last word.
std::optional<QStringList> afterMiddleRevision(const QStringList& e, const QStringList& f,
                                               qsizetype c) {
    const qsizetype emittedCount = e.size();
    // The first word must match and the first mismatch must come before the last emitted word, so
    // this needs three emitted words or more.
    if (c < 1 || c > emittedCount - 2)
        return std::nullopt;
    QList<qsizetype> found;
    for (qsizetype q = c; q < f.size(); ++q) {
        if (wordsMatch(f[q], e.last()))
            found.append(q);
    }
    if (found.isEmpty())
        return std::nullopt;
    // A repeated last word is taken at its old index or later if possible: with four emitted
    // words, hits at 1 and 4 give 4, while hits at 1 and 2 give 2.
    const auto atOrAfterLast = std::find_if(found.begin(), found.end(),
                                            [&](qsizetype q) { return q >= emittedCount - 1; });
    const qsizetype p = atOrAfterLast != found.end() ? *atOrAfterLast : found.last();
    // For "we meet at noon" and "we met at noon today", k is 1 and p is 3; "at" is one of two
    // middle words, which is enough, so "today" remains.
    if (!middleAligns({.emitted = e, .full = f, .k = c, .p = p}))
        return std::nullopt;
    return wordsFrom(f, p + 1);
}

// Step 6: the recogniser restarted and its first word grew or shrank from the last emitted one.
bool firstWordGrew(const QStringList& e, const QStringList& f) {
    if (f.isEmpty())
        return false;
    const QString last = key(e.last());
    const QString first = key(f.first());
    // Equal keys are no growth; the overlap search handles a plain repeat.
    if (last.isEmpty() || first.isEmpty() || last == first)
        return false;
    const bool lastIsShorter = last.size() <= first.size();
    const QString& shorter = lastIsShorter ? last : first;
    const QString& longer = lastIsShorter ? first : last;
    // "trans" growing to "transcript" counts, but "we" and "went" do not: a shared start under
    // four characters is too likely to be chance.
    return longer.startsWith(shorter) && GraphemeText::count(shorter) >= 4;
}

// Steps 8 and 9: the emitted tail reappears at or near the start of full.
std::optional<QStringList> afterRestartOverlap(const QStringList& e, const QStringList& f) {
    const qsizetype emittedCount = e.size();
    const qsizetype m = std::min(emittedCount, f.size());
    // The longest run goes first, so that no repeated word is emitted again: "send it to the team"
    // followed by "to the team tomorrow" overlaps by three and leaves "tomorrow".
    for (qsizetype n = m; n >= 1; --n) {
        if (runMatches(e, emittedCount - n, f, 0, n))
            return wordsFrom(f, n);
    }
    if (m < 2)
        return std::nullopt;
    // The run may now start later, but must end within the first emittedCount + 2 words of full.
    // It needs two words, since a single one could recur by chance.
    const qsizetype limit = std::min(emittedCount + 2, f.size());
    for (qsizetype n = m; n >= 2; --n) {
        for (qsizetype s = 0; s + n <= limit; ++s) {
            if (runMatches(e, emittedCount - n, f, s, n))
                return wordsFrom(f, s + n);
        }
    }
    return std::nullopt;
}

} // namespace

QString delta(Texts texts) {
    if (texts.full == texts.emitted)
        return QString();
    return texts.full.sliced(GraphemeText::commonPrefixOffset(texts.full, texts.emitted));
}

QString onDeviceAppend(Texts texts) {
    const QStringList added =
        forwardOnlyNewWords({.emitted = words(texts.emitted), .full = words(texts.full)});
    if (added.isEmpty())
        return QString();
    // Splitting into words drops the original spacing, so the separator is added here unless
    // emitted already ends in whitespace.
    const bool needsSpace = !texts.emitted.isEmpty() && !texts.emitted.back().isSpace();
    return (needsSpace ? QStringLiteral(" ") : QString()) + added.join(u' ');
}

QStringList words(const QString& text) {
    return GraphemeText::words(text);
}

QString key(const QString& word) {
    return GraphemeText::trimCharacters(word.toLower(), isLetterMarkOrDigit);
}

bool wordsMatch(const QString& a, const QString& b) {
    const QString keyA = key(a);
    // Words of pure punctuation have an empty key and match nothing, not even themselves;
    // otherwise "-" would align with "...".
    return !keyA.isEmpty() && keyA == key(b);
}

qsizetype commonWordPrefixCount(const QStringList& a, const QStringList& b) {
    const qsizetype limit = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < limit; ++i) {
        if (!wordsMatch(a[i], b[i]))
            return i;
    }
    return limit;
}

bool middleAligns(Alignment alignment) {
    const QStringList& e = alignment.emitted;
    const QStringList& f = alignment.full;
    const qsizetype middleCount = e.size() - 1 - alignment.k;
    if (middleCount <= 0)
        return true;
    qsizetype cursor = alignment.k;
    qsizetype found = 0;
    for (qsizetype i = alignment.k; i < e.size() - 1; ++i) {
        // Once the cursor reaches p, the remaining middle words count as not found.
        if (cursor >= alignment.p)
            continue;
        for (qsizetype q = cursor; q < alignment.p; ++q) {
            if (wordsMatch(e[i], f[q])) {
                ++found;
                // Moving past the hit keeps matches in order; a missed word leaves the cursor
                // where it was.
                cursor = q + 1;
                break;
            }
        }
    }
    return middleCount <= 2 * found;
}

QStringList forwardOnlyNewWords(WordLists lists) {
    const QStringList& e = lists.emitted;
    const QStringList& f = lists.full;
    const qsizetype emittedCount = e.size();
    const qsizetype fullCount = f.size();
    if (e == f)
        return {};
    if (emittedCount == 0)
        return f;
    const qsizetype c = commonWordPrefixCount(e, f);
    if (c == emittedCount)
        return wordsFrom(f, emittedCount);
    // The recogniser now reports fewer words than were emitted, and nothing is taken back.
    if (c == fullCount)
        return {};
    // An empty list is an answer too, meaning nothing new; only nullopt moves on to the next step.
    if (auto rest = afterMiddleRevision(e, f, c))
        return *rest;
    if (firstWordGrew(e, f))
        return wordsFrom(f, 1);
    // One word replaced by another, such as "hi" by "hey", counts as a revision and adds nothing.
    if (c == emittedCount - 1 && c == 0 && fullCount == emittedCount)
        return {};
    // Only the last emitted word differs, so its replacement is skipped: "see you Monday" and "see
    // you Tuesday morning" give "morning". If the old last word follows directly, as in "see you
    // next Monday", it is dropped as well.
    if (c == emittedCount - 1 && c >= 1) {
        QStringList tail = wordsFrom(f, c + 1);
        if (!tail.isEmpty() && wordsMatch(tail.first(), e.last()))
            tail.removeFirst();
        return tail;
    }
    if (auto rest = afterRestartOverlap(e, f))
        return *rest;
    // Without any overlap, full is taken as a new utterance and emitted whole.
    return f;
}

} // namespace pelicarte::DictationStreamPlanner
