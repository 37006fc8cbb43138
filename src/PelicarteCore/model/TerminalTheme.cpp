/*
 * Describes the terminal themes through one table of stored and display names, and derives the
 * lists, lookups and JSON form from it. The table is indexed by the enum's numeric value, and the
 * split between global and per-terminal themes relies on the global ones coming first.
 */
#include "PelicarteCore/model/TerminalTheme.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <array>

namespace pelicarte::TerminalThemes {

namespace {

struct ThemeNames {
    QLatin1String stored;
    QLatin1String display;
};

// Rows must follow the order of the enum: sky has the value 4 and so takes the fifth row. A row
// out of place would change what saved themes mean.
constexpr std::array<ThemeNames, 10> names{{
    {QLatin1String("light"), QLatin1String("Light")},
    {QLatin1String("dark"), QLatin1String("Dark")},
    {QLatin1String("mint"), QLatin1String("Mint")},
    {QLatin1String("rose"), QLatin1String("Rose")},
    {QLatin1String("sky"), QLatin1String("Sky")},
    {QLatin1String("lavender"), QLatin1String("Lavender")},
    {QLatin1String("peach"), QLatin1String("Peach")},
    {QLatin1String("lemon"), QLatin1String("Lemon")},
    {QLatin1String("sage"), QLatin1String("Sage")},
    {QLatin1String("sand"), QLatin1String("Sand")},
}};

const ThemeNames& namesOf(TerminalTheme theme) {
    // The bounds-checked access throws std::out_of_range for a value with no row.
    return names.at(static_cast<size_t>(theme));
}

} // namespace

const QList<TerminalTheme>& allCases() {
    // Built from the row count, so the list follows the table without a second enumeration to
    // maintain.
    static const QList<TerminalTheme> themes = [] {
        QList<TerminalTheme> all;
        for (size_t i = 0; i < names.size(); ++i)
            all.append(static_cast<TerminalTheme>(i));
        return all;
    }();
    return themes;
}

const QList<TerminalTheme>& globalThemes() {
    static const QList<TerminalTheme> themes{TerminalTheme::light, TerminalTheme::dark};
    return themes;
}

const QList<TerminalTheme>& terminalSpecificThemes() {
    // Skips as many entries as there are global themes, here 2 of 10, leaving 8. This holds only
    // while light and dark lead the enum; isTerminalSpecific tests membership instead and does not
    // depend on order.
    static const QList<TerminalTheme> themes = allCases().mid(globalThemes().size());
    return themes;
}

QString storedValue(TerminalTheme theme) {
    return namesOf(theme).stored;
}

std::optional<TerminalTheme> fromStoredValue(const QString& text) {
    for (const TerminalTheme theme : allCases()) {
        if (namesOf(theme).stored == text)
            return theme;
    }
    return std::nullopt;
}

QString displayName(TerminalTheme theme) {
    return namesOf(theme).display;
}

bool isTerminalSpecific(TerminalTheme theme) {
    return !globalThemes().contains(theme);
}

TerminalTheme resolve(std::optional<TerminalTheme> override, TerminalTheme global) {
    return override.value_or(global);
}

QJsonValue toJson(TerminalTheme theme) {
    return storedValue(theme);
}

TerminalTheme fromJson(const QJsonValue& value) {
    // A value that is not a string takes the same path as an unknown name, so both end in the one
    // error.
    const auto theme = value.isString() ? fromStoredValue(value.toString()) : std::nullopt;
    if (!theme)
        throw json::DecodeError("not a terminal theme");
    return *theme;
}

} // namespace pelicarte::TerminalThemes
