#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/CommandShell.h"
#include "PelicarteCore/ssh/CommandShellLink.h"
#include "PelicarteCore/ssh/SSHConnection.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pelicarte {

// The commands' shells of one connection: a command runs on the idle one, or on a shell started
// for it while the others are busy, so commands still run side by side. One idle shell is kept
// for the next command; the others end as their commands do.
class CommandShells {
public:
    // Opens a link to a fresh "exec sh" on the server.
    using Opening =
        std::function<QCoro::Task<std::shared_ptr<CommandShellLink>>(CancellationToken)>;

    static constexpr std::size_t keptIdle = 1;

    explicit CommandShells(Opening opening);
    ~CommandShells();
    CommandShells(const CommandShells&) = delete;
    CommandShells& operator=(const CommandShells&) = delete;

    // CommandShell::run on one of the shells; a command whose idle shell turned out to have
    // ended is run on a fresh one. Opening's failures pass through.
    QCoro::Task<int> run(QString command, std::optional<qint64> maxOutputBytes,
                         SSHConnection::OutputPieces take, CancellationToken cancellation);
    // Ends the idle shells, which gives their sessions back to the server; the next command
    // starts a fresh one. True when there was one.
    bool endIdle();

private:
    std::shared_ptr<CommandShell> takeIdle();
    void giveBack(std::shared_ptr<CommandShell> shell);

    const Opening m_opening;
    std::mutex m_lock;
    std::vector<std::shared_ptr<CommandShell>> m_idle;
};

} // namespace pelicarte
