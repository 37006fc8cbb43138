#include "PelicarteCore/status/InPaneFind.h"

#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>
#include <numeric>
#include <vector>

namespace pelicarte::InPaneFind {

namespace {

// Canonical decomposition around case folding, so that composed and decomposed forms and both
// letter cases meet.
QString foldPiece(QStringView piece) {
    return piece.toString()
        .normalized(QString::NormalizationForm_D)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_D);
}

// The searched text folded, with the folded positions where a character of the original starts
// (or the text ends) mapped back to the original position.
struct FoldedText {
    QString text;
    std::vector<qsizetype> origin; // -1 inside a character
};

void appendCharacter(FoldedText& folded, QStringView character, qsizetype at) {
    folded.origin.resize(static_cast<std::size_t>(folded.text.size()) + 1, -1);
    folded.origin.back() = at;
    if (character.size() == 1 && character[0].unicode() < 0x80)
        folded.text.append(character[0].toLower());
    else
        folded.text.append(foldPiece(character));
}

bool isAscii(QStringView text) {
    return QtPrivate::isAscii(text);
}

char16_t foldAscii(QChar c) {
    const char16_t unit = c.unicode();
    return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
}

// The needle's occurrences one after another (none overlapping) in an ASCII text, letters
// matching in either case. Eight positions at a time are screened by their first and last
// character, so that only the few that pass are compared in full.
qsizetype countAsciiFolded(QStringView text, QStringView needle) {
    const qsizetype length = needle.size();
    QVarLengthArray<char16_t, 64> folded(length);
    for (qsizetype i = 0; i < length; ++i)
        folded[i] = foldAscii(needle[i]);
    const char16_t* const units = text.utf16();
    const auto matchesAt = [&](qsizetype at) {
        for (qsizetype i = 0; i < length; ++i) {
            if (foldAscii(QChar(units[at + i])) != folded[i])
                return false;
        }
        return true;
    };
    qsizetype count = 0;
    qsizetype past = 0; // the first position after the last match
    const auto consider = [&](qsizetype at) {
        if (at >= past && matchesAt(at)) {
            ++count;
            past = at + length;
        }
    };
    qsizetype at = 0;
#ifdef __SSE2__
    const auto either = [](char16_t lower) {
        const char16_t upper = lower >= u'a' && lower <= u'z' ? lower - (u'a' - u'A') : lower;
        return std::pair{_mm_set1_epi16(short(lower)), _mm_set1_epi16(short(upper))};
    };
    const auto [firstLower, firstUpper] = either(folded[0]);
    const auto [lastLower, lastUpper] = either(folded[length - 1]);
    for (; at + length - 1 + 8 <= text.size(); at += 8) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        const __m128i last =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + length - 1));
        const __m128i firstHit =
            _mm_or_si128(_mm_cmpeq_epi16(first, firstLower), _mm_cmpeq_epi16(first, firstUpper));
        const __m128i lastHit =
            _mm_or_si128(_mm_cmpeq_epi16(last, lastLower), _mm_cmpeq_epi16(last, lastUpper));
        // Two mask bits per position.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(firstHit, lastHit)));
        while (mask != 0) {
            const int bit = std::countr_zero(mask);
            consider(at + bit / 2);
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; at + length <= text.size(); ++at)
        consider(at);
    return count;
}

FoldedText fold(const QString& text) {
    FoldedText folded;
    if (isAscii(text)) {
        folded.text = text.toLower();
        folded.origin.resize(static_cast<std::size_t>(text.size()) + 1);
        std::iota(folded.origin.begin(), folded.origin.end(), 0);
        return folded;
    }
    folded.text.reserve(text.size());
    folded.origin.reserve(static_cast<std::size_t>(text.size()) + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        appendCharacter(folded, QStringView(text).sliced(start, end - start), start);
        start = end;
    }
    folded.origin.resize(static_cast<std::size_t>(folded.text.size()) + 1, -1);
    folded.origin.back() = text.size();
    return folded;
}

QString preparedQuery(const QString& query) {
    const QStringView trimmed = QStringView(query).trimmed();
    return trimmed.isEmpty() ? QString() : foldPiece(trimmed);
}

// Matches must begin and end on whole characters of the original text.
QList<Range> search(const QString& text, const QString& query, qsizetype limit) {
    QList<Range> ranges;
    const QString needle = preparedQuery(query);
    if (needle.isEmpty() || text.isEmpty())
        return ranges;
    const FoldedText folded = fold(text);
    qsizetype from = 0;
    while (from < folded.text.size() && ranges.size() < limit) {
        const qsizetype at = folded.text.indexOf(needle, from);
        if (at < 0)
            break;
        const qsizetype begin = folded.origin[static_cast<std::size_t>(at)];
        const qsizetype end = folded.origin[static_cast<std::size_t>(at + needle.size())];
        if (begin < 0 || end < 0) {
            from = at + 1;
            continue;
        }
        ranges.append({begin, end - begin});
        from = at + needle.size();
    }
    return ranges;
}

} // namespace

QList<Range> matchRanges(const QString& text, const QString& query) {
    return search(text, query, std::numeric_limits<qsizetype>::max());
}

qsizetype matchCount(const QString& text, const QString& query) {
    // Plain ASCII on both sides folds by case alone: count in place, without the folded copy
    // and its position map (a pane's whole buffer is millions of characters).
    const QStringView needle = QStringView(query).trimmed();
    if (needle.isEmpty() || !isAscii(needle) || !isAscii(text))
        return matchRanges(text, query).size();
    return countAsciiFolded(text, needle);
}

bool containsQuery(const QString& text, const QString& query) {
    return !search(text, query, 1).isEmpty();
}

MatchCursor::MatchCursor(qsizetype total) : MatchCursor(total, 0) {}

MatchCursor::MatchCursor(qsizetype total, std::optional<qsizetype> index)
    : m_total(qMax<qsizetype>(0, total)) {
    if (m_total > 0 && index)
        m_index = qBound<qsizetype>(0, *index, m_total - 1);
}

void MatchCursor::next() {
    if (m_total > 0 && m_index)
        m_index = (*m_index + 1) % m_total;
}

void MatchCursor::previous() {
    if (m_total > 0 && m_index)
        m_index = (*m_index - 1 + m_total) % m_total;
}

QString MatchCursor::ordinalLabel(bool hasQuery) const {
    if (!hasQuery)
        return QString();
    if (m_total == 0 || !m_index)
        return QStringLiteral("No matches");
    return QStringLiteral("%1 of %2").arg(*m_index + 1).arg(m_total);
}

} // namespace pelicarte::InPaneFind
