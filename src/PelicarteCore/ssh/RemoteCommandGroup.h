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
    // base64 -d | sh") travels as its own text instead, which the wrapper's shell runs: no decoder
    // and no second shell start on the server for it.
    static QString wrapped(const QString& command);
    // The script of such a command, when its text can travel quoted: valid UTF-8 without NUL.
    static std::optional<QString> transportedScript(const QString& command);
};

} // namespace pelicarte
