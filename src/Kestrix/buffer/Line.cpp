/*
 * Renders a line for debugging. A fragment without text adds only its brackets, so one such
 * fragment of length 0 gives "1/0= [][".
 */
#include "Kestrix/buffer/Line.h"

namespace kestrix {

std::string Line::debugDescription() const {
    if (fragments.empty()) {
        return "[]";
    }
    std::string text = std::to_string(fragments.size()) + "/" + std::to_string(length) + "= [";
    for (const LineFragment& fragment : fragments) {
        text += fragment.text == "\n" ? "\\n" : fragment.text.value_or("");
        text += "][";
    }
    return text;
}

} // namespace kestrix
