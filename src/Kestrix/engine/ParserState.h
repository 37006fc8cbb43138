#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kestrix {

// States of the VT500-style parser; the raw values index the transition table.
enum class ParserState : uint8_t {
    ground,
    escape,
    escapeIntermediate,
    csiEntry,
    csiParam,
    csiIntermediate,
    csiIgnore,
    sosPmApcString,
    oscString,
    apcString,
    dcsEntry,
    dcsParam,
    dcsIgnore,
    dcsIntermediate,
    dcsPassthrough,
};

enum class ParserAction : uint8_t {
    ignore,
    error,
    print,
    execute,
    stringStart,
    stringPut,
    stringEnd,
    csiDispatch,
    param,
    collect,
    escDispatch,
    clear,
    dcsHook,
    dcsPut,
    dcsUnhook,
};

// One byte per (state, input) pair: action in the high nibble, next state in the low one.
// Bytes from 0xA0 up share column 0xA0.
struct TransitionTable {
    std::array<uint8_t, 4095> table{};

    static constexpr int index(ParserState state, uint8_t byte) {
        return (static_cast<int>(state) << 8) | (byte < 0xA0 ? byte : 0xA0);
    }
    void add(ParserState state, uint8_t byte, ParserAction action, ParserState next) {
        table[static_cast<size_t>(index(state, byte))] =
            static_cast<uint8_t>((static_cast<int>(action) << 4) | static_cast<int>(next));
    }
};

// What the error hook sees about the offending byte; the arrays are views valid during the call.
struct ParsingState {
    int64_t position = 0;
    uint8_t code = 0;
    ParserState currentState = ParserState::ground;
    int64_t print = -1;
    int64_t dcs = -1;
    std::span<const uint8_t> osc;
    std::span<const uint8_t> apc;
    std::span<const uint8_t> collect;
    std::span<const int64_t> parameters;
    bool abort = false;
};

} // namespace kestrix
