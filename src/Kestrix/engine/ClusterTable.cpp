/*
 * Maps grapheme clusters to 32-bit cell codes and back. Scalars up to U+FFFF pass through as
 * themselves; longer clusters and higher scalars go through two lookup maps that share one list,
 * so a code's offset from firstInternedCode is its list position. Entries are only appended here,
 * which keeps codes already handed out valid.
 */
#include "Kestrix/engine/ClusterTable.h"

#include "Kestrix/buffer/CharData.h"

namespace kestrix {

int32_t ClusterTable::code(std::u32string_view cluster) {
    // CR LF shares the code of a lone line feed and takes no table entry.
    if (cluster == U"\r\n") {
        return 10;
    }
    if (cluster.empty()) {
        return 0;
    }
    if (cluster.size() == 1) {
        return codeForScalar(cluster[0]);
    }
    if (const auto found = charToIndexMap_.find(cluster); found != charToIndexMap_.end()) {
        return found->second;
    }
    if (indexToCharMap_.size() >= maxInternedCharacters) {
        // The table is full: keep the base character, which a code can hold directly.
        return static_cast<int32_t>(cluster[0]);
    }
    // Computed before the append: with three entries stored, the new one gets firstInternedCode +
    // 3 and lands at index 3.
    const auto newCode = static_cast<int32_t>(firstInternedCode + indexToCharMap_.size());
    indexToCharMap_.emplace_back(cluster);
    charToIndexMap_.emplace(std::u32string(cluster), newCode);
    return newCode;
}

// Single scalars above the BMP are interned too, but through their own identity-hashed map.
int32_t ClusterTable::internScalar(char32_t scalar) {
    if (const auto found = scalarToIndexMap_.find(scalar); found != scalarToIndexMap_.end()) {
        return found->second;
    }
    if (indexToCharMap_.size() >= maxInternedCharacters) {
        return static_cast<int32_t>(scalar);
    }
    const auto newCode = static_cast<int32_t>(firstInternedCode + indexToCharMap_.size());
    indexToCharMap_.emplace_back(1, scalar);
    scalarToIndexMap_.emplace(scalar, newCode);
    return newCode;
}

std::u32string ClusterTable::character(int32_t value) const {
    char32_t single = 0;
    const std::u32string_view cluster = clusterOf(value, single);
    if (cluster.empty()) {
        return value == 0 ? std::u32string(1, U'\0') : U" ";
    }
    return std::u32string(cluster);
}

// The view may point into single or the list, so it must not outlive single or the next interned
// cluster, whose append can move the strings.
std::u32string_view ClusterTable::clusterOf(int32_t value, char32_t& single) const {
    if (value >= firstInternedCode) {
        const auto index = static_cast<size_t>(value - firstInternedCode);
        return index < indexToCharMap_.size() ? std::u32string_view(indexToCharMap_[index])
                                              : std::u32string_view(U" ");
    }
    if (value <= 0) {
        return {};
    }
    single = isValidScalar(value) ? static_cast<char32_t>(value) : U' ';
    return {&single, 1};
}

} // namespace kestrix
