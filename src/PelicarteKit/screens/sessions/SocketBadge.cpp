/*
 * Sets up a capsule badge with the socket's name, its tint and an explanation.
 */
#include "PelicarteKit/screens/sessions/SocketBadge.h"

namespace pelicarte {

SocketBadge::SocketBadge(const QString& socketName, QWidget* parent) : CapsuleBadge(parent) {
    setText(socketName);
    setTint(QColor(0x00, 0x7A, 0xFF), 0.15, true);
    setToolTip(help(socketName));
    // The visible text is the bare name, so assistive tools get words that say what it names.
    setAccessibleName(tr("Custom tmux socket: ") + socketName);
}

QString SocketBadge::help(const QString& socketName) {
    return tr("Runs on a separate tmux server (socket “") + socketName +
           tr("”), not the default one. Pelicarte still lists it here with all your other "
              "sessions — the badge just keeps two same-named sessions from being mixed up.");
}

} // namespace pelicarte
