#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The host key of a server reached through an alias of the user's ssh configuration, while the
// user's known-hosts files do not know it yet: ssh would add it to them on first use without
// showing it, so it is learned apart and added only once the user trusts its fingerprint.
namespace pelicarte::SSHConfigHostKey {

struct NewKey {
    QString keyType;        // as ssh names it, "ssh-ed25519"
    QString fingerprint;    // "SHA256:" and 43 characters
    QByteArray lines;       // the known-hosts lines ssh wrote for it, in the user's own form
    QString knownHostsFile; // the user's file that ssh adds keys to
    bool operator==(const NewKey&) const = default;
};

// Asks the server for its key by a login that offers no credential, so nothing of the user's
// reaches a server not yet checked, and that writes what it learns to a scratch file; runs for
// at most timeLimit. Nothing when a known-hosts file knows the key already, and nothing learned
// when the server cannot be reached or presents a changed key: the connection test says why.
std::optional<NewKey> find(const QString& alias, const std::optional<QString>& configFile,
                           std::chrono::milliseconds timeLimit);

// Adds the key's lines to the user's file, making it (and its folder) private when it is new;
// throws std::runtime_error saying why it could not.
void trust(const NewKey& key);

// The key of the first line of known-hosts text, with the file it goes to; nothing for text with
// no key line.
std::optional<NewKey> parse(const QByteArray& lines, const QString& knownHostsFile);

} // namespace pelicarte::SSHConfigHostKey
