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

} // namespace kestrix
