#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrix {

// Cell codes for grapheme clusters. A code below firstInternedCode is the scalar itself; clusters
// of several scalars, and single scalars above U+FFFF, are interned and get codes from
// firstInternedCode up. The table is bounded: once full, new clusters keep their base scalar.
class ClusterTable {
public:
    static constexpr int32_t firstInternedCode = 0x400001;
    static constexpr size_t maxInternedCharacters = 65536;

    int32_t code(std::u32string_view cluster);
    // The cache is read for every scalar and the code picked without a branch: text that mixes
    // emoji with other characters would mispredict one on the plane.
    int32_t codeForScalar(char32_t scalar) {
        ScalarCode& cached = scalarCodeCache_[scalar % scalarCodeCache_.size()];
        // All ones above U+FFFF, else zero; arithmetic that the compiler keeps free of branches.
        const uint32_t interned = 0U - static_cast<uint32_t>(scalar > 0xFFFF);
        if (((cached.scalar ^ scalar) & interned) != 0) [[unlikely]] {
            cached = {scalar, internScalar(scalar)};
        }
        return static_cast<int32_t>(scalar ^
                                    ((static_cast<uint32_t>(cached.code) ^ scalar) & interned));
    }
    std::u32string character(int32_t code) const;
    // The scalars of a code; single is storage for a code that is its own scalar. Empty for 0.
    std::u32string_view clusterOf(int32_t code, char32_t& single) const;

private:
    struct ClusterHash {
        using is_transparent = void;
        size_t operator()(std::u32string_view text) const {
            return std::hash<std::u32string_view>{}(text);
        }
    };
    // Codes of recently printed scalars above U+FFFF, direct-mapped by their low bits, in front of
    // the map: emoji-heavy output would otherwise hash every character.
    struct ScalarCode {
        char32_t scalar = 0;
        int32_t code = 0;
    };

    int32_t internScalar(char32_t scalar);

    std::unordered_map<std::u32string, int32_t, ClusterHash, std::equal_to<>> charToIndexMap_;
    std::unordered_map<char32_t, int32_t> scalarToIndexMap_;
    std::array<ScalarCode, 1024> scalarCodeCache_{};
    std::vector<std::u32string> indexToCharMap_;
};

} // namespace kestrix
