#pragma once

#include <QString>

namespace pelicarte {

// Why a terminal channel ended. A channel keeps the first reason that occurs.
enum class TerminalCloseReason {
    networkDrop, // the link failed: the stream ended with an error or was declared dead
    cleanDetach, // the program closed the channel itself
    remoteExit,  // the remote side ended the stream normally
    unknown,
};

inline QString terminalCloseReasonName(TerminalCloseReason reason) {
    switch (reason) {
    case TerminalCloseReason::networkDrop:
        return QStringLiteral("networkDrop");
    case TerminalCloseReason::cleanDetach:
        return QStringLiteral("cleanDetach");
    case TerminalCloseReason::remoteExit:
        return QStringLiteral("remoteExit");
    case TerminalCloseReason::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace pelicarte
