#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/CommandShellLink.h"
#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <memory>

namespace pelicarte {

// A commands' shell on a session channel of an in-process connection, read only while a
// command runs: an idle shell costs the session nothing.
class InProcessCommandShellLink final : public CommandShellLink {
    struct Passkey {};

public:
    // Starts "exec sh" on a new session channel (see startSessionChannel, which bounds the start
    // by `by`).
    static QCoro::Task<std::shared_ptr<CommandShellLink>>
    open(std::shared_ptr<SSHSessionWorker> worker, std::chrono::steady_clock::time_point by,
         CancellationToken cancellation);

    InProcessCommandShellLink(Passkey, std::shared_ptr<SSHSessionWorker> worker,
                              std::shared_ptr<ssh_channel_struct> channel);
    ~InProcessCommandShellLink() override;

    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<Read> read() override;
    // Sends the shell a TERM signal and the end of its input, and closes the channel.
    void end() override;

private:
    const std::shared_ptr<SSHSessionWorker> m_worker;
    const std::shared_ptr<ssh_channel_struct> m_channel;
    std::atomic<bool> m_ended = false;
};

} // namespace pelicarte
