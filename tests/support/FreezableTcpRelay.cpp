/*
 * Listens on a loopback port, opens an upstream connection for each client it accepts and copies
 * bytes both ways between the two. The constructor binds the port and then starts one thread,
 * which alone owns the connection pairs; other threads steer it only through two atomic flags and
 * the stop token. The thread reads these at the top of each round, then polls, accepts at most one
 * client and forwards at most one read per direction.
 */
#include "support/FreezableTcpRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace pelicarte::testing {

namespace {

// Owns one descriptor and closes it at the end of its scope; -1 means none. A move leaves -1
// behind, so no descriptor is closed twice.
struct Fd {
    int fd = -1;
    explicit Fd(int descriptor) : fd(descriptor) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

struct Pair {
    Fd client;
    Fd upstream;
};

// Tries the resolved addresses in turn and returns the first socket that connects, or -1; the
// caller then owns it. A failed attempt is closed by its Fd before the next begins.
int connectTo(const QString& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                    &found) != 0)
        return -1;
    int connected = -1;
    for (addrinfo* candidate = found; candidate && connected < 0; candidate = candidate->ai_next) {
        Fd attempt(::socket(candidate->ai_family, candidate->ai_socktype, candidate->ai_protocol));
        if (attempt.fd >= 0 &&
            ::connect(attempt.fd, candidate->ai_addr, candidate->ai_addrlen) == 0)
            connected = std::exchange(attempt.fd, -1);
    }
    freeaddrinfo(found);
    return connected;
}

// Moves what is readable on `from` to `to`; false when `from` ended or either side failed.
bool forward(int from, int to) {
    std::array<char, 65536> buffer{};
    const ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
    if (got <= 0)
        return false;
    // send may take less than it was given: with 1000 bytes read and 600 taken, the next pass
    // sends 400 from offset 600. MSG_NOSIGNAL makes a closed peer an error here instead of a
    // SIGPIPE that would end the process.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = ::send(to, buffer.data() + sent, size_t(got - sent), MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

} // namespace

FreezableTcpRelay::FreezableTcpRelay(const QString& targetHost, int targetPort)
    : m_targetHost(targetHost), m_targetPort(targetPort) {
    Fd listener(::socket(AF_INET, SOCK_STREAM, 0));
    // sin_port stays 0, so the kernel picks a free port and getsockname writes it back into
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (listener.fd < 0 || ::bind(listener.fd, generic, length) != 0 ||
        ::listen(listener.fd, 8) != 0 || ::getsockname(listener.fd, generic, &length) != 0)
        throw std::runtime_error("the relay could not listen");
    m_port = ntohs(address.sin_port);
    m_listener = std::exchange(listener.fd, -1);
    // Started last, because run uses m_listener as soon as it begins.
    m_thread = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

FreezableTcpRelay::~FreezableTcpRelay() {
    // The thread must have ended before the listener closes, since run polls and accepts on it.
    m_thread.request_stop();
    m_thread.join();
    ::close(m_listener);
}

void FreezableTcpRelay::run(std::stop_token stop) {
    std::vector<Pair> pairs;
    while (!stop.stop_requested()) {
        // exchange takes the request and resets it in one step, so a cut drops the pairs once,
        // frozen or not.
        if (m_cutRequested.exchange(false))
            pairs.clear();
        // Frozen pairs are not polled: their bytes stay unread in the kernel, so neither end
        // sees them or an error.
        const bool frozen = m_frozen;
        std::vector<pollfd> watched{{m_listener, POLLIN, 0}};
        if (!frozen) {
            for (const Pair& pair : pairs) {
                watched.push_back({pair.client.fd, POLLIN, 0});
                watched.push_back({pair.upstream.fd, POLLIN, 0});
            }
        }
        if (::poll(watched.data(), watched.size(), 50) <= 0)
            continue;
        // A pair accepted below was not polled this round and has no entry in watched.
        const size_t polled = (watched.size() - 1) / 2;
        if (watched[0].revents & POLLIN) {
            Fd client(::accept(m_listener, nullptr, nullptr));
            Fd upstream(connectTo(m_targetHost, m_targetPort));
            // If the target cannot be reached, client closes at the end of this block and its peer
            // sees the connection end.
            if (client.fd >= 0 && upstream.fd >= 0)
                pairs.push_back({std::move(client), std::move(upstream)});
        }
        if (frozen)
            continue;
        // Survivors move to a new vector because Fd has no move assignment, which erasing from the
        // middle would need. The dead pairs close when pairs is replaced.
        std::vector<Pair> open;
        for (size_t index = 0; index < pairs.size(); ++index) {
            Pair& pair = pairs[index];
            bool alive = true;
            if (index < polled) {
                // Entry 0 is the listener, so pair 0 has entries 1 and 2, pair 1 has 3 and 4. A
                // hangup or error also sets revents, and the recv in forward then ends the pair.
                const pollfd& client = watched[1 + 2 * index];
                const pollfd& upstream = watched[2 + 2 * index];
                alive = (!client.revents || forward(pair.client.fd, pair.upstream.fd)) &&
                        (!upstream.revents || forward(pair.upstream.fd, pair.client.fd));
            }
            if (alive)
                open.push_back(std::move(pair));
        }
        pairs = std::move(open);
    }
}

} // namespace pelicarte::testing
