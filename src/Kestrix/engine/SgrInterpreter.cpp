/*
 * Walks a list of SGR parameters from left to right and changes one attribute in place. At each
 * step next holds the index of the first parameter the current code did not use. Colours after 38,
 * 48 and 58 are read by parseExtendedColor, which returns how much it used so that apply can skip
 * those values. An unknown code is logged and the walk goes on, so the codes around it still take
 * effect.
 */
#include "Kestrix/engine/SgrInterpreter.h"

#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <string>

namespace kestrix {

namespace {

// Out of line: building the line inside apply would make every SGR pay for its stack frame.
[[gnu::cold, gnu::noinline]] void reportUnknown(const Terminal& logTo, int64_t code,
                                                std::span<const int64_t> pars) {
    logTo.log("Unknown SGR attribute: " + std::to_string(code) + " " + Terminal::decimalList(pars));
}

} // namespace

// The colour goes out through a
// reference: GCC returns a pair through the stack, and reloading it stalls every SGR.
inline size_t SgrInterpreter::parseExtendedColor(Params pars, Separators separators, size_t start,
                                                 bool usesColon,
                                                 std::optional<Attribute::Color>& colour) {
    // Nothing follows the introducing code. apply still advances past it by at least one more,
    // which ends its loop.
    if (start >= pars.size()) {
        return 0;
    }
    const int64_t mode = pars[start];
    if (!usesColon) {
        if (mode == 5) {
            // The mode counts as used even when its value is missing, so a cut-off 38;5 does not
            // turn on blink.
            if (start + 1 >= pars.size()) {
                return 1;
            }
            colour = Attribute::Color::ansi256(component(pars[start + 1]));
            return 2;
        }
        if (mode == 2) {
            // With too few channels only the mode is used, and apply reads the remaining values as
            // codes of their own.
            if (start + 3 >= pars.size()) {
                return 1;
            }
            colour = Attribute::Color::trueColor(
                component(pars[start + 1]), component(pars[start + 2]), component(pars[start + 3]));
            // In 38;2;10;20;30;1 the four are 2, 10, 20 and 30; the 1 is read next, as bold.
            return 4;
        }
        return 1;
    }
    // n counts the parameters joined by colons, the mode included. separators[k] follows parameter
    // k, so each step tests the separator between two neighbours.
    size_t n = 1;
    while (start + n - 1 < separators.size() && start + n < pars.size() &&
           separators[start + n - 1] == ':') {
        ++n;
    }
    if (mode == 5 && n >= 2) {
        colour = Attribute::Color::ansi256(component(pars[start + 1]));
        return n;
    }
    if (mode == 2 && n >= 4) {
        // Five or more values carry a colour space ahead of the channels, which is passed over:
        // 2:0:10:20:30 has its channels from start + 2, 2:10:20:30 from start + 1.
        const size_t first = n >= 5 ? start + 2 : start + 1;
        colour = Attribute::Color::trueColor(component(pars[first]), component(pars[first + 1]),
                                             component(pars[first + 2]));
        return n;
    }
    // The whole colon group counts as used even when it names no colour, so its values are not
    // mistaken for codes.
    return n;
}

void SgrInterpreter::apply(Attribute& a, Params pars, Separators separators,
                           const Terminal& logTo) {
    // A lone 0 needs no loop. An empty list is no reset here: the loop runs no step and the
    // attribute stays as it was.
    if (pars.size() == 1 && pars[0] == 0) {
        a = Attribute();
        return;
    }
    // The index is tested first because there may be fewer separators than parameters.
    const auto colonAfter = [&](size_t i) { return i < separators.size() && separators[i] == ':'; };
    size_t i = 0;
    while (i < pars.size()) {
        const int64_t p = pars[i];
        size_t next = i + 1;
        switch (p) {
        case 0:
            a = Attribute();
            break;
        case 1:
            a.style.insert(CharacterStyle::bold);
            break;
        case 2:
            a.style.insert(CharacterStyle::dim);
            break;
        case 3:
            a.style.insert(CharacterStyle::italic);
            break;
        case 4:
            a.style.insert(CharacterStyle::underline);
            a.underlineStyle = UnderlineStyle::single;
            // Only a colon makes the next value a style: 4:3 is a curly underline, while 4;3 is a
            // single underline and then italic.
            if (colonAfter(i) && i + 1 < pars.size()) {
                next = i + 2;
                switch (pars[i + 1]) {
                case 0:
                    a.style.remove(CharacterStyle::underline);
                    a.underlineStyle = UnderlineStyle::none;
                    break;
                case 2:
                    a.underlineStyle = UnderlineStyle::double_;
                    break;
                case 3:
                    a.underlineStyle = UnderlineStyle::curly;
                    break;
                case 4:
                    a.underlineStyle = UnderlineStyle::dotted;
                    break;
                case 5:
                    a.underlineStyle = UnderlineStyle::dashed;
                    break;
                // Covers 1 as well as unknown styles; the single underline set above stays.
                default:
                    break;
                }
            }
            break;
        case 5:
            a.style.insert(CharacterStyle::blink);
            break;
        case 7:
            a.style.insert(CharacterStyle::inverse);
            break;
        case 8:
            a.style.insert(CharacterStyle::invisible);
            break;
        case 9:
            a.style.insert(CharacterStyle::crossedOut);
            break;
        case 21:
            a.style.insert(CharacterStyle::underline);
            a.underlineStyle = UnderlineStyle::double_;
            break;
        case 22:
            // Bold and dim have no separate off codes here, so one code ends both.
            a.style.remove(CharacterStyle::bold | CharacterStyle::dim);
            break;
        case 23:
            a.style.remove(CharacterStyle::italic);
            break;
        case 24:
            // The underline colour is left as it is; 59 clears it.
            a.style.remove(CharacterStyle::underline);
            a.underlineStyle = UnderlineStyle::none;
            break;
        case 25:
            a.style.remove(CharacterStyle::blink);
            break;
        case 27:
            a.style.remove(CharacterStyle::inverse);
            break;
        case 28:
            a.style.remove(CharacterStyle::invisible);
            break;
        case 29:
            a.style.remove(CharacterStyle::crossedOut);
            break;
        case 53:
            a.overline = true;
            break;
        case 55:
            a.overline = false;
            break;
        case 38:
        case 48:
        case 58: {
            std::optional<Attribute::Color> colour;
            const size_t used = parseExtendedColor(pars, separators, i + 1, colonAfter(i), colour);
            next = i + 1 + std::max<size_t>(used, 1);
            if (colour) {
                setExtendedColor(a, p, *colour);
            }
            break;
        }
        case 39:
            a.fg = Attribute::Color::defaultColor();
            break;
        case 49:
            a.bg = Attribute::Color::defaultColor();
            break;
        case 59:
            a.underlineColor.reset();
            break;
        default:
            // The range tests keep the casts lossless. The bright colours sit after the eight
            // basic ones in the palette: 90 - 82 = 8 up to 97 - 82 = 15, and 100 - 92 = 8
            // likewise.
            if (p >= 30 && p <= 37) {
                a.fg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 30));
            } else if (p >= 40 && p <= 47) {
                a.bg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 40));
            } else if (p >= 90 && p <= 97) {
                a.fg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 82));
            } else if (p >= 100 && p <= 107) {
                a.bg = Attribute::Color::ansi256(static_cast<uint8_t>(p - 92));
            } else {
                reportUnknown(logTo, p, pars);
            }
            break;
        }
        i = next;
    }
}

} // namespace kestrix
