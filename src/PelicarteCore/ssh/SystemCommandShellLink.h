#pragma once

#include "PelicarteCore/ssh/CommandShellLink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pelicarte {

// A commands' shell on a child of the system's ssh: the shell reads the child's standard input
// and prints on its standard output, and ssh's own standard error says why the child ended. A
// thread of the link's own moves the bytes, so no caller waits on a pipe.
class SystemCommandShellLink final : public CommandShellLink {
public:
    struct Launch {
        QString executable;
        // ssh's, ending with the remote "exec sh".
        QStringList arguments;
        // What ssh prints when its master connection's server refuses the shell a session; the
        // child is ended there, before ssh falls back to a login of its own.
        QByteArray refusal;
        // Called when ssh itself failed (status 255).
        std::function<void()> onSshFailed;
    };

    // Starts the child. Throws SSHError::unreachable when it cannot be started. Once the child
    // ends, unless the link was ended, a read throws why: SSHConnection::channelRefused for the
    // refusal, SSHError::remoteCommandFailed with ssh's standard error for any status but 0.
    static std::shared_ptr<CommandShellLink> open(const QString& hostAlias, Launch launch);
    ~SystemCommandShellLink() override;

    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<Read> read(QByteArray replyEnd) override;
    // Closes the shell's standard input, which ends it and all it started, and ends the child.
    void end() override;

    struct State;
    explicit SystemCommandShellLink(std::shared_ptr<State> state);

private:
    static void pump(std::shared_ptr<State> state);

    const std::shared_ptr<State> m_state;
};

} // namespace pelicarte
