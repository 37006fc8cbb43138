#include "PelicarteCore/model/AppShortcut.h"

#include <QStringList>

namespace pelicarte {

QString AppShortcut::label() const {
    QStringList parts;
    if (command)
        parts << QStringLiteral("Ctrl");
    if (control)
        parts << QStringLiteral("Meta");
    if (option)
        parts << QStringLiteral("Alt");
    if (shift)
        parts << QStringLiteral("Shift");
    parts << key.toUpper();
    return parts.join(QLatin1Char('+'));
}

QString AppShortcut::displayedWithShortcut(const QString& title) const {
    return title + QStringLiteral(" (") + label() + QLatin1Char(')');
}

namespace AppShortcuts {

namespace {
AppShortcut withCommandShift(const char* key) {
    return {QString::fromLatin1(key), true, true, false, false};
}
} // namespace

AppShortcut dictate() {
    return withCommandShift("T");
}
AppShortcut briefMode() {
    return withCommandShift("B");
}
AppShortcut fixDisplay() {
    return withCommandShift("D");
}
AppShortcut findInTerminal() {
    return withCommandShift("F");
}
// M, not C: Ctrl+Shift+C is the terminal's copy.
AppShortcut compressWindow() {
    return withCommandShift("M");
}

} // namespace AppShortcuts

} // namespace pelicarte
