#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The session a manual refresh attaches again.
struct TerminalRefreshPlan {
    QUuid serverId;
    QString sessionName;
    std::optional<QString> socketName;

    // ESC [2J ESC [H: blanks the emulator's screen and homes the cursor; never a full reset
    // and never a scrollback erase.
    static const QByteArray& clearDisplayBytes();

    bool operator==(const TerminalRefreshPlan&) const = default;
};

} // namespace pelicarte
