#pragma once

#include "Kestrix/buffer/Ansi256PaletteStrategy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrix {

enum class CursorStyle : uint8_t {
    blinkBlock,
    steadyBlock,
    blinkUnderline,
    steadyUnderline,
    blinkBar,
    steadyBar,
};

// The case whose name equals the text exactly, case-sensitively.
std::optional<CursorStyle> cursorStyleFromString(std::string_view name);

enum class RegionalIndicatorWidth : uint8_t { wide, narrow };

// How a terminal is made; the terminal keeps the record and reads some fields as it runs.
struct TerminalOptions {
    int cols = 80;
    int rows = 25;
    bool convertEol = false;
    std::string termName = "xterm-256color";
    CursorStyle cursorStyle = CursorStyle::blinkBlock;
    bool screenReaderMode = false;
    int scrollback = 500;
    int tabStopWidth = 8;
    bool enableSixelReported = true;
    int64_t kittyImageCacheLimitBytes = 335544320;
    // Lets Kitty graphics read local files, temporary files and shared memory. Off for terminals
    // fed from a server, whose programs must not reach this machine's files.
    bool allowKittyLocalMedia = false;
    Ansi256PaletteStrategy ansi256PaletteStrategy = Ansi256PaletteStrategy::base16Lab;
    RegionalIndicatorWidth regionalIndicatorWidth = RegionalIndicatorWidth::wide;
    // Whether OSC 52 queries may read the host's clipboard; off, they get no answer.
    bool allowClipboardRead = false;

    friend bool operator==(const TerminalOptions&, const TerminalOptions&) = default;
};

} // namespace kestrix
