/*
 * Turns buffer rows into UTF-16 text for searching and keeps the results by row. initLinesCache
 * creates or renews the slots; until it has run, line finds nothing and setLineInCache stores
 * nothing. Building a text with translateBufferLineToStringWithWrap does not store it, so the
 * caller has to pass the Entry on to setLineInCache. The Entry methods convert between character
 * positions and UTF-16 units.
 */
#include "Kestrix/engine/SearchLineCache.h"

#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <chrono>

namespace kestrix {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void appendScalar(std::u16string& text, char32_t scalar) {
    if (scalar < 0x10000) {
        text.push_back(static_cast<char16_t>(scalar));
    } else {
        // 0xD7C0 is 0xD800 less 0x10000 >> 10, which folds the subtraction of 0x10000 into the
        // constant: U+1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
        text.push_back(static_cast<char16_t>(0xD7C0 + (scalar >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
    }
}

// The second cell of a wide character holds code 0 too; only the width of its left neighbour tells
// it from an empty cell.
bool isWidePlaceholder(const BufferLine& line, int col) {
    return col > 0 && line[col].code == 0 && line[col - 1].width == 2;
}

} // namespace

int SearchLineCache::Entry::characterCount() const {
    // characterStarts has one extra element for the end of the text, hence the minus one.
    return characterStarts.empty() ? static_cast<int>(lineAsString.size())
                                   : static_cast<int>(characterStarts.size()) - 1;
}

int SearchLineCache::Entry::unitOf(int character) const {
    return characterStarts.empty() ? character : characterStarts[static_cast<size_t>(character)];
}

int SearchLineCache::Entry::characterOf(int unit) const {
    if (characterStarts.empty()) {
        return unit;
    }
    // Finds the last start not beyond the unit: with starts 0, 1, 3, 4, unit 2 is the second half
    // of character 1, as upper_bound stops at index 2.
    const auto after = std::upper_bound(characterStarts.begin(), characterStarts.end(), unit);
    return static_cast<int>(after - characterStarts.begin()) - 1;
}

SearchLineCache::SearchLineCache(Terminal& terminal, Clock clock)
    : terminal_(terminal), clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

void SearchLineCache::initLinesCache() {
    const double now = clock_();
    const auto count = static_cast<size_t>(terminal_.buffer().lines().count());
    // Text rewritten without a change in line count goes unnoticed here; it takes invalidate to
    // drop it.
    if (!linesCache || now - lastAccessTimestamp >= idleSeconds || linesCache->size() != count) {
        linesCache.emplace(count);
    }
    lastAccessTimestamp = now;
}

SearchLineCache::Entry SearchLineCache::translateBufferLineToStringWithWrap(int lineIndex,
                                                                            bool trimRight) const {
    CircularBufferLineList& lines = terminal_.buffer().lines();
    Entry entry;
    std::vector<int> starts;
    for (int row = lineIndex; row < lines.count(); ++row) {
        const BufferLine& line = *lines[row];
        const bool continued = row + 1 < lines.count() && lines[row + 1]->isWrapped;
        // Only the last row of a logical line is trimmed, since blanks at the end of a wrapped row
        // lie inside the text.
        const int length = !continued && trimRight ? line.getTrimmedLength() : line.dataSize();
        entry.lineOffsets.push_back(static_cast<int>(starts.size()));
        bool lastCellAppended = false;
        for (int col = 0; col < length; ++col) {
            lastCellAppended = !isWidePlaceholder(line, col);
            if (!lastCellAppended) {
                continue;
            }
            starts.push_back(static_cast<int>(entry.lineAsString.size()));
            const int32_t code = line[col].code;
            if (code == 0) {
                entry.lineAsString.push_back(u' ');
            } else if (code < 0x10000 && isValidScalar(code)) {
                entry.lineAsString.push_back(static_cast<char16_t>(code));
            } else {
                for (const char32_t scalar : terminal_.character(code)) {
                    appendScalar(entry.lineAsString, scalar);
                }
            }
        }
        if (!continued) {
            break;
        }
        // An empty last cell only held the place of a wide character moved to the next row.
        const CharData& last = line[line.dataSize() - 1];
        if (lastCellAppended && length > 0 && last.code == 0 && last.width < 2 &&
            (*lines[row + 1])[0].width == 2) {
            // Takes back the space appended for that cell together with its start, so the next
            // row's offset does not count it.
            entry.lineAsString.resize(static_cast<size_t>(starts.back()));
            starts.pop_back();
        }
    }
    // Equal sizes mean one unit per character; the table then stays empty and the Entry methods
    // use indexes unchanged.
    if (starts.size() != entry.lineAsString.size()) {
        starts.push_back(static_cast<int>(entry.lineAsString.size()));
        entry.characterStarts = std::move(starts);
    }
    return entry;
}

void SearchLineCache::setLineInCache(int row, Entry entry) {
    if (linesCache && row >= 0 && static_cast<size_t>(row) < linesCache->size()) {
        (*linesCache)[static_cast<size_t>(row)] = std::move(entry);
    }
}

const SearchLineCache::Entry* SearchLineCache::line(int row) const {
    if (!linesCache || row < 0 || static_cast<size_t>(row) >= linesCache->size()) {
        return nullptr;
    }
    const std::optional<Entry>& entry = (*linesCache)[static_cast<size_t>(row)];
    // Points into the cache, so it dangles once the entry is replaced or the cache is renewed or
    // invalidated.
    return entry ? &*entry : nullptr;
}

void SearchLineCache::invalidate() {
    linesCache.reset();
    lastAccessTimestamp = 0;
}

} // namespace kestrix
