#include "PelicarteCore/ssh/InProcessCommandShellLink.h"

#include "PelicarteCore/ssh/InProcessCommandRead.h"
#include "PelicarteCore/ssh/SessionChannelStart.h"

#include <stdexcept>

namespace pelicarte {

QCoro::Task<std::shared_ptr<CommandShellLink>>
InProcessCommandShellLink::open(std::shared_ptr<SSHSessionWorker> worker,
                                std::chrono::steady_clock::time_point by,
                                CancellationToken cancellation) {
    auto starting = startSessionChannel(
        worker, {[](ssh_channel channel) { return ssh_channel_request_exec(channel, "exec sh"); }},
        by, std::move(cancellation));
    std::shared_ptr<ssh_channel_struct> channel = co_await std::move(starting);
    co_return std::make_shared<InProcessCommandShellLink>(Passkey(), std::move(worker),
                                                          std::move(channel));
}

InProcessCommandShellLink::InProcessCommandShellLink(Passkey,
                                                     std::shared_ptr<SSHSessionWorker> worker,
                                                     std::shared_ptr<ssh_channel_struct> channel)
    : m_worker(std::move(worker)), m_channel(std::move(channel)) {}

InProcessCommandShellLink::~InProcessCommandShellLink() {
    end();
}

// What arrived while the shell was idle is its end, if anything: it is read first, so that a
// shell that has ended takes no command.
QCoro::Task<bool> InProcessCommandShellLink::write(QByteArray bytes) {
    if (m_ended)
        co_return false;
    auto writing = m_worker->run([channel = m_channel, bytes](ssh_session session) {
        const ssh_channel live = InProcessCommandRead::liveChannel(channel);
        ssh_channel_poll(live, 0);
        if (InProcessCommandRead::channelEnded(live))
            return false;
        for (qsizetype offset = 0; offset < bytes.size();) {
            const int written = ssh_channel_write(live, bytes.constData() + offset,
                                                  static_cast<uint32_t>(bytes.size() - offset));
            if (written == SSH_ERROR)
                throw std::runtime_error(ssh_get_error(session));
            offset += written;
        }
        return true;
    });
    co_return co_await std::move(writing);
}

QCoro::Task<CommandShellLink::Read> InProcessCommandShellLink::read() {
    if (m_ended)
        co_return Read{{}, true};
    auto reading = m_worker->run(
        [channel = m_channel, owner = m_worker.get()](ssh_session session) {
            InProcessCommandRead step = InProcessCommandRead::step(
                *owner, session, InProcessCommandRead::liveChannel(channel));
            return Read{std::move(step.bytes), step.ended};
        },
        SSHSessionWorker::JobKind::reader);
    Read step = co_await std::move(reading);
    step.ended = step.ended || m_ended;
    co_return step;
}

// The shell ends its process group at the end of its input even where the server ignores the
// signal.
void InProcessCommandShellLink::end() {
    if (m_ended.exchange(true))
        return;
    m_worker->post([channel = m_channel](ssh_session) {
        const ssh_channel live = SSHSessionWorker::live(channel);
        if (!live)
            return;
        if (!InProcessCommandRead::channelEnded(live))
            ssh_channel_request_send_signal(live, "TERM");
        ssh_channel_send_eof(live);
        ssh_channel_close(live);
    });
}

} // namespace pelicarte
