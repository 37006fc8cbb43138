#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// A terminal pane's colour theme. Light and dark may be chosen globally; the other eight are
// per-terminal overrides.
enum class TerminalTheme { light, dark, mint, rose, sky, lavender, peach, lemon, sage, sand };

namespace TerminalThemes {

constexpr TerminalTheme defaultTheme = TerminalTheme::light;

const QList<TerminalTheme>& allCases();
const QList<TerminalTheme>& globalThemes();
const QList<TerminalTheme>& terminalSpecificThemes();

// The stored value, also the theme's id and JSON form ("light", "sky", ...).
QString storedValue(TerminalTheme theme);
// Exact, case-sensitive match of a stored value; nothing otherwise.
std::optional<TerminalTheme> fromStoredValue(const QString& text);
QString displayName(TerminalTheme theme);
bool isTerminalSpecific(TerminalTheme theme);

// The override when there is one, otherwise the global theme as given.
TerminalTheme resolve(std::optional<TerminalTheme> override, TerminalTheme global);

QJsonValue toJson(TerminalTheme theme);
TerminalTheme fromJson(const QJsonValue& value); // throws json::DecodeError

} // namespace TerminalThemes

inline size_t qHash(TerminalTheme theme, size_t seed = 0) {
    return ::qHash(static_cast<int>(theme), seed);
}

} // namespace pelicarte
