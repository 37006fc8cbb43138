/*
 * Picks the underline shape of a run from two sources: a known custom style wins, and otherwise
 * the bits of the platform value are tested in a fixed order.
 */
#include "Kestrix/view/TextAttributes.h"

namespace kestrix {

UnderlineStyle resolveUnderlineStyle(const TextAttributes& attributes) {
    if (attributes.kestrixUnderlineStyle && *attributes.kestrixUnderlineStyle >= 0 &&
        *attributes.kestrixUnderlineStyle <= 255) {
        if (const auto style =
                underlineStyleFromRaw(static_cast<uint8_t>(*attributes.kestrixUnderlineStyle))) {
            return *style;
        }
    }
    if (!attributes.underlineStyle) {
        return UnderlineStyle::none;
    }
    const int v = *attributes.underlineStyle;
    // Both bits of 0x09 must be set, since single (0x01) shares one of them.
    if ((v & TextAttributes::underlineDouble) == TextAttributes::underlineDouble) {
        return UnderlineStyle::double_;
    }
    // Dots win over dashes: 0x0300 is dotted.
    if ((v & TextAttributes::underlinePatternDot) != 0) {
        return UnderlineStyle::dotted;
    }
    if ((v & 0x600) != 0) {
        return UnderlineStyle::dashed;
    }
    return v != 0 ? UnderlineStyle::single : UnderlineStyle::none;
}

} // namespace kestrix
