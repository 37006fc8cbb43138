#pragma once

#include <QString>

namespace pelicarte {

// What a server runs for one command: the command in a process group of its own, ended whole
// when the command's channel goes, its standard input closes, or a TERM signal comes. The
// connection keeps the command's standard input open and writes nothing to it.
class RemoteCommandGroup {
public:
    // The line for the account's login shell.
    static QString wrapped(const QString& command);
};

} // namespace pelicarte
