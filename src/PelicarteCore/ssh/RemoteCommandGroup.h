#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// What a server runs for one command: the command in a process group of its own, ended whole
// when the command's channel goes, its standard input closes, or a TERM signal comes. The
// connection keeps the command's standard input open and writes nothing to it.
class RemoteCommandGroup {
public:
    // The line for the account's login shell. A script sent Base64-encoded to sh ("echo '...' |
    // base64 -d | sh") is decoded and run by the wrapper's own shell: one program start fewer on
    // the server, and still only Base64 text on its command line, which the scripts that read
    // the processes' command lines would otherwise find there.
    static QString wrapped(const QString& command);
    // The Base64 text of such a command, when it decodes strictly and to no NUL, which a shell
    // variable cannot hold.
    static std::optional<QString> transportedScript(const QString& command);
};

} // namespace pelicarte
