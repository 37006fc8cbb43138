#pragma once

#include <QString>

#include <optional>

// What the readable view keeps of a tool call's output: its first lines, as the expanded call
// shows them. Outputs can run to megabytes; a transcript read decodes only their start.
namespace pelicarte::ReadingToolOutput {

inline constexpr qsizetype shownLines = 10;
inline constexpr qsizetype shownLineCharacters = 160;
// How much of an output's JSON text a transcript read decodes (UTF-16 units or UTF-8 bytes):
// more than the lines shown take, unless they are written mostly as escapes.
inline constexpr qsizetype readUnits = 4096;

// The output as its call shows it: line breaks made line feeds, blank lines at both ends dropped,
// the first `shownLines` lines each cut to `shownLineCharacters` characters with "…", and a last
// line "…" when lines were left out; nothing for an output of white space alone.
std::optional<QString> excerpt(const QString& output);

} // namespace pelicarte::ReadingToolOutput
