#pragma once

#include <QString>

#include <cstdint>

namespace pelicarte {

// The pane's whole active buffer (scrollback and screen) as text, one line per row, taken at a
// buffer revision.
struct TerminalBufferSnapshot {
    std::uint64_t revision = 0;
    QString text;

    bool operator==(const TerminalBufferSnapshot&) const = default;
};

} // namespace pelicarte
