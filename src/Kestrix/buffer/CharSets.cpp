#include "Kestrix/buffer/CharSets.h"

namespace kestrix {

namespace {

std::map<std::uint8_t, CharSetMapping> buildAll() {
    const CharSetMapping decSpecialGraphics = {
        {0x60, U'\u25C6'}, {0x61, U'\u2592'}, {0x62, U'\u2409'}, {0x63, U'\u240C'},
        {0x64, U'\u240D'}, {0x65, U'\u240A'}, {0x66, U'\u00B0'}, {0x67, U'\u00B1'},
        {0x68, U'\u2424'}, {0x69, U'\u240B'}, {0x6A, U'\u2518'}, {0x6B, U'\u2510'},
        {0x6C, U'\u250C'}, {0x6D, U'\u2514'}, {0x6E, U'\u253C'}, {0x6F, U'\u23BA'},
        {0x70, U'\u23BB'}, {0x71, U'\u2500'}, {0x72, U'\u23BC'}, {0x73, U'\u23BD'},
        {0x74, U'\u251C'}, {0x75, U'\u2524'}, {0x76, U'\u2534'}, {0x77, U'\u252C'},
        {0x78, U'\u2502'}, {0x79, U'\u2264'}, {0x7A, U'\u2265'}, {0x7B, U'\u03C0'},
        {0x7C, U'\u2260'}, {0x7D, U'\u00A3'}, {0x7E, U'\u00B7'},
    };
    const CharSetMapping finnish = {
        {0x5B, U'\u00C4'}, {0x5C, U'\u00D6'}, {0x5D, U'\u00C5'},
        {0x5E, U'\u00DC'}, {0x60, U'\u00E9'}, {0x7B, U'\u00E4'},
        {0x7C, U'\u00F6'}, {0x7D, U'\u00E5'}, {0x7E, U'\u00FC'},
    };
    const CharSetMapping norwegianDanish = {
        {0x40, U'\u00C4'}, {0x5B, U'\u00C6'}, {0x5C, U'\u00D8'}, {0x5D, U'\u00C5'},
        {0x5E, U'\u00DC'}, {0x60, U'\u00E4'}, {0x7B, U'\u00E6'}, {0x7C, U'\u00F8'},
        {0x7D, U'\u00E5'}, {0x7E, U'\u00FC'},
    };
    const CharSetMapping swedish = {
        {0x40, U'\u00C9'}, {0x5B, U'\u00C4'}, {0x5C, U'\u00D6'}, {0x5D, U'\u00C5'},
        {0x5E, U'\u00DC'}, {0x60, U'\u00E9'}, {0x7B, U'\u00E4'}, {0x7C, U'\u00F6'},
        {0x7D, U'\u00E5'}, {0x7E, U'\u00FC'},
    };
    return {
        {'0', decSpecialGraphics},
        {'2', decSpecialGraphics},
        {'A', {{0x23, U'\u00A3'}}},
        {'B', CharSetMapping()},
        {'4',
         {{0x23, U'\u00A3'},
          {0x40, U'\u00BE'},
          {0x5B, U'\u0133'},
          {0x5C, U'\u00BD'},
          {0x5D, U'\u007C'},
          {0x7B, U'\u00A8'},
          {0x7C, U'\u0066'},
          {0x7D, U'\u00BC'},
          {0x7E, U'\u00B4'}}},
        {'5', finnish},
        {'C', finnish},
        {'R',
         {{0x23, U'\u00A3'},
          {0x40, U'\u00E0'},
          {0x5B, U'\u00B0'},
          {0x5C, U'\u00E7'},
          {0x5D, U'\u00A7'},
          {0x7B, U'\u00E9'},
          {0x7C, U'\u00F9'},
          {0x7D, U'\u00E8'},
          {0x7E, U'\u00A8'}}},
        {'Q',
         {{0x40, U'\u00E0'},
          {0x5B, U'\u00E2'},
          {0x5C, U'\u00E7'},
          {0x5D, U'\u00EA'},
          {0x5E, U'\u00EE'},
          {0x60, U'\u00F4'},
          {0x7B, U'\u00E9'},
          {0x7C, U'\u00F9'},
          {0x7D, U'\u00E8'},
          {0x7E, U'\u00FB'}}},
        {'K',
         {{0x40, U'\u00A7'},
          {0x5B, U'\u00C4'},
          {0x5C, U'\u00D6'},
          {0x5D, U'\u00DC'},
          {0x7B, U'\u00E4'},
          {0x7C, U'\u00F6'},
          {0x7D, U'\u00FC'},
          {0x7E, U'\u00DF'}}},
        {'Y',
         {{0x23, U'\u00A3'},
          {0x40, U'\u00A7'},
          {0x5B, U'\u00B0'},
          {0x5C, U'\u00E7'},
          {0x5D, U'\u00E9'},
          {0x60, U'\u00F9'},
          {0x7B, U'\u00E0'},
          {0x7C, U'\u00F2'},
          {0x7D, U'\u00E8'},
          {0x7E, U'\u00EC'}}},
        {'6', norwegianDanish},
        {'E', norwegianDanish},
        {'Z',
         {{0x23, U'\u00A3'},
          {0x40, U'\u00A7'},
          {0x5B, U'\u00A1'},
          {0x5C, U'\u00D1'},
          {0x5D, U'\u00BF'},
          {0x7B, U'\u00B0'},
          {0x7C, U'\u00F1'},
          {0x7D, U'\u00E7'}}},
        {'7', swedish},
        {'H', swedish},
        {'=',
         {{0x23, U'\u00F9'},
          {0x40, U'\u00E0'},
          {0x5B, U'\u00E9'},
          {0x5C, U'\u00E7'},
          {0x5D, U'\u00EA'},
          {0x5E, U'\u00EE'},
          {0x5F, U'\u00E8'},
          {0x60, U'\u00F4'},
          {0x7B, U'\u00E4'},
          {0x7C, U'\u00F6'},
          {0x7D, U'\u00FC'},
          {0x7E, U'\u00FB'}}},
    };
}

} // namespace

const std::map<std::uint8_t, CharSetMapping>& CharSets::all() {
    static const std::map<std::uint8_t, CharSetMapping> sets = buildAll();
    return sets;
}

const CharSetMapping* CharSets::find(std::uint8_t finalByte) {
    const auto& sets = all();
    const auto found = sets.find(finalByte);
    return found == sets.end() ? nullptr : &found->second;
}

const CharSetMapping* CharSets::find96(std::uint8_t finalByte) {
    static const CharSetMapping latin1Supplement = CharSetMapping::consecutive(0x21, 0x7E, 0xA1);
    return finalByte == 'A' ? &latin1Supplement : nullptr;
}

} // namespace kestrix
