#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pelicarte::testing {

// A private OpenSSH server on a free 127.0.0.1 port, with its own host key, a client key pair
// authorised for every account, and a private tmux socket folder for the sessions it runs.
// Needs root (as CI runs) for the password account and for logins as root.
class SshServer {
public:
    SshServer();
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Starts sshd and waits until it accepts connections; throws std::runtime_error on failure.
    void start();
    void stop();
    // Stops it and ends every connection it serves, as a server that goes down does: its
    // sessions would otherwise outlive it.
    void stopWithSessions();
    // Ends every connection it serves and keeps listening, as a dropped link does.
    void endSessions();
    // Stops, or lets go on, the server's processes of every connection it serves: a server that
    // stalls with its links open.
    void pauseSessions();
    void resumeSessions();
    // Lines added to the configuration at the next start, before any Match block.
    void setExtraConfig(const QString& lines) { m_extraConfig = lines; }
    // Stops, optionally replaces the host key (a host-key change), and starts again on the same
    // port, or on another one where another program has taken it meanwhile.
    void restart(bool newHostKey);

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString directory() const { return m_dir.path(); }
    // The account that logs in with the client key: the current user (root in CI).
    QString keyUser() const;
    QString clientKeyPath() const;       // OpenSSH private key file, mode 0600
    QByteArray clientPrivateKey() const; // its bytes
    QString clientPublicKeyLine() const;
    // The host key's fingerprint as "SHA256:<unpadded base64>".
    QString hostKeyFingerprint() const;
    // TMUX_TMPDIR of every session of this server, so tests never touch the user's tmux.
    QString tmuxDirectory() const;
    // HOME of keyUser()'s sessions: an empty private folder, not the account's real home.
    QString keyUserHome() const;
    QString log() const;

    // An account that logs in with accountPassword(), shared by every test binary of the machine:
    // created once, its password set under a machine-wide lock, so binaries running side by side
    // neither race useradd and chpasswd nor change the password under each other.
    static QString passwordUser();
    static QString accountPassword();
    static QString ensurePasswordAccount();

    // A client configuration for /usr/bin/ssh with a Host entry named alias that reaches this
    // server with the client key and a private known-hosts file.
    QString writeClientConfig(const QString& alias) const;

    // Runs a shell command as keyUser() through the system ssh; returns stdout. For test set-up.
    QByteArray runAsKeyUser(const QString& command) const;
    // Runs a shell command as passwordUser() with this server's tmux folder, which it opens to
    // that account; returns stdout. For test set-up.
    QByteArray runAsPasswordUser(const QString& command) const;

private:
    bool launch();
    void generateHostKey();
    void writeConfig();
    // The processes of every connection it serves: its own children, or their whole trees.
    void signalSessions(int signal, bool wholeTree);

    QTemporaryDir m_dir;
    int m_port = 0;
    QString m_extraConfig;
    std::unique_ptr<QProcess> m_sshd;
};

// Runs a program to completion and returns its standard output; throws when it fails or has
// not finished within a minute.
QByteArray runProgram(const QString& program, const QStringList& arguments,
                      const QByteArray& input = {});

} // namespace pelicarte::testing
