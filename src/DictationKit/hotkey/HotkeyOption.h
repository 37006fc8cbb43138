#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace dictation {

// One key combination of the dictation shortcut menu, in X11 terms: the key's keysym and an X
// modifier mask. Command is Super (with Ctrl, "command-shift-r" and "control-shift-r" would be
// one key), Option is Alt and Control is Ctrl.
struct HotkeyOption {
    // X modifier bits.
    static constexpr std::uint32_t shift = 0x0001;
    static constexpr std::uint32_t control = 0x0004;
    static constexpr std::uint32_t alt = 0x0008;
    static constexpr std::uint32_t super = 0x0040;

    QString id;
    QString title;
    // The key's X keysym.
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    bool isDefault = false;

    static const QList<HotkeyOption>& allCases();
    // The first default entry of the list, else its first entry.
    static const HotkeyOption& defaultOption(const QList<HotkeyOption>& options = allCases());
    // The first option with the id, else the default.
    static const HotkeyOption& withId(const QString& id);

    // "Shift+Super+R", "Ctrl+Alt+Space"; "?" for a key outside the menu.
    QString displayShortcut() const;

    QJsonObject toJson() const;
    // Nothing when a key is missing or has the wrong type.
    static std::optional<HotkeyOption> fromJson(const QJsonObject& json);

    bool operator==(const HotkeyOption&) const = default;
};

} // namespace dictation
