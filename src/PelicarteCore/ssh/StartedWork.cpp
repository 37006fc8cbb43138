/*
 * Keeps tokens under increasing ids and terminals as weak pointers, both behind one mutex. The
 * handle returned for a token erases it by id, while end empties both collections at once, so a
 * handle released after that finds nothing to erase.
 */
#include "PelicarteCore/ssh/StartedWork.h"

#include <algorithm>

namespace pelicarte {

std::shared_ptr<void> StartedWork::hold(CancellationToken token) {
    std::uint64_t id = 0;
    {
        const std::lock_guard guard(m_lock);
        id = m_nextId++;
        m_tokens.emplace(id, std::move(token));
    }
    // The pointer is null, yet its deleter still runs when the last copy goes; a hold that
    // outlives this object does nothing.
    return std::shared_ptr<void>(nullptr, [weak = weak_from_this(), id](void*) {
        if (const auto work = weak.lock())
            work->release(id);
    });
}

void StartedWork::hold(const std::shared_ptr<SSHTerminalChannel>& terminal) {
    const std::lock_guard guard(m_lock);
    // Terminals have no release of their own, so expired ones are dropped at each addition.
    std::erase_if(m_terminals, [](const auto& held) { return held.expired(); });
    m_terminals.push_back(terminal);
}

std::vector<std::shared_ptr<SSHTerminalChannel>> StartedWork::end() {
    std::map<std::uint64_t, CancellationToken> tokens;
    std::vector<std::weak_ptr<SSHTerminalChannel>> terminals;
    {
        const std::lock_guard guard(m_lock);
        tokens.swap(m_tokens);
        terminals.swap(m_terminals);
    }
    // Outside the lock: a cancellation runs its callbacks, which may release holds.
    for (const auto& [id, token] : tokens)
        token.cancel();
    std::vector<std::shared_ptr<SSHTerminalChannel>> open;
    for (const auto& held : terminals)
        if (auto terminal = held.lock())
            open.push_back(std::move(terminal));
    return open;
}

void StartedWork::release(std::uint64_t id) {
    const std::lock_guard guard(m_lock);
    m_tokens.erase(id);
}

} // namespace pelicarte
