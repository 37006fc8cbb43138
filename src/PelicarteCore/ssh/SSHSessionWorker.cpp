#include "PelicarteCore/ssh/SSHSessionWorker.h"

namespace pelicarte {

SSHSessionWorker::SSHSessionWorker(SshSessionHandle session) : m_queue(std::make_shared<Queue>()) {
    m_queue->session = std::move(session);
    m_thread = std::thread([queue = m_queue] { loop(queue); });
}

SSHSessionWorker::~SSHSessionWorker() {
    {
        const std::lock_guard guard(m_queue->lock);
        m_queue->stopping = true;
    }
    m_queue->wake.notify_one();
    if (std::this_thread::get_id() == m_thread.get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void SSHSessionWorker::post(Job job) {
    {
        const std::lock_guard guard(m_queue->lock);
        if (m_queue->stopping)
            return;
        m_queue->jobs.push_back(std::move(job));
    }
    m_queue->wake.notify_one();
}

QCoro::Task<void> SSHSessionWorker::disconnect() {
    auto disconnecting = run([queue = m_queue](ssh_session session) {
        ssh_disconnect(session);
        queue->disconnected = true;
    });
    co_await std::move(disconnecting);
}

std::shared_ptr<ssh_channel_struct> SSHSessionWorker::adoptChannel(ssh_channel channel) {
    return {channel, [worker = weak_from_this()](ssh_channel owned) {
                if (const auto alive = worker.lock())
                    alive->post([owned, queue = alive->m_queue](ssh_session) {
                        if (!queue->disconnected)
                            ssh_channel_free(owned);
                    });
            }};
}

// Runs the jobs in order; once stopping, finishes the queued ones, then frees the session.
void SSHSessionWorker::loop(const std::shared_ptr<Queue>& queue) {
    for (;;) {
        Job job;
        {
            std::unique_lock guard(queue->lock);
            queue->wake.wait(guard, [&] { return queue->stopping || !queue->jobs.empty(); });
            if (queue->jobs.empty())
                break;
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        job(queue->session.get());
    }
    queue->session.reset();
}

} // namespace pelicarte
