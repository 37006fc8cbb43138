#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

namespace kestrix {

// One 94-character set: the scalar printed in place of a printable ASCII byte. A byte without an
// entry prints unchanged. A fixed table, so copying a mapping never allocates.
class CharSetMapping {
public:
    CharSetMapping() = default;
    CharSetMapping(std::initializer_list<std::pair<std::uint8_t, char32_t>> entries);
    // The bytes first to last as consecutive scalars from firstScalar on.
    static CharSetMapping consecutive(std::uint8_t first, std::uint8_t last, char32_t firstScalar);

    bool empty() const { return size_ == 0; }
    int size() const { return size_; }
    // The replacement of a character at most 126 that has an entry, else nothing.
    std::optional<char32_t> replacement(char32_t ch) const {
        if (ch >= table_.size() || table_[ch] == 0) {
            return std::nullopt;
        }
        return table_[ch];
    }

    friend bool operator==(const CharSetMapping&, const CharSetMapping&) = default;

private:
    std::array<char32_t, 127> table_{};
    int size_ = 0;
};

} // namespace kestrix
