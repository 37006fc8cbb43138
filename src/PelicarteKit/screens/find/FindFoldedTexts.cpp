#include "PelicarteKit/screens/find/FindFoldedTexts.h"

#include <QChar>

#include <algorithm>
#include <bit>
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

constexpr unsigned unitPairSlots = 1024;

static_assert(std::endian::native == std::endian::little,
              "a block's 32-bit lanes hold their pair's first unit low");

// A pair of adjacent units as one 32-bit lane, first unit low, mixed down to its slot by shifts
// alone: the baseline vector set has no 32-bit multiply.
template <typename Lane> Lane unitPairMix(Lane pair) {
    const Lane mixed = pair ^ (pair >> 13);
    return (mixed ^ (mixed >> 7) ^ (mixed >> 20)) & (unitPairSlots - 1);
}

unsigned unitPairSlot(char16_t first, char16_t second) {
    return unitPairMix(std::uint32_t(first) | std::uint32_t(second) << 16);
}

using UnitPairBlock = std::uint32_t __attribute__((vector_size(4 * sizeof(std::uint32_t))));

// Only the pairs that start at even positions are kept: half the work on every changed tail, and
// a word still shows its pairs at one parity or the other wherever it occurs.
std::array<std::uint64_t, FindFoldedTexts::unitPairWords> unitPairsOf(QStringView text) {
    std::array<std::uint8_t, unitPairSlots> seen{};
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        UnitPairBlock lanes;
        std::memcpy(&lanes, units + i, sizeof lanes);
        const UnitPairBlock hashed = unitPairMix(lanes);
        for (int lane = 0; lane < 4; ++lane)
            seen[hashed[lane]] = 1;
    }
    for (; i + 1 < size; i += 2)
        seen[unitPairSlot(units[i], units[i + 1])] = 1;
    std::array<std::uint64_t, FindFoldedTexts::unitPairWords> pairs{};
    for (unsigned slot = 0; slot < unitPairSlots; ++slot)
        pairs[slot / 64] |= std::uint64_t(seen[slot]) << (slot % 64);
    return pairs;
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

QList<FindFoldedTexts::WordPairs> FindFoldedTexts::unitPairs(const QStringList& words) {
    QList<WordPairs> all;
    for (const QString& word : words) {
        WordPairs& pairs = all.emplace_back();
        for (qsizetype i = 1; i < word.size(); ++i)
            pairs[(i - 1) % 2].append(unitPairSlot(word[i - 1].unicode(), word[i].unicode()));
    }
    return all;
}

bool FindFoldedTexts::Folded::mayContainAll(const QList<WordPairs>& words) const {
    const auto held = [this](const QList<unsigned>& wanted) {
        return std::all_of(wanted.cbegin(), wanted.cend(), [this](unsigned slot) {
            return (pairs[slot / 64] >> (slot % 64) & 1) != 0;
        });
    };
    // At an even position the word's even pairs were kept, at an odd one its odd pairs.
    return std::all_of(words.cbegin(), words.cend(),
                       [&held](const WordPairs& word) { return held(word[0]) || held(word[1]); });
}

const FindFoldedTexts::Folded& FindFoldedTexts::folded(const QString& key, const QString& text) {
    Entry& entry = m_entries[key];
    entry.used = true;
    // Equal text keeps its fold; a new sample of the same screen costs one comparison. The pairs
    // are taken when a later query finds the text unchanged: the query that folds it scans it
    // anyway, and until then every pair counts as held.
    if (!entry.source.isSharedWith(text) && entry.source != text) {
        entry.folded.text = caseFolded(text);
        entry.folded.pairs.fill(~std::uint64_t(0));
        entry.paired = false;
    } else if (!entry.paired) {
        entry.folded.pairs = unitPairsOf(entry.folded.text);
        entry.paired = true;
    }
    entry.source = text;
    return entry.folded;
}

void FindFoldedTexts::forgetUnused() {
    m_entries.removeIf([](QHash<QString, Entry>::iterator entry) { return !entry->used; });
    for (Entry& entry : m_entries)
        entry.used = false;
}

} // namespace pelicarte
