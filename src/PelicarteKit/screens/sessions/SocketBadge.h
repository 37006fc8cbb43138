#pragma once

#include "PelicarteKit/screens/sessions/CapsuleBadge.h"

namespace pelicarte {

// Marks a session that lives on a tmux server other than the default one.
class SocketBadge : public CapsuleBadge {
    Q_OBJECT

public:
    explicit SocketBadge(const QString& socketName, QWidget* parent = nullptr);

    static QString help(const QString& socketName);
};

} // namespace pelicarte
