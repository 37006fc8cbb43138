#pragma once

#include <QList>
#include <QString>
#include <Qt>

namespace pelicarte {

// One key combination the dictation shortcut can use. On X11 the command key is Ctrl, control is
// Meta (Super) and option is Alt.
struct HotkeyOption {
    QString id;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key = Qt::Key_unknown;

    static const QList<HotkeyOption>& allCases();
    // "command-shift-r".
    static const HotkeyOption& defaultOption();
    // The first option with the id, else the default.
    static const HotkeyOption& withId(const QString& id);

    // The combination in the desktop's key names, e.g. "Ctrl+Shift+R".
    QString label() const;

    bool operator==(const HotkeyOption&) const = default;
};

} // namespace pelicarte
