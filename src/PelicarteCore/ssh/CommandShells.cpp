#include "PelicarteCore/ssh/CommandShells.h"

namespace pelicarte {

CommandShells::CommandShells(Opening opening) : m_opening(std::move(opening)) {}

CommandShells::~CommandShells() {
    endIdle();
}

QCoro::Task<int> CommandShells::run(QString command, std::optional<qint64> maxOutputBytes,
                                    SSHConnection::OutputPieces take,
                                    CancellationToken cancellation) {
    for (;;) {
        std::shared_ptr<CommandShell> shell = takeIdle();
        const bool kept = shell != nullptr;
        if (!kept) {
            auto opening = m_opening(cancellation);
            std::shared_ptr<CommandShellLink> link = co_await std::move(opening);
            auto starting = CommandShell::start(std::move(link), cancellation);
            shell = co_await std::move(starting);
        }
        try {
            auto running = shell->run(command, maxOutputBytes, take, cancellation);
            const int status = co_await std::move(running);
            giveBack(std::move(shell));
            co_return status;
        } catch (const CommandShell::Gone&) {
            // A fresh shell that has ended already closed under the command.
            if (!kept)
                throw SSHConnection::closedUnderTheCommand();
        }
    }
}

bool CommandShells::endIdle() {
    std::vector<std::shared_ptr<CommandShell>> idle;
    {
        const std::lock_guard guard(m_lock);
        idle.swap(m_idle);
    }
    bool ended = false;
    for (const auto& shell : idle) {
        ended = ended || shell->usable();
        shell->end();
    }
    return ended;
}

std::shared_ptr<CommandShell> CommandShells::takeIdle() {
    const std::lock_guard guard(m_lock);
    while (!m_idle.empty()) {
        std::shared_ptr<CommandShell> shell = std::move(m_idle.back());
        m_idle.pop_back();
        if (shell->usable())
            return shell;
    }
    return nullptr;
}

void CommandShells::giveBack(std::shared_ptr<CommandShell> shell) {
    {
        const std::lock_guard guard(m_lock);
        if (shell->usable() && m_idle.size() < keptIdle) {
            m_idle.push_back(std::move(shell));
            return;
        }
    }
    shell->end();
}

} // namespace pelicarte
