/*
 * Hashes cell attributes and writes them as SGR parameters. An attribute's hash is built from its
 * colours' hashes and its other fields, and the SGR text is built by appending to one string,
 * style bits first, then foreground, then background.
 */
#include "Kestrix/buffer/Attribute.h"

#include "Kestrix/buffer/HashCombine.h"

namespace kestrix {

namespace {

void appendParameter(std::string& out, int value) {
    out += ';';
    out += std::to_string(value);
}

// Appends one colour role: codes 0-7 and 8-15 as short forms, the rest as 38/48 extended forms.
void appendSgrColor(std::string& out, const Attribute::Color& color, int base, int brightBase,
                    int extended) {
    using Kind = Attribute::Color::Kind;
    switch (color.kind()) {
    case Kind::ansi256: {
        const int code = color.code();
        if (code < 8) {
            appendParameter(out, base + code);
        } else if (code < 16) {
            // Bright codes count from 8, so code 9 with a brightBase of 90 gives 91.
            appendParameter(out, brightBase + code - 8);
        } else {
            appendParameter(out, extended);
            appendParameter(out, 5);
            appendParameter(out, code);
        }
        break;
    }
    case Kind::trueColor:
        appendParameter(out, extended);
        appendParameter(out, 2);
        appendParameter(out, color.red());
        appendParameter(out, color.green());
        appendParameter(out, color.blue());
        break;
    // Nothing is written, because the leading 0 of the sequence has already reset both colours.
    case Kind::defaultColor:
    case Kind::defaultInvertedColor:
        break;
    }
}

} // namespace

// Starting from the kind keeps palette entry 5 apart from the true colour 5, 0, 0. Only the bytes
// the kind uses are mixed in.
std::size_t Attribute::Color::hash() const {
    std::size_t seed = static_cast<std::size_t>(kind_);
    switch (kind_) {
    case Kind::ansi256:
        seed = hashCombine(seed, a_);
        break;
    case Kind::trueColor:
        seed = hashCombine(hashCombine(hashCombine(seed, a_), b_), c_);
        break;
    case Kind::defaultColor:
    case Kind::defaultInvertedColor:
        break;
    }
    return seed;
}

// Covers the fields the defaulted comparison covers. A field added to the struct should be mixed
// in here too, or attributes differing only in it will collide.
std::size_t Attribute::hash() const {
    std::size_t seed = fg.hash();
    seed = hashCombine(seed, bg.hash());
    seed = hashCombine(seed, style.rawValue);
    seed = hashCombine(seed, static_cast<std::size_t>(underlineStyle));
    // Adding 1 keeps a colour whose own hash is 0 apart from no colour at all.
    seed = hashCombine(seed, underlineColor ? underlineColor->hash() + 1 : 0);
    return hashCombine(seed, overline ? 1 : 0);
}

// An inverse cell with foreground code 9 and default background gives "0;7;91m". Parameters follow
// the order of the table, and no escape introducer is written.
std::string Attribute::toSgr() const {
    std::string out = "0";
    constexpr std::pair<std::uint8_t, int> reported[] = {
        {CharacterStyle::bold, 1},    {CharacterStyle::underline, 4}, {CharacterStyle::blink, 5},
        {CharacterStyle::inverse, 7}, {CharacterStyle::invisible, 8},
    };
    for (const auto& [bit, parameter] : reported) {
        if (style.contains(bit)) {
            appendParameter(out, parameter);
        }
    }
    appendSgrColor(out, fg, 30, 90, 38);
    appendSgrColor(out, bg, 40, 100, 48);
    out += "m";
    return out;
}

} // namespace kestrix
