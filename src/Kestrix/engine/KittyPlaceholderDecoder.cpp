/*
 * Turns a placeholder character, its diacritics and its colours into a cell of an image. Up to
 * three diacritics give row, column and the id's top byte; what is left out is taken from the left
 * neighbour if that cell continues the same run, and is 0 otherwise. Callers therefore have to
 * decode a line from left to right, passing each result on as the next call's previous cell.
 */
#include "Kestrix/engine/KittyPlaceholderDecoder.h"

#include "Kestrix/engine/KittyPlaceholder.h"

#include <algorithm>
#include <array>

namespace kestrix {

namespace {

// The 24-bit number a colour carries; default colours carry 0.
std::uint32_t colorNumber(const Attribute::Color& color) {
    switch (color.kind()) {
    case Attribute::Color::Kind::ansi256:
        return color.code();
    case Attribute::Color::Kind::trueColor:
        // Red 1, green 2, blue 3 gives 0x010203.
        return std::uint32_t{color.red()} << 16 | std::uint32_t{color.green()} << 8 | color.blue();
    default:
        return 0;
    }
}

} // namespace

std::optional<KittyPlaceholderCell>
KittyPlaceholderDecoder::decode(std::u32string_view character, const Attribute& attribute, int row,
                                int col, const std::optional<KittyPlaceholderCell>& previous,
                                const std::optional<Attribute>& previousAttribute) {
    if (character.empty() || character[0] != KittyPlaceholder::placeholderCharacter) {
        return std::nullopt;
    }
    const auto& index = KittyPlaceholder::diacriticIndex();
    std::array<int, 3> d{};
    size_t found = 0;
    for (const char32_t scalar : character.substr(1)) {
        const auto entry = index.find(scalar);
        // Combining characters outside the list are skipped without using up one of the three
        // places.
        if (entry == index.end()) {
            continue;
        }
        d[found++] = entry->second;
        if (found == d.size()) {
            break;
        }
    }
    const bool continues = previous && previous->row == row && previous->col == col - 1 &&
                           previousAttribute && previousAttribute->fg == attribute.fg &&
                           previousAttribute->underlineColor == attribute.underlineColor;

    KittyPlaceholderCell cell;
    cell.row = row;
    cell.col = col;
    switch (found) {
    case 0:
        // After a neighbour showing row 2, column 5, a bare cell shows row 2, column 6.
        if (continues) {
            cell.placeholderRow = previous->placeholderRow;
            cell.placeholderCol = previous->placeholderCol + 1;
            cell.msb = previous->msb;
        }
        break;
    case 1:
        cell.placeholderRow = d[0];
        // A different row starts a new run, so the column falls back to 0.
        if (continues && previous->placeholderRow == d[0]) {
            cell.placeholderCol = previous->placeholderCol + 1;
            cell.msb = previous->msb;
        }
        break;
    case 2:
        cell.placeholderRow = d[0];
        cell.placeholderCol = d[1];
        // With row and column both given, the top byte is inherited only when they name exactly
        // the next cell.
        if (continues && previous->placeholderRow == d[0] && d[1] == previous->placeholderCol + 1) {
            cell.msb = previous->msb;
        }
        break;
    default:
        cell.placeholderRow = d[0];
        cell.placeholderCol = d[1];
        cell.msb = d[2];
        break;
    }
    // A diacritic's number can reach 296, more than a byte holds. Top byte 1 with colour number 42
    // gives id 16777216 + 42 = 16777258.
    const auto topByte = static_cast<std::uint32_t>(std::clamp(cell.msb, 0, 255));
    cell.imageId = topByte << 24 | colorNumber(attribute.fg);
    cell.placementId = attribute.underlineColor ? colorNumber(*attribute.underlineColor) : 0;
    return cell;
}

} // namespace kestrix
