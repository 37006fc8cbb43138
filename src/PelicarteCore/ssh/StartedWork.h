#pragma once

#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/concurrency/CancellationToken.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pelicarte {

// What a connection started and has not seen end, so that closing the connection ends all of it:
// commands and uploads by their tokens, terminals held weakly (their owners keep them).
class StartedWork : public std::enable_shared_from_this<StartedWork> {
public:
    // Keeps the token until the returned hold is released.
    [[nodiscard]] std::shared_ptr<void> hold(CancellationToken token);
    void hold(const std::shared_ptr<SSHTerminalChannel>& terminal);
    // Cancels every token held and hands over the terminals still open, for the caller to close.
    std::vector<std::shared_ptr<SSHTerminalChannel>> end();

private:
    void release(std::uint64_t id);

    std::mutex m_lock;
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, CancellationToken> m_tokens;
    std::vector<std::weak_ptr<SSHTerminalChannel>> m_terminals;
};

} // namespace pelicarte
