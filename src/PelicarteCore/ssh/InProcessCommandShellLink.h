#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/CommandShellLink.h"
#include "PelicarteCore/ssh/ReplyEnd.h"
#include "PelicarteCore/ssh/SSHSessionWorker.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <memory>

namespace pelicarte {

// A commands' shell on a session channel of an in-process connection, read only while a
// command runs: an idle shell costs the session nothing. A read gathers on the session's thread,
// step after step, and crosses to its caller once, with the reply's end or after `gatherFor`.
class InProcessCommandShellLink final : public CommandShellLink {
    struct Passkey {};

public:
    // Starts "exec sh" on a new session channel (see startSessionChannel, which bounds the start
    // by `by`).
    static QCoro::Task<std::shared_ptr<CommandShellLink>>
    open(std::shared_ptr<SSHSessionWorker> worker, std::chrono::steady_clock::time_point by,
         std::chrono::milliseconds gatherFor, CancellationToken cancellation);

    InProcessCommandShellLink(Passkey, std::shared_ptr<SSHSessionWorker> worker,
                              std::shared_ptr<ssh_channel_struct> channel,
                              std::chrono::milliseconds gatherFor);
    ~InProcessCommandShellLink() override;

    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<Read> read(QByteArray replyEnd) override;
    // Sends the shell a TERM signal and the end of its input, and closes the channel.
    void end() override;

private:
    struct Gathering;
    static void gatherStep(const std::shared_ptr<Gathering>& gathering, ssh_session session);

    const std::shared_ptr<SSHSessionWorker> m_worker;
    const std::shared_ptr<ssh_channel_struct> m_channel;
    const std::chrono::milliseconds m_gatherFor;
    // The watch for the end of the reply under way, across its reads; theirs, on the worker.
    std::shared_ptr<ReplyEnd> m_replyEnd;
    std::atomic<bool> m_ended = false;
};

} // namespace pelicarte
