#pragma once

#include "Kestrix/engine/DcsHandler.h"
#include "Kestrix/engine/ParserState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace kestrix {

class Terminal;

// Splits the host's byte stream into print runs and control functions. Table driven, with fast
// paths for printable runs in ground and for CSI digits; keeps its state between chunks.
// Everything a sequence can make grow is bounded, so a hostile stream cannot exhaust memory.
class EscapeSequenceParser {
public:
    using ByteSlice = std::span<const uint8_t>;
    using OscHandler = std::function<void(ByteSlice)>;

    static constexpr size_t maxParameters = 32;
    static constexpr size_t maxCollect = 16;
    static constexpr size_t maxOscLength = 4 * 1024 * 1024;
    static constexpr size_t maxApcLength = 16 * 1024 * 1024;
    static constexpr int64_t parameterLimit = 922337203685477570;

    explicit EscapeSequenceParser(Terminal* terminal);

    void parse(ByteSlice data);
    void reset();

    static TransitionTable buildVt500TransitionTable();
    static int64_t parseInt(ByteSlice bytes);

    ParserState currentState() const { return currentState_; }
    ByteSlice collect() const { return {collect_.data(), collectCount_}; }
    std::span<const int64_t> parameters() const { return {pars_.data(), parCount_}; }
    // The separators (";" or ":") of the current parameter list, in order.
    ByteSlice parameterSeparators() const { return {parsTxt_.data(), parsTxtCount_}; }

    Terminal* terminal = nullptr;
    std::unordered_map<int64_t, OscHandler> oscHandlers;
    std::unique_ptr<DcsHandler> activeDcsHandler;

    std::function<ParsingState(ParsingState)> errorHandler = [](ParsingState s) { return s; };
    // Left empty, print runs and print-state resets go straight to the terminal (no indirect
    // call on the hot path); a host may install its own instead.
    std::function<void(ByteSlice)> printHandler;
    std::function<void()> printStateReset;
    std::function<void(ByteSlice collect, uint8_t code)> escHandlerFallback = [](ByteSlice,
                                                                                 uint8_t) {};
    std::function<void(std::span<const int64_t> pars, ByteSlice collect, uint8_t code)>
        csiHandlerFallback = [](std::span<const int64_t>, ByteSlice, uint8_t) {};
    std::function<void(int64_t code, ByteSlice data)> oscHandlerFallback = [](int64_t, ByteSlice) {
    };
    std::function<void(uint8_t command, ByteSlice data)> apcHandlerFallback = [](uint8_t,
                                                                                 ByteSlice) {};

    void dispatchExecute(uint8_t code);
    void dispatchEsc(ByteSlice collect, uint8_t code);
    void dispatchCsi(uint8_t code, std::span<const int64_t> pars, ByteSlice collect);
    void dispatchOsc(int64_t code, ByteSlice data);

private:
    void clearSequence();
    void resetPrintState();
    void addSeparator(uint8_t byte);
    void addParamByte(uint8_t byte);
    size_t scanParameters(const uint8_t* bytes, size_t i, size_t n);
    size_t extendedColorShortcut(const uint8_t* bytes, size_t i, size_t n);
    size_t parsePlainCsi(const uint8_t* bytes, size_t i, size_t n);
    size_t csiFastPath(const uint8_t* bytes, size_t i, size_t n, ParserState& state);
    void appendString(ParserState state, ByteSlice data);
    void endString(ParserState state, uint8_t byte);
    void hookDcs(uint8_t flag);
    void unhookDcs(ByteSlice data, int64_t& dcsStart, size_t i);
    bool reportError(ParserState state, ByteSlice data, size_t i, int64_t printStart,
                     int64_t dcsStart);
    // lookahead as the terminal takes it.
    void printRun(ByteSlice run, bool ascii, size_t lookahead = 0);
    size_t parseGround(ByteSlice data, size_t i, ParserState& state);

    TransitionTable table_;
    ParserState currentState_ = ParserState::ground;
    std::vector<uint8_t> osc_;
    std::vector<uint8_t> apc_;
    bool stringOverflow_ = false;
    std::array<int64_t, maxParameters> pars_{};
    size_t parCount_ = 1;
    bool parametersOverflow_ = false;
    std::array<uint8_t, maxParameters> parsTxt_{};
    size_t parsTxtCount_ = 0;
    std::array<uint8_t, maxCollect> collect_{};
    size_t collectCount_ = 0;
};

} // namespace kestrix
