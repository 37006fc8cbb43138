/*
 * Holds the fixed list of shortcuts on offer, finds one by id, and converts an option to display
 * text and to and from JSON. Lookups return references into the one static list, so they stay
 * valid while the program runs.
 */
#include "DictationKit/hotkey/HotkeyOption.h"

#include <QJsonValue>

namespace dictation {

namespace {

// These are X keysyms, not hardware keycodes: GlobalHotkeyMonitor translates them to the keycodes
// of the current layout before it grabs.
constexpr std::uint32_t keyD = 0x64;
constexpr std::uint32_t keyR = 0x72;
constexpr std::uint32_t keySpace = 0x20;

QString keyName(std::uint32_t keyCode) {
    switch (keyCode) {
    case keyD:
        return QStringLiteral("D");
    case keyR:
        return QStringLiteral("R");
    case keySpace:
        return QStringLiteral("Space");
    default:
        return QStringLiteral("?");
    }
}

// JSON numbers are doubles, so the range is tested before the casts. 4294967295 is accepted, while
// 4294967296, -1 and 82.5 give nothing; 82.5 fails because its whole part, 82, differs from it.
std::optional<std::uint32_t> unsignedValue(const QJsonValue& value) {
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 0xFFFFFFFFu ||
        value.toDouble() != double(qint64(value.toDouble())))
        return std::nullopt;
    return std::uint32_t(value.toInteger());
}

} // namespace

const QList<HotkeyOption>& HotkeyOption::allCases() {
    static const QList<HotkeyOption> options{
        {"command-shift-r", "Super + Shift + R", keyR, super | shift, true},
        {"control-option-r", "Ctrl + Alt + R", keyR, control | alt, false},
        {"control-shift-r", "Ctrl + Shift + R", keyR, control | shift, false},
        {"control-option-space", "Ctrl + Alt + Space", keySpace, control | alt, false},
        {"control-shift-space", "Ctrl + Shift + Space", keySpace, control | shift, false},
        {"command-shift-d", "Super + Shift + D", keyD, super | shift, false},
        {"control-option-d", "Ctrl + Alt + D", keyD, control | alt, false},
    };
    return options;
}

// The list must not be empty, since front() is the fallback when no option is marked as default.
// The result refers into the caller's list and lives only as long as it does.
const HotkeyOption& HotkeyOption::defaultOption(const QList<HotkeyOption>& options) {
    for (const HotkeyOption& option : options)
        if (option.isDefault)
            return option;
    return options.front();
}

const HotkeyOption& HotkeyOption::withId(const QString& id) {
    for (const HotkeyOption& option : allCases())
        if (option.id == id)
            return option;
    return defaultOption();
}

// The order of the modifiers is fixed here and does not follow the title: command-shift-r yields
// Shift+Super+R, though its title reads Super + Shift + R.
QString HotkeyOption::displayShortcut() const {
    QStringList parts;
    if (modifiers & control)
        parts << QStringLiteral("Ctrl");
    if (modifiers & alt)
        parts << QStringLiteral("Alt");
    if (modifiers & shift)
        parts << QStringLiteral("Shift");
    if (modifiers & super)
        parts << QStringLiteral("Super");
    parts << keyName(keyCode);
    return parts.join(u'+');
}

QJsonObject HotkeyOption::toJson() const {
    return {{"id", id},
            {"title", title},
            {"keyCode", qint64(keyCode)},
            {"modifiers", qint64(modifiers)},
            {"isDefault", isDefault}};
}

std::optional<HotkeyOption> HotkeyOption::fromJson(const QJsonObject& json) {
    const QJsonValue id = json.value("id");
    const QJsonValue title = json.value("title");
    const std::optional<std::uint32_t> keyCode = unsignedValue(json.value("keyCode"));
    const std::optional<std::uint32_t> modifiers = unsignedValue(json.value("modifiers"));
    const QJsonValue isDefault = json.value("isDefault");
    // A missing key fails these type tests as a wrong type does, so an option is read whole or not
    // at all. The id is not compared with allCases.
    if (!id.isString() || !title.isString() || !keyCode || !modifiers || !isDefault.isBool())
        return std::nullopt;
    return HotkeyOption{id.toString(), title.toString(), *keyCode, *modifiers, isDefault.toBool()};
}

} // namespace dictation
