#include "Kestrix/engine/EscapeSequenceParser.h"

#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrix {

namespace {

using S = ParserState;
using A = ParserAction;

constexpr uint8_t del = 0x7F;

// Index of the first byte below 0x20 or DEL at or after i, or n. Sixteen bytes at a time where
// the processor has the vector instructions for it, then eight at a time: the lowest byte flagged
// by the classic "has byte less than" test is exact, and adding one to every byte sets the top bit
// of DEL, which the test's mask keeps only for ASCII bytes. A carry out of 0xFF flags a 0x7E after
// it too, which only splits a run there. seen gets the top bit of every byte passed over, so that
// the caller knows whether the run was ASCII without reading it again.
size_t scanPrintable(const uint8_t* p, size_t i, size_t n, uint64_t& seen) {
    static_assert(std::endian::native == std::endian::little);
#if defined(__SSE2__)
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i delete_ = _mm_set1_epi8(static_cast<char>(del));
    while (i + 16 <= n) {
        __m128i v;
        std::memcpy(&v, p + i, 16);
        const __m128i controls = _mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl);
        const auto stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(controls, _mm_cmpeq_epi8(v, delete_))));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stops != 0) {
            const int stop = std::countr_zero(stops);
            seen |= uint64_t{(high & ((1U << stop) - 1)) != 0} << 7;
            return i + static_cast<size_t>(stop);
        }
        seen |= uint64_t{high != 0} << 7;
        i += 16;
    }
#endif
    constexpr uint64_t ones = 0x0101010101010101ULL;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t t = ((w - ones * 0x20) | (w + ones)) & ~w & (ones * 0x80);
        if (t != 0) {
            const int stop = std::countr_zero(t) >> 3;
            seen |= w & ((uint64_t{1} << (8 * stop)) - 1);
            return i + static_cast<size_t>(stop);
        }
        seen |= w;
        i += 8;
    }
    while (i < n && p[i] >= 0x20 && p[i] != del) {
        seen |= p[i];
        ++i;
    }
    return i;
}

constexpr size_t parsingAborted = std::numeric_limits<size_t>::max();
// Outside parseGround no print run is ever pending: runs go out as soon as their end is seen.
constexpr int64_t noPrintRun = -1;

bool endsString(uint8_t b) {
    return b == 0x07 || b == 0x18 || b == 0x1A || b == 0x1B;
}

void addRange(TransitionTable& t, S state, int from, int to, A action, S next) {
    for (int b = from; b <= to; ++b) {
        t.add(state, static_cast<uint8_t>(b), action, next);
    }
}

// The C0 set the per-state lines call X: 0x00-0x18 and 0x1C-0x1F.
void addC0(TransitionTable& t, S state, A action, S next) {
    addRange(t, state, 0x00, 0x18, action, next);
    addRange(t, state, 0x1C, 0x1F, action, next);
}

void addCommon(TransitionTable& t, S s) {
    addRange(t, s, 0x00, 0xA0, A::error, S::ground);
    t.add(s, 0x1A, A::execute, S::ground);
    addRange(t, s, 0x80, 0x8F, A::execute, S::ground);
    addRange(t, s, 0x91, 0x97, A::execute, S::ground);
    t.add(s, 0x99, A::execute, S::ground);
    t.add(s, 0x9A, A::execute, S::ground);
    t.add(s, 0x1B, A::clear, S::escape);
    t.add(s, 0x90, A::clear, S::dcsEntry);
    t.add(s, 0x9B, A::clear, S::csiEntry);
    t.add(s, 0x9D, A::stringStart, S::oscString);
    t.add(s, 0x9F, A::stringStart, S::apcString);
    t.add(s, 0x98, A::ignore, S::sosPmApcString);
    t.add(s, 0x9E, A::ignore, S::sosPmApcString);
    t.add(s, 0x9C, A::ignore, S::ground);
}

void addCsiEntries(TransitionTable& t, S s) {
    addC0(t, s, A::execute, s);
    t.add(s, 0x7F, A::ignore, s);
    addRange(t, s, 0x40, 0x7E, A::csiDispatch, S::ground);
}

void addStringState(TransitionTable& t, S s) {
    for (uint8_t b : {0x07, 0x18, 0x1A, 0x1B, 0x9C}) {
        t.add(s, b, A::stringEnd, S::ground);
    }
    addRange(t, s, 0x00, 0x06, A::ignore, s);
    addRange(t, s, 0x08, 0x17, A::ignore, s);
    addRange(t, s, 0x1C, 0x1F, A::ignore, s);
    addRange(t, s, 0x20, 0x7F, A::stringPut, s);
    t.add(s, 0xA0, A::stringPut, s);
}

} // namespace

EscapeSequenceParser::EscapeSequenceParser(Terminal* owner)
    : terminal(owner), table_(buildVt500TransitionTable()) {
    osc_.reserve(256);
}

TransitionTable EscapeSequenceParser::buildVt500TransitionTable() {
    TransitionTable t;
    for (int s = 0; s <= static_cast<int>(S::dcsPassthrough); ++s) {
        addCommon(t, static_cast<S>(s));
    }
    addC0(t, S::ground, A::execute, S::ground);
    addRange(t, S::ground, 0x20, 0x7E, A::print, S::ground);

    addC0(t, S::escape, A::execute, S::escape);
    t.add(S::escape, 0x7F, A::ignore, S::escape);
    addRange(t, S::escape, 0x30, 0x7E, A::escDispatch, S::ground);
    addRange(t, S::escape, 0x20, 0x2F, A::collect, S::escapeIntermediate);
    t.add(S::escape, 'P', A::clear, S::dcsEntry);
    t.add(S::escape, 'X', A::ignore, S::sosPmApcString);
    t.add(S::escape, '^', A::ignore, S::sosPmApcString);
    t.add(S::escape, '[', A::clear, S::csiEntry);
    t.add(S::escape, ']', A::stringStart, S::oscString);
    t.add(S::escape, '_', A::stringStart, S::apcString);

    addC0(t, S::escapeIntermediate, A::execute, S::escapeIntermediate);
    t.add(S::escapeIntermediate, 0x7F, A::ignore, S::escapeIntermediate);
    addRange(t, S::escapeIntermediate, 0x20, 0x2F, A::collect, S::escapeIntermediate);
    addRange(t, S::escapeIntermediate, 0x30, 0x7E, A::escDispatch, S::ground);

    addCsiEntries(t, S::csiEntry);
    addRange(t, S::csiEntry, 0x20, 0x2F, A::collect, S::csiIntermediate);
    addRange(t, S::csiEntry, '0', '9', A::param, S::csiParam);
    t.add(S::csiEntry, ';', A::param, S::csiParam);
    addRange(t, S::csiEntry, '<', '?', A::collect, S::csiParam);

    addCsiEntries(t, S::csiParam);
    addRange(t, S::csiParam, 0x20, 0x2F, A::collect, S::csiIntermediate);
    addRange(t, S::csiParam, '0', ';', A::param, S::csiParam);
    addRange(t, S::csiParam, '<', '?', A::ignore, S::csiIgnore);

    addCsiEntries(t, S::csiIntermediate);
    addRange(t, S::csiIntermediate, 0x20, 0x2F, A::collect, S::csiIntermediate);
    addRange(t, S::csiIntermediate, 0x30, 0x3F, A::ignore, S::csiIgnore);

    addC0(t, S::csiIgnore, A::execute, S::csiIgnore);
    addRange(t, S::csiIgnore, 0x20, 0x3F, A::ignore, S::csiIgnore);
    t.add(S::csiIgnore, 0x7F, A::ignore, S::csiIgnore);
    addRange(t, S::csiIgnore, 0x40, 0x7E, A::ignore, S::ground);

    addC0(t, S::sosPmApcString, A::ignore, S::sosPmApcString);
    addRange(t, S::sosPmApcString, 0x20, 0x7F, A::ignore, S::sosPmApcString);
    t.add(S::sosPmApcString, 0x98, A::ignore, S::sosPmApcString);
    t.add(S::sosPmApcString, 0x9E, A::ignore, S::sosPmApcString);

    addStringState(t, S::oscString);
    addStringState(t, S::apcString);

    addC0(t, S::dcsEntry, A::ignore, S::dcsEntry);
    t.add(S::dcsEntry, 0x7F, A::ignore, S::dcsEntry);
    addRange(t, S::dcsEntry, 0x20, 0x2F, A::collect, S::dcsIntermediate);
    addRange(t, S::dcsEntry, '0', '9', A::param, S::dcsParam);
    t.add(S::dcsEntry, ';', A::param, S::dcsParam);
    t.add(S::dcsEntry, ':', A::ignore, S::dcsIgnore);
    addRange(t, S::dcsEntry, '<', '?', A::collect, S::dcsParam);
    addRange(t, S::dcsEntry, 0x40, 0x7E, A::dcsHook, S::dcsPassthrough);

    addC0(t, S::dcsParam, A::ignore, S::dcsParam);
    t.add(S::dcsParam, 0x7F, A::ignore, S::dcsParam);
    addRange(t, S::dcsParam, '0', '9', A::param, S::dcsParam);
    t.add(S::dcsParam, ';', A::param, S::dcsParam);
    t.add(S::dcsParam, ':', A::ignore, S::dcsIgnore);
    addRange(t, S::dcsParam, '<', '?', A::ignore, S::dcsIgnore);
    addRange(t, S::dcsParam, 0x20, 0x2F, A::collect, S::dcsIntermediate);
    addRange(t, S::dcsParam, 0x40, 0x7E, A::dcsHook, S::dcsPassthrough);

    addC0(t, S::dcsIntermediate, A::ignore, S::dcsIntermediate);
    t.add(S::dcsIntermediate, 0x7F, A::ignore, S::dcsIntermediate);
    addRange(t, S::dcsIntermediate, 0x20, 0x2F, A::collect, S::dcsIntermediate);
    addRange(t, S::dcsIntermediate, 0x30, 0x3F, A::ignore, S::dcsIgnore);
    addRange(t, S::dcsIntermediate, 0x40, 0x7E, A::dcsHook, S::dcsPassthrough);

    addC0(t, S::dcsIgnore, A::ignore, S::dcsIgnore);
    addRange(t, S::dcsIgnore, 0x20, 0x7F, A::ignore, S::dcsIgnore);

    addC0(t, S::dcsPassthrough, A::dcsPut, S::dcsPassthrough);
    addRange(t, S::dcsPassthrough, 0x20, 0x7E, A::dcsPut, S::dcsPassthrough);
    t.add(S::dcsPassthrough, 0x7F, A::ignore, S::dcsPassthrough);
    t.add(S::dcsPassthrough, 0x1B, A::dcsUnhook, S::ground);
    t.add(S::dcsPassthrough, 0x9C, A::dcsUnhook, S::ground);
    return t;
}

int64_t EscapeSequenceParser::parseInt(ByteSlice bytes) {
    int64_t value = 0;
    for (const uint8_t b : bytes) {
        if (b < '0' || b > '9') {
            break;
        }
        if (value > (parameterLimit - (b - '0')) / 10) {
            return 0;
        }
        value = value * 10 + (b - '0');
    }
    return value;
}

void EscapeSequenceParser::reset() {
    currentState_ = ParserState::ground;
    osc_.clear();
    apc_.clear();
    stringOverflow_ = false;
    collectCount_ = 0;
    pars_[0] = 0;
    parCount_ = 1;
    parametersOverflow_ = false;
    activeDcsHandler.reset();
    resetPrintState();
}

inline void EscapeSequenceParser::resetPrintState() {
    if (printStateReset) {
        printStateReset();
    } else if (terminal != nullptr) {
        terminal->resetReadingBuffer();
    }
}

inline void EscapeSequenceParser::clearSequence() {
    collectCount_ = 0;
    parsTxtCount_ = 0;
    pars_[0] = 0;
    parCount_ = 1;
    parametersOverflow_ = false;
    resetPrintState();
}

namespace {

bool isParameterByte(uint8_t b) {
    return static_cast<uint8_t>(b - '0') < 10 || b == ';';
}

// A parameter that would pass the limit becomes 0.
[[gnu::cold, gnu::noinline]] int64_t appendDigitNearLimit(int64_t value, int digit) {
    return value > (EscapeSequenceParser::parameterLimit - digit) / 10 ? 0 : value * 10 + digit;
}

inline int64_t appendDigit(int64_t value, int digit) {
    if (value < EscapeSequenceParser::parameterLimit / 10 - 1) [[likely]] {
        return value * 10 + digit;
    }
    return appendDigitNearLimit(value, digit);
}

// Four or eight bytes of a parameter list read at once: where their first two runs of digits
// end, and the value of a run of at most three digits, with no branch per byte. Parameter lengths
// vary at random, so a loop would mispredict its exit once per parameter; and where the second
// run ends waits neither for the first run's value nor for another read.
template <typename Word> class ParameterWord {
public:
    explicit ParameterWord(const uint8_t* p) {
        Word w;
        std::memcpy(&w, p, sizeof w);
        digits_ = w - ones * '0';
        // Borrows and carries only run towards later bytes, and neither digits nor ";" start
        // one, so every flag up to the first other byte comes out exact.
        nonDigits_ = ((digits_ + ones * 0x76) | digits_) & (ones * 0x80);
    }
    // Where the first run of digits ends, and the second one after it; the word's size when the
    // word does not say. The second is only exact when the first run ends in ";". Unsigned all
    // the way: these feed the next read's address, so no sign extension.
    size_t firstEnd() const { return static_cast<unsigned>(std::countr_zero(nonDigits_)) >> 3; }
    size_t secondEnd() const {
        return static_cast<unsigned>(std::countr_zero(nonDigits_ & (nonDigits_ - 1))) >> 3;
    }
    // The value of the digits in [start, end), at most three of them. They move to the top of a
    // 32-bit word behind zero digits (all of them shifted out when there are none), then pairs
    // and the quad are combined with one multiplication each: the length costs no branch.
    int64_t value(size_t start, size_t end) const {
        uint64_t v =
            static_cast<uint32_t>((uint64_t{digits_} >> (8 * start)) << (32 - 8 * (end - start)));
        v = ((v * 0xA01) >> 8) & 0x00FF00FFU;
        v = ((v * 0x640001) >> 16) & 0xFFFFU;
        return static_cast<int64_t>(v);
    }

private:
    static constexpr Word ones = ~Word{0} / 0xFF;
    Word digits_;
    Word nonDigits_;
};

} // namespace

inline void EscapeSequenceParser::addSeparator(uint8_t b) {
    // Parameters past the cap are dropped; the sequence still dispatches with the rest.
    if (parCount_ < maxParameters) {
        parsTxt_[parsTxtCount_++] = b;
        pars_[parCount_++] = 0;
    } else {
        parametersOverflow_ = true;
    }
}

inline void EscapeSequenceParser::addParamByte(uint8_t b) {
    if (b == ';' || b == ':') {
        addSeparator(b);
    } else if (!parametersOverflow_) {
        pars_[parCount_ - 1] = appendDigit(pars_[parCount_ - 1], b - '0');
    }
}

// Digits and ";" from i on, with the current parameter and the counts kept in registers; returns
// the index of the first other byte. Past the parameter cap the digits still run through the
// register but are never stored.
inline size_t EscapeSequenceParser::scanParameters(const uint8_t* bytes, size_t i, size_t n) {
    size_t count = parCount_;
    size_t separators = parsTxtCount_;
    bool overflow = parametersOverflow_;
    int64_t value = pars_[count - 1];
    for (;;) {
        for (; i < n; ++i) {
            const auto digit = static_cast<uint8_t>(bytes[i] - '0');
            if (digit >= 10) {
                break;
            }
            value = appendDigit(value, digit);
        }
        if (i == n || bytes[i] != ';') {
            break;
        }
        ++i;
        if (!overflow) {
            pars_[count - 1] = value;
        }
        value = 0;
        // Parameters past the cap are dropped; the sequence still dispatches with the rest.
        if (count < maxParameters) {
            parsTxt_[separators++] = ';';
            ++count;
        } else {
            overflow = true;
        }
    }
    if (!overflow) {
        pars_[count - 1] = value;
    }
    parCount_ = count;
    parsTxtCount_ = separators;
    parametersOverflow_ = overflow;
    return i;
}

namespace {

// A parameter of at most three digits at i and the byte after it; false when it is longer or
// fewer than four bytes remain. i moves past both.
inline bool readShortParameter(const uint8_t* bytes, size_t& i, size_t n, int64_t& value,
                               uint8_t& after) {
    if (i + 4 > n) {
        return false;
    }
    const ParameterWord<uint32_t> word(bytes + i);
    const size_t end = word.firstEnd();
    if (end > 3) {
        return false;
    }
    value = word.value(0, end);
    after = bytes[i + end];
    i += end + 1;
    return true;
}

} // namespace

// A whole CSI sequence of parameters of at most three digits joined by ";" and its final byte,
// all in this chunk: the bulk of cursor and colour traffic. Parsed in one pass with nothing kept
// between bytes, then dispatched; returns the index past the final byte, or 0 to leave the
// sequence to the general path, which starts it over. The first two parameters stay in registers:
// followed by "H" they are a cursor position, the commonest sequence of all, which skips the table.
[[gnu::always_inline]] inline size_t EscapeSequenceParser::parsePlainCsi(const uint8_t* bytes,
                                                                         size_t i, size_t n) {
    if (i + 8 > n) {
        return 0;
    }
    const ParameterWord<uint64_t> word(bytes + i);
    const size_t firstEnd = word.firstEnd();
    if (firstEnd > 3) {
        return 0;
    }
    const int64_t first = word.value(0, firstEnd);
    int64_t second = 0;
    size_t separators = 0;
    uint8_t after = bytes[i + firstEnd];
    size_t end = firstEnd;
    if (after == ';') {
        end = word.secondEnd();
        if (end - firstEnd > 4) {
            return 0;
        }
        second = word.value(firstEnd + 1, end);
        after = bytes[i + end];
        separators = 1;
    }
    i += end + 1;
    if (after == 'H' && terminal != nullptr) { // CUP
        resetPrintState();
        terminal->cmdCursorPosition(first, second);
        return i;
    }
    pars_[0] = first;
    pars_[1] = second;
    parsTxt_[0] = ';';
    while (after == ';') {
        if (separators + 1 == maxParameters) {
            return 0;
        }
        parsTxt_[separators++] = ';';
        if (!readShortParameter(bytes, i, n, pars_[separators], after)) {
            return 0;
        }
    }
    if (after < 0x40 || after > 0x7E) {
        return 0;
    }
    parCount_ = separators + 1;
    parsTxtCount_ = separators;
    parametersOverflow_ = false;
    collectCount_ = 0;
    resetPrintState();
    dispatchCsi(after, parameters(), collect());
    return i;
}

// SGR 38, 48 or 58 alone, with ";" between its parameters: "38;2;r;g;bm" and "38;5;nm", the form
// of most colour changes. Read and dispatched with no parameter stored; returns the index past
// "m", or 0 for any other shape, which the general path then reads from the start.
[[gnu::always_inline]] inline size_t
EscapeSequenceParser::extendedColorShortcut(const uint8_t* bytes, size_t i, size_t n) {
    // Room for the longest form: the colour values need no check of their own.
    if (i + 17 > n) {
        return 0;
    }
    // "8;" and the ";" after the mode in one comparison; the code's first digit and the mode apart.
    uint64_t head;
    std::memcpy(&head, bytes + i, 8);
    constexpr uint64_t fixedBytes = 0xFF'00'FF'FF'00ULL;
    constexpr uint64_t fixedText = uint64_t{';'} << 32 | uint64_t{';'} << 16 | uint64_t{'8'} << 8;
    const auto tens = static_cast<uint8_t>(bytes[i] - '0');
    if ((head & fixedBytes) != fixedText || tens < 3 || tens > 5) {
        return 0;
    }
    const uint8_t mode = bytes[i + 3];
    i += 5;
    const ParameterWord<uint64_t> word(bytes + i);
    const size_t firstEnd = word.firstEnd();
    if (firstEnd > 3) {
        return 0;
    }
    const int64_t code = tens * 10 + 8;
    if (mode == '2') {
        // Red and green from one word, blue from the next.
        const size_t secondEnd = word.secondEnd();
        if (bytes[i + firstEnd] != ';' || secondEnd - firstEnd > 4 || bytes[i + secondEnd] != ';') {
            return 0;
        }
        const size_t blueStart = i + secondEnd + 1;
        const ParameterWord<uint32_t> blueWord(bytes + blueStart);
        const size_t blueEnd = blueWord.firstEnd();
        if (blueEnd > 3 || bytes[blueStart + blueEnd] != 'm') {
            return 0;
        }
        resetPrintState();
        terminal->cmdExtendedColor(
            code, Attribute::Color::trueColor(
                      SgrInterpreter::component(word.value(0, firstEnd)),
                      SgrInterpreter::component(word.value(firstEnd + 1, secondEnd)),
                      SgrInterpreter::component(blueWord.value(0, blueEnd))));
        return blueStart + blueEnd + 1;
    }
    if (mode != '5' || bytes[i + firstEnd] != 'm') {
        return 0;
    }
    const uint8_t index = SgrInterpreter::component(word.value(0, firstEnd));
    resetPrintState();
    terminal->cmdExtendedColor(code, Attribute::Color::ansi256(index));
    return i + firstEnd + 1;
}

// CSI fast path: digits and ";" accumulate in a tight loop, and a final byte dispatches at once;
// returns where it stopped. Anything else is left to the table.
inline size_t EscapeSequenceParser::csiFastPath(const uint8_t* bytes, size_t i, size_t n,
                                                ParserState& state) {
    size_t j = i;
    if (j < n && isParameterByte(bytes[j])) {
        j = scanParameters(bytes, j, n);
        state = ParserState::csiParam;
    }
    if (j < n && bytes[j] >= 0x40 && bytes[j] <= 0x7E) {
        dispatchCsi(bytes[j], parameters(), collect());
        state = ParserState::ground;
        return j + 1;
    }
    return j;
}

void EscapeSequenceParser::appendString(ParserState state, ByteSlice data) {
    std::vector<uint8_t>& target = state == ParserState::apcString ? apc_ : osc_;
    const size_t limit = state == ParserState::apcString ? maxApcLength : maxOscLength;
    for (const uint8_t b : data) {
        if (b < 0x20) {
            continue;
        }
        if (target.size() >= limit) {
            stringOverflow_ = true;
            return;
        }
        target.push_back(b);
    }
}

void EscapeSequenceParser::endString(ParserState state, uint8_t b) {
    // An overlong string is dropped whole rather than acted on in part.
    const bool dispatch = b != 0x18 && b != 0x1A && !stringOverflow_;
    if (state == ParserState::apcString) {
        if (dispatch && !apc_.empty()) {
            const ByteSlice data(apc_.data() + 1, apc_.size() - 1);
            if (terminal != nullptr && apc_[0] == 'G') {
                terminal->handleKittyGraphics(data);
            } else {
                apcHandlerFallback(apc_[0], data);
            }
        }
    } else if (dispatch && !osc_.empty()) {
        const ByteSlice all(osc_);
        size_t semi = 0;
        while (semi < all.size() && all[semi] != ';') {
            ++semi;
        }
        const ByteSlice data = semi < all.size() ? all.subspan(semi + 1) : ByteSlice{};
        dispatchOsc(parseInt(all.first(semi)), data);
    }
    (state == ParserState::apcString ? apc_ : osc_).clear();
}

void EscapeSequenceParser::hookDcs(uint8_t flag) {
    std::unique_ptr<DcsHandler> handler =
        terminal != nullptr ? terminal->makeDcsHandler(collect(), flag) : nullptr;
    if (handler) {
        activeDcsHandler = std::move(handler);
        activeDcsHandler->hook(collect(), parameters(), flag);
    }
}

bool EscapeSequenceParser::reportError(ParserState state, ByteSlice data, size_t i,
                                       int64_t printStart, int64_t dcsStart) {
    ParsingState record;
    record.position = static_cast<int64_t>(i);
    record.code = data[i];
    record.currentState = state;
    record.print = printStart;
    record.dcs = dcsStart;
    record.osc = osc_;
    record.apc = apc_;
    record.collect = collect();
    return errorHandler(record).abort;
}

inline void EscapeSequenceParser::printRun(ByteSlice run, bool ascii, size_t lookahead) {
    if (printHandler) {
        printHandler(run);
    } else if (terminal != nullptr) {
        terminal->handlePrint(run, ascii, lookahead);
    }
}

// Ground-state text, C0 controls and CSI sequences with plain parameters, the bulk of any stream,
// in a loop of their own with little state to keep: a print run goes out as soon as its end is seen
// (only a control function can follow it). Returns where anything else starts, with state still
// ground, or inside a CSI sequence the fast path did not finish; parsingAborted when the error hook
// said so.
[[gnu::noinline]] size_t EscapeSequenceParser::parseGround(ByteSlice data, size_t i,
                                                           ParserState& state) {
    const uint8_t* bytes = data.data();
    const size_t n = data.size();
    while (i < n) {
        const uint8_t b = bytes[i];
        if (b >= 0x20) {
            if (b == del) {
                // DEL in ground is no character: it does nothing, and a run it splits goes on
                // after it.
                ++i;
                continue;
            }
            // Every byte of the run ORed together: the top bits tell a run with non-ASCII bytes.
            uint64_t seen = b;
            size_t end = scanPrintable(bytes, i + 1, n, seen);
            // 0x19 is an error in ground, reported; a run it interrupts goes on over it.
            while (end < n && bytes[end] == 0x19) {
                if (reportError(S::ground, data, end, static_cast<int64_t>(i), -1)) {
                    return parsingAborted;
                }
                seen |= 0x19;
                end = scanPrintable(bytes, end + 1, n, seen);
            }
            printRun(ByteSlice(bytes + i, end - i), (seen & 0x8080808080808080ULL) == 0, n - end);
            i = end;
            continue;
        }
        if (b != 0x1B || i + 1 == n || bytes[i + 1] != '[') {
            if (b == 0x1B || b == 0x19) {
                return i;
            }
            // Every other C0 byte executes in ground, line ends above all.
            dispatchExecute(b);
            ++i;
            continue;
        }
        if (terminal != nullptr) {
            if (const size_t end = extendedColorShortcut(bytes, i + 2, n); end != 0) {
                i = end;
                continue;
            }
        }
        if (const size_t end = parsePlainCsi(bytes, i + 2, n); end != 0) {
            i = end;
            continue;
        }
        clearSequence();
        state = S::csiEntry;
        i = csiFastPath(bytes, i + 2, n, state);
        if (state != S::ground) {
            return i;
        }
    }
    return i;
}

void EscapeSequenceParser::parse(ByteSlice data) {
    const uint8_t* bytes = data.data();
    const size_t n = data.size();
    int64_t dcsStart = -1;
    const auto flushDcs = [&](size_t i) {
        if (dcsStart >= 0) {
            const auto start = static_cast<size_t>(dcsStart);
            dcsStart = -1;
            if (activeDcsHandler) {
                activeDcsHandler->put(ByteSlice(bytes + start, i - start));
            }
        }
    };

    // The state lives in a local while the loop runs; handlers that reset the parser see their
    // change overwritten when the call ends.
    ParserState state = currentState_;
    size_t i = 0;
    while (i < n) {
        if (state == S::ground) {
            i = parseGround(data, i, state);
            if (i == parsingAborted) {
                return;
            }
            if (i == n) {
                break;
            }
        }
        const uint8_t b = bytes[i];
        if (b == 0x1B && state != S::oscString && state != S::apcString &&
            state != S::dcsPassthrough) {
            // ESC clears and enters escape from every other state, as the table says.
            clearSequence();
            dcsStart = -1;
            state = S::escape;
            ++i;
            // "ESC [" goes on at once; entering escape already cleared what "[" would clear.
            if (i < n && bytes[i] == '[') {
                state = S::csiEntry;
                i = csiFastPath(bytes, i + 1, n, state);
            }
            continue;
        }
        if (state == S::escape && b == '[') {
            state = S::csiEntry;
            ++i;
            continue;
        }
        if (state == S::csiEntry || state == S::csiParam) {
            const size_t j = csiFastPath(bytes, i, n, state);
            if (j > i) {
                i = j;
                continue;
            }
        }
        const uint8_t entry = table_.table[static_cast<size_t>(TransitionTable::index(state, b))];
        auto next = static_cast<ParserState>(entry & 0x0F);
        switch (static_cast<ParserAction>(entry >> 4)) {
        case A::ignore:
            flushDcs(i);
            break;
        case A::error:
            if (b >= 0xA0 && (state == S::csiIgnore || state == S::dcsIgnore)) {
                next = state;
            } else if (b >= 0xA0 && state == S::dcsPassthrough) {
                next = state;
                if (dcsStart < 0) {
                    dcsStart = static_cast<int64_t>(i);
                }
            } else if (reportError(state, data, i, noPrintRun, dcsStart)) {
                return;
            }
            break;
        case A::print:
            printRun(ByteSlice(bytes + i, 1), b < 0x80);
            break;
        case A::execute:
            if (state == S::dcsPassthrough) {
                dcsStart = -1;
            }
            dispatchExecute(b);
            break;
        case A::stringStart:
            (next == S::apcString ? apc_ : osc_).clear();
            stringOverflow_ = false;
            break;
        case A::stringPut: {
            size_t j = i;
            while (j < n && !endsString(bytes[j])) {
                ++j;
            }
            appendString(state, ByteSlice(bytes + i, j - i));
            i = j;
            continue;
        }
        case A::stringEnd:
            endString(state, b);
            if (b == 0x1B) {
                next = S::escape;
            }
            clearSequence();
            dcsStart = -1;
            break;
        case A::csiDispatch:
            dispatchCsi(b, parameters(), collect());
            break;
        case A::param:
            addParamByte(b);
            break;
        case A::collect:
            if (collectCount_ < maxCollect) {
                collect_[collectCount_++] = b;
            }
            break;
        case A::escDispatch:
            dispatchEsc(collect(), b);
            break;
        case A::clear:
            clearSequence();
            dcsStart = -1;
            break;
        case A::dcsHook:
            hookDcs(b);
            break;
        case A::dcsPut:
            if (dcsStart < 0) {
                dcsStart = static_cast<int64_t>(i);
            }
            break;
        case A::dcsUnhook:
            if (activeDcsHandler) {
                flushDcs(i);
                activeDcsHandler->unhook();
                activeDcsHandler.reset();
            }
            if (b == 0x1B) {
                next = S::escape;
            }
            clearSequence();
            dcsStart = -1;
            break;
        }
        state = next;
        ++i;
    }
    currentState_ = state;
    if (state == S::dcsPassthrough) {
        flushDcs(n);
    }
}

} // namespace kestrix
