#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/CommandShellLink.h"
#include "PelicarteCore/ssh/SSHConnection.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace pelicarte {

// One long-lived shell on the server that runs a connection's commands one after another, each
// sent on its standard input as quoted text: no program starts around a command, and no
// command's text shows on a command line. Their standard error comes with their output. Each reply
// ends with a marker drawn at random for this shell, which no command is given. Any failure of a
// command ends the shell with all it started.
class CommandShell {
public:
    // Thrown by run when the shell had ended before the command was sent: none of it ran.
    class Gone : public std::exception {
    public:
        const char* what() const noexcept override { return "the commands' shell had ended"; }
    };

    explicit CommandShell(std::shared_ptr<CommandShellLink> link);
    ~CommandShell();
    CommandShell(const CommandShell&) = delete;
    CommandShell& operator=(const CommandShell&) = delete;

    // Starts the shell on a link to "exec sh" and waits until it answers; what came before its
    // first answer (a login script's chatter) is dropped. Throws as run does; a link that had
    // ended already throws its own error, if it has one, else closedUnderTheCommand.
    static QCoro::Task<std::shared_ptr<CommandShell>> start(std::shared_ptr<CommandShellLink> link,
                                                            CancellationToken cancellation);

    // Runs the command: its output goes to take as it comes (the pieces split it anywhere), and
    // its exit status comes back. Fails with Gone, CancellationError, outputCeilingExceeded once
    // the output passes maxOutputBytes, closedUnderTheCommand when the shell ended first, or the
    // link's error, and the shell is ended then.
    QCoro::Task<int> run(QString command, std::optional<qint64> maxOutputBytes,
                         SSHConnection::OutputPieces take, CancellationToken cancellation);
    // False once the shell has ended.
    bool usable() const { return !m_ended; }
    void end();

    // The line that runs the command: a script sent Base64-encoded to sh ("echo '...' | base64
    // -d | sh") as its own text.
    static QByteArray commandLine(const QString& command);

private:
    QCoro::Task<int> reply(std::optional<qint64> maxOutputBytes,
                           const SSHConnection::OutputPieces& take,
                           const CancellationToken& cancellation);
    // How many of the held bytes at their end may begin the marker.
    qsizetype markerStartAtEnd(const QByteArray& held) const;
    QCoro::Task<int> guarded(QByteArray line, std::optional<qint64> maxOutputBytes,
                             SSHConnection::OutputPieces take, CancellationToken cancellation);

    const std::shared_ptr<CommandShellLink> m_link;
    const QByteArray m_marker;
    std::atomic<bool> m_ended = false;
};

} // namespace pelicarte
