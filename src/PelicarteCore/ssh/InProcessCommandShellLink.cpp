#include "PelicarteCore/ssh/InProcessCommandShellLink.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/concurrency/OutsideWaits.h"
#include "PelicarteCore/ssh/InProcessCommandRead.h"
#include "PelicarteCore/ssh/SessionChannelStart.h"

#include <algorithm>
#include <stdexcept>

namespace pelicarte {

// One read, gathered on the worker until it crosses to its caller.
struct InProcessCommandShellLink::Gathering {
    Gathering(std::weak_ptr<SSHSessionWorker> owner, std::shared_ptr<ssh_channel_struct> shell,
              std::shared_ptr<ReplyEnd> end, std::chrono::steady_clock::time_point by)
        : worker(std::move(owner)), channel(std::move(shell)), replyEnd(std::move(end)), until(by) {
    }
    Gathering(const Gathering&) = delete;
    Gathering& operator=(const Gathering&) = delete;
    // A step the stopping worker dropped ends the read with what it has.
    ~Gathering() { result->deliverValue(Read{std::move(read.bytes), true}); }

    void deliver() { result->deliverValue(Read{std::move(read.bytes), read.ended}); }

    const std::weak_ptr<SSHSessionWorker> worker;
    const std::shared_ptr<ssh_channel_struct> channel;
    const std::shared_ptr<ReplyEnd> replyEnd;
    const std::chrono::steady_clock::time_point until;
    const std::shared_ptr<CrossThreadResult<Read>> result =
        std::make_shared<CrossThreadResult<Read>>();
    InProcessCommandRead read;
};

QCoro::Task<std::shared_ptr<CommandShellLink>> InProcessCommandShellLink::open(
    std::shared_ptr<SSHSessionWorker> worker, std::chrono::steady_clock::time_point by,
    std::chrono::milliseconds gatherFor, CancellationToken cancellation) {
    auto starting = startSessionChannel(
        worker, {[](ssh_channel channel) { return ssh_channel_request_exec(channel, "exec sh"); }},
        by, std::move(cancellation));
    std::shared_ptr<ssh_channel_struct> channel = co_await std::move(starting);
    co_return std::make_shared<InProcessCommandShellLink>(Passkey(), std::move(worker),
                                                          std::move(channel), gatherFor);
}

InProcessCommandShellLink::InProcessCommandShellLink(Passkey,
                                                     std::shared_ptr<SSHSessionWorker> worker,
                                                     std::shared_ptr<ssh_channel_struct> channel,
                                                     std::chrono::milliseconds gatherFor)
    : m_worker(std::move(worker)), m_channel(std::move(channel)), m_gatherFor(gatherFor) {}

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

// Each step is a reader job of its own, so that the session's other jobs (a key typed into a
// terminal) run between them; the caller's thread wakes once for the whole read rather than once
// for each packet of the reply.
QCoro::Task<CommandShellLink::Read> InProcessCommandShellLink::read(QByteArray replyEnd) {
    if (m_ended)
        co_return Read{{}, true};
    if (!m_replyEnd || m_replyEnd->text() != replyEnd)
        m_replyEnd = std::make_shared<ReplyEnd>(std::move(replyEnd));
    auto gathering = std::make_shared<Gathering>(m_worker, m_channel, m_replyEnd,
                                                 std::chrono::steady_clock::now() + m_gatherFor);
    const auto result = gathering->result;
    m_worker->post([gathering](ssh_session session) { gatherStep(gathering, session); },
                   SSHSessionWorker::JobKind::reader);
    gathering.reset();
    const OutsideWaits::Scope waiting;
    Read read = co_await result->value();
    read.ended = read.ended || m_ended;
    co_return read;
}

// Runs on the worker: one step, then the next queued, until the read is complete.
void InProcessCommandShellLink::gatherStep(const std::shared_ptr<Gathering>& gathering,
                                           ssh_session session) {
    using namespace std::chrono;
    const auto worker = gathering->worker.lock();
    if (!worker)
        return;
    InProcessCommandRead& read = gathering->read;
    try {
        const auto left = ceil<milliseconds>(gathering->until - steady_clock::now());
        const qsizetype before = read.bytes.size();
        read.step(*worker, session, InProcessCommandRead::liveChannel(gathering->channel),
                  std::clamp(left, milliseconds(0), InProcessCommandRead::stepWait));
        const bool replyEnded =
            gathering->replyEnd->take(QByteArrayView(read.bytes).sliced(before));
        if (replyEnded || read.ended || read.bytes.size() >= InProcessCommandRead::maxStepBytes ||
            steady_clock::now() >= gathering->until) {
            gathering->deliver();
            return;
        }
    } catch (...) {
        gathering->result->deliverError(std::current_exception());
        return;
    }
    worker->post([gathering](ssh_session next) { gatherStep(gathering, next); },
                 SSHSessionWorker::JobKind::reader);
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
