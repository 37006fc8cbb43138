#include "PelicarteCore/services/RemoteControlHeartbeat.h"

#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"

namespace pelicarte {

RemoteControlHeartbeat::RemoteControlHeartbeat(FileExchangeFolder folder)
    : m_folder(std::move(folder)) {}

RemoteControlHeartbeat::~RemoteControlHeartbeat() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void RemoteControlHeartbeat::start() {
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void RemoteControlHeartbeat::tick() const {
    try {
        m_folder.touch(QString::fromLatin1(RemoteControlProtocol::heartbeatFileName));
    } catch (const FileError&) {
        // A missing or unwritable folder: the next tick tries again.
    }
}

// Deadlines follow one another by the interval, so a late tick does not push back the next.
void RemoteControlHeartbeat::run() {
    auto deadline = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        tick();
        lock.lock();
        deadline += interval;
        const auto now = std::chrono::steady_clock::now();
        if (deadline < now)
            deadline = now;
        m_wake.wait_until(lock, deadline, [this] { return m_stopping; });
    }
}

} // namespace pelicarte
