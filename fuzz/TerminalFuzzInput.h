#pragma once

#include "Kestrix/engine/ScreenSnapshot.h"
#include "Kestrix/engine/Terminal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrix::fuzz {

// Plays one fuzz input through a terminal. The first three bytes pick the size and scrollback;
// then each step is an opcode byte and its operands: a chunk of bytes to feed, a resize, a new
// stream generation or a read of the whole screen. Short inputs simply end early.
inline void playTerminalInput(std::span<const uint8_t> input) {
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < input.size() ? input[at++] : 0; };
    TerminalOptions options;
    options.cols = 1 + next() % 200;
    options.rows = 1 + next() % 60;
    options.scrollback = next() % 4 * 100;
    Terminal terminal(nullptr, options);
    uint64_t generation = 0;
    while (at < input.size()) {
        const uint8_t op = next();
        switch (op % 8) {
        case 5: {
            const int cols = 1 + next() % 200;
            terminal.resize(cols, 1 + next() % 60);
            break;
        }
        case 6:
            generation += 1 + next() % 3;
            terminal.setOutboundGeneration(generation);
            break;
        case 7:
            for (const std::string& row : ScreenSnapshot::rows(terminal))
                (void)row.size();
            break;
        default: {
            // The operand is read before what remains is measured: it is one byte of the input.
            const size_t wanted = 1 + op / 8 * 8 + next();
            const size_t length = std::min(wanted, input.size() - at);
            terminal.feed(
                std::string_view(reinterpret_cast<const char*>(input.data() + at), length));
            at += length;
        }
        }
    }
    ScreenSnapshot::rows(terminal);
}

} // namespace kestrix::fuzz
