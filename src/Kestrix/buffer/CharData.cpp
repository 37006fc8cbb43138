#include "Kestrix/buffer/CharData.h"

#include "Kestrix/buffer/Utf8.h"

namespace kestrix {

CharData CharData::Null{};

char32_t CharData::getCharacter() const {
    return isValidScalar(code) ? static_cast<char32_t>(code) : U' ';
}

std::string CharData::debugDescription() const {
    std::string out = "CharData: " + std::to_string(code) + " ";
    if (isValidScalar(code)) {
        appendUtf8(out, static_cast<char32_t>(code));
    } else {
        out += "?";
    }
    return out;
}

} // namespace kestrix
