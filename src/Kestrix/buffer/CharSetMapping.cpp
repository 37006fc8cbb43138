#include "Kestrix/buffer/CharSetMapping.h"

namespace kestrix {

CharSetMapping::CharSetMapping(std::initializer_list<std::pair<std::uint8_t, char32_t>> entries) {
    for (const auto& [byte, scalar] : entries) {
        if (byte < table_.size() && table_[byte] == 0) {
            ++size_;
        }
        table_[byte] = scalar;
    }
}

CharSetMapping CharSetMapping::consecutive(std::uint8_t first, std::uint8_t last,
                                           char32_t firstScalar) {
    CharSetMapping mapping;
    for (std::uint8_t byte = first; byte <= last && byte < mapping.table_.size(); ++byte) {
        mapping.table_[byte] = firstScalar + (byte - first);
        ++mapping.size_;
    }
    return mapping;
}

} // namespace kestrix
