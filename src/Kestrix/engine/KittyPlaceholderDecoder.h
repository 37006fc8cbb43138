#pragma once

#include "Kestrix/buffer/Attribute.h"
#include "Kestrix/engine/KittyPlaceholderCell.h"

#include <optional>
#include <string_view>

namespace kestrix {

// Decodes one printed cell as a Kitty Unicode placeholder: the foreground colour names the image,
// the underline colour the placement, the diacritics the image cell. A cell without diacritics
// continues its left neighbour when both share colours.
class KittyPlaceholderDecoder {
public:
    static std::optional<KittyPlaceholderCell>
    decode(std::u32string_view character, const Attribute& attribute, int row, int col,
           const std::optional<KittyPlaceholderCell>& previous,
           const std::optional<Attribute>& previousAttribute);
};

} // namespace kestrix
