#pragma once

#include "PelicarteCore/services/FileExchangeFolder.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pelicarte {

// The running application's sign of life in the remote-control folder: once started, a worker
// thread touches "app-heartbeat" there at once and then every 2 s, so a busy GUI thread does not
// stop it. The file is never deleted and never created folders for; a failed touch waits for
// the next tick. Destroying the heartbeat ends the ticks.
class RemoteControlHeartbeat {
public:
    static constexpr std::chrono::milliseconds interval{
        static_cast<int>(RemoteControlProtocol::heartbeatIntervalSeconds * 1000)};

    explicit RemoteControlHeartbeat(FileExchangeFolder folder);
    ~RemoteControlHeartbeat();
    RemoteControlHeartbeat(const RemoteControlHeartbeat&) = delete;
    RemoteControlHeartbeat& operator=(const RemoteControlHeartbeat&) = delete;

    // The first call starts the ticks; later calls do nothing.
    void start();
    bool isStarted() const { return m_thread.joinable(); }

private:
    void tick() const;
    void run();

    const FileExchangeFolder m_folder;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pelicarte
