#include "PelicarteKit/find/FindFoldedTexts.h"

#include <QChar>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace pelicarte {

namespace {

// Eight units, one vector register of the baseline instruction set: plain text is tested, folded
// and searched a block at a time.
constexpr qsizetype foldBlockUnits = 8;
using FoldUnitBlock =
    std::uint16_t __attribute__((vector_size(foldBlockUnits * sizeof(std::uint16_t))));
// What comparing two blocks gives: all ones in the lanes where the comparison holds.
using FoldMaskBlock =
    std::int16_t __attribute__((vector_size(foldBlockUnits * sizeof(std::int16_t))));

FoldUnitBlock loadFoldBlock(const char16_t* units) {
    FoldUnitBlock block;
    std::memcpy(&block, units, sizeof block);
    return block;
}

bool foldBlockAny(const FoldMaskBlock& mask) {
    std::uint64_t words[sizeof mask / sizeof(std::uint64_t)];
    std::memcpy(words, &mask, sizeof mask);
    return std::any_of(std::begin(words), std::end(words), [](std::uint64_t w) { return w != 0; });
}

bool foldBlockIsAscii(const char16_t* units) {
    return !foldBlockAny(loadFoldBlock(units) > 0x7F);
}

FoldMaskBlock foldBlockUpper(const FoldUnitBlock& block) {
    return block - std::uint16_t(u'A') < 26;
}

bool foldBlockHasUpper(const char16_t* units) {
    return foldBlockAny(foldBlockUpper(loadFoldBlock(units)));
}

// ASCII capitals differ from their small letters by one bit.
void foldAsciiBlock(const char16_t* in, char16_t* out) {
    const FoldUnitBlock block = loadFoldBlock(in);
    const FoldUnitBlock folded =
        block | (reinterpret_cast<FoldUnitBlock>(foldBlockUpper(block)) & 0x20);
    std::memcpy(out, &folded, sizeof folded);
}

struct FoldedCodePoint {
    char32_t folded = 0;
    qsizetype units = 1;
};

// The code point at i (a surrogate pair is one) and its fold; a fold that would need another
// number of units is left out, so positions hold.
FoldedCodePoint foldCodePointAt(const char16_t* units, qsizetype i, qsizetype size) {
    const char16_t unit = units[i];
    if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
        const char32_t codePoint = QChar::surrogateToUcs4(unit, units[i + 1]);
        const char32_t folded = QChar::toCaseFolded(codePoint);
        return {QChar::requiresSurrogates(folded) ? folded : codePoint, 2};
    }
    const char32_t folded = QChar::toCaseFolded(char32_t(unit));
    return {QChar::requiresSurrogates(folded) ? char32_t(unit) : folded, 1};
}

// Visits the text in blocks: whole ASCII blocks go to asciiBlock, the code points of the others
// to codePoint, either of which may stop the walk by answering false. Answers where it stopped.
template <typename AsciiBlock, typename CodePoint>
qsizetype walkFoldBlocks(const char16_t* units, qsizetype size, AsciiBlock asciiBlock,
                         CodePoint codePoint) {
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= foldBlockUnits && foldBlockIsAscii(units + i)) {
            if (!asciiBlock(i))
                return i;
            i += foldBlockUnits;
            continue;
        }
        const qsizetype blockEnd = std::min(size, i + foldBlockUnits);
        while (i < blockEnd) {
            const FoldedCodePoint point = foldCodePointAt(units, i, size);
            if (!codePoint(i, point))
                return i;
            i += point.units;
        }
    }
    return size;
}

bool codePointUnchanged(const char16_t* units, qsizetype i, const FoldedCodePoint& point) {
    return point.units == 2 ? QChar::surrogateToUcs4(units[i], units[i + 1]) == point.folded
                            : units[i] == point.folded;
}

} // namespace

QString FindFoldedTexts::caseFolded(const QString& text) {
    const char16_t* const in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    const qsizetype first = walkFoldBlocks(
        in, size, [in](qsizetype i) { return !foldBlockHasUpper(in + i); },
        [in](qsizetype i, const FoldedCodePoint& point) {
            return codePointUnchanged(in, i, point);
        });
    if (first == size)
        return text;
    QString folded(size, Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(folded.data());
    std::copy(in, in + first, out);
    const char16_t* const rest = in + first;
    char16_t* const restOut = out + first;
    walkFoldBlocks(
        rest, size - first,
        [rest, restOut](qsizetype i) {
            foldAsciiBlock(rest + i, restOut + i);
            return true;
        },
        [restOut](qsizetype i, const FoldedCodePoint& point) {
            if (point.units == 2) {
                restOut[i] = QChar::highSurrogate(point.folded);
                restOut[i + 1] = QChar::lowSurrogate(point.folded);
            } else {
                restOut[i] = char16_t(point.folded);
            }
            return true;
        });
    return folded;
}

QStringList FindFoldedTexts::foldedWords(const QString& query) {
    QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        word = caseFolded(word);
    return words;
}

// Candidates are the places where the word's first and last units both fit, tested a block at a
// time with vector compares; only those are compared whole.
qsizetype FindFoldedTexts::indexOf(QStringView text, QStringView word) {
    const qsizetype length = word.size();
    if (length == 0)
        return 0;
    const qsizetype candidates = text.size() - length + 1;
    const char16_t* const units = text.utf16();
    const char16_t* const wanted = word.utf16();
    const auto firstMatch = [&](qsizetype from, qsizetype count) -> qsizetype {
        for (qsizetype at = from; at < from + count; ++at)
            if (units[at + length - 1] == wanted[length - 1] &&
                std::equal(wanted, wanted + length, units + at))
                return at;
        return -1;
    };
    const FoldUnitBlock firsts = FoldUnitBlock{} + std::uint16_t(wanted[0]);
    const FoldUnitBlock lasts = FoldUnitBlock{} + std::uint16_t(wanted[length - 1]);
    const auto hits = [&](qsizetype at) {
        return (loadFoldBlock(units + at) == firsts) &
               (loadFoldBlock(units + at + length - 1) == lasts);
    };
    // Four blocks share one test: most text holds no candidate at all.
    constexpr qsizetype stride = 4 * foldBlockUnits;
    qsizetype i = 0;
    for (; i + stride <= candidates; i += stride) {
        if (!foldBlockAny(hits(i) | hits(i + foldBlockUnits) | hits(i + 2 * foldBlockUnits) |
                          hits(i + 3 * foldBlockUnits)))
            continue;
        if (const qsizetype at = firstMatch(i, stride); at >= 0)
            return at;
    }
    return firstMatch(i, std::max<qsizetype>(0, candidates - i));
}

const QString& FindFoldedTexts::folded(const QString& key, const QString& text) {
    Entry& entry = m_entries[key];
    entry.used = true;
    // Equal text keeps its fold; a new sample of the same screen costs one comparison.
    if (!entry.source.isSharedWith(text) && entry.source != text)
        entry.folded = caseFolded(text);
    entry.source = text;
    return entry.folded;
}

void FindFoldedTexts::forgetUnused() {
    m_entries.removeIf([](QHash<QString, Entry>::iterator entry) { return !entry->used; });
    for (Entry& entry : m_entries)
        entry.used = false;
}

} // namespace pelicarte
