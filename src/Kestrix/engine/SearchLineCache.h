#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrix {

class Terminal;

// Texts of logical lines (a row and the rows wrapped onto it) of the active buffer, one optional
// entry per buffer row, kept while the line count holds and searches follow each other within
// 15 seconds.
class SearchLineCache {
public:
    // Seconds on a monotonic scale.
    using Clock = std::function<double()>;

    struct Entry {
        // One character per cell, in UTF-16 for the matcher.
        std::u16string lineAsString;
        // Character offset at which each row's text begins; the first is 0.
        std::vector<int> lineOffsets;
        // UTF-16 index of each character and then of the end; empty while every character is
        // one unit.
        std::vector<int> characterStarts;

        int characterCount() const;
        int unitOf(int character) const;
        // The character holding the unit.
        int characterOf(int unit) const;
    };

    static constexpr double idleSeconds = 15.0;

    explicit SearchLineCache(Terminal& terminal, Clock clock = {});

    void initLinesCache();
    Entry translateBufferLineToStringWithWrap(int lineIndex, bool trimRight) const;
    void setLineInCache(int row, Entry entry);
    // The cached entry of the row, or nothing.
    const Entry* line(int row) const;
    void invalidate();

    std::optional<std::vector<std::optional<Entry>>> linesCache;
    double lastAccessTimestamp = 0;

private:
    Terminal& terminal_;
    Clock clock_;
};

} // namespace kestrix
