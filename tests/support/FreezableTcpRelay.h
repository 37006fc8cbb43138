#pragma once

#include <QString>

#include <atomic>
#include <thread>

namespace pelicarte::testing {

// A TCP relay on 127.0.0.1 in front of a server. Freezing it stops forwarding in both
// directions (new connections are taken and wait too) while every connection stays open: to both
// ends the link goes silent, as a dropped network path does. Cutting it closes every live
// connection at once, as a server or router that resets its links does, and keeps accepting new
// ones. It forwards on its own thread with plain sockets, so it needs no event loop and keeps
// working while the test thread blocks.
class FreezableTcpRelay {
public:
    FreezableTcpRelay(const QString& targetHost, int targetPort);
    ~FreezableTcpRelay();
    FreezableTcpRelay(const FreezableTcpRelay&) = delete;
    FreezableTcpRelay& operator=(const FreezableTcpRelay&) = delete;

    int port() const { return m_port; }
    void freeze() { m_frozen = true; }
    // Forwards again what waited meanwhile, as a path that comes back does.
    void thaw() { m_frozen = false; }
    // Takes effect within one polling round (50 ms).
    void cut() { m_cutRequested = true; }

private:
    void run(std::stop_token stop);

    const QString m_targetHost;
    const int m_targetPort;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_frozen = false;
    std::atomic<bool> m_cutRequested = false;
    std::jthread m_thread;
};

} // namespace pelicarte::testing
