#include "PelicarteCore/process/SystemCommandExecution.h"

#include "PelicarteCore/process/CommandPipeDrain.h"
#include "PelicarteCore/process/FoundationCommandProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace pelicarte {

namespace {

// A pipe whose read end does not block; both ends close on exec.
std::array<int, 2> makePipe() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return ends;
}

// How long a reap waits for the rest of the output once the child has exited.
constexpr std::chrono::seconds reapPatience{2};

} // namespace

QString decodeCommandOutput(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

SystemCommandExecution SystemCommandExecution::foundation(const QString& executable,
                                                          const QStringList& arguments) {
    const std::array<int, 2> output = makePipe();
    std::array<int, 2> error{};
    try {
        error = makePipe();
    } catch (...) {
        close(output[0]);
        close(output[1]);
        throw;
    }
    auto child = std::make_shared<SystemChildProcess>(executable, arguments);
    child->setStandardStreams({-1, output[1], error[1], std::nullopt});
    std::vector<std::unique_ptr<filesystem::UniqueFd>> writeEnds;
    writeEnds.push_back(std::make_unique<filesystem::UniqueFd>(output[1]));
    writeEnds.push_back(std::make_unique<filesystem::UniqueFd>(error[1]));
    auto drain = std::make_shared<CommandPipeDrain>(output[0], error[0]);
    drain->installReadabilityHandlers();
    auto process = std::make_shared<FoundationCommandProcess>(child, std::move(writeEnds));

    SystemCommandExecution execution;
    execution.process = process;
    execution.reapOutput = [drain, process, child] {
        const CommandPipeDrain::Output collected = drain->reap(reapPatience);
        process->setTerminationHandler(nullptr);
        return SystemCommandReapedOutput{child->terminationStatus().value_or(0),
                                         decodeCommandOutput(collected.standardOutput),
                                         decodeCommandOutput(collected.standardError)};
    };
    execution.detachPipes = [drain, process] {
        drain->detachHandlers();
        process->setTerminationHandler(nullptr);
    };
    execution.limitStandardOutput = [drain](qsizetype limit, std::function<void()> onExceeded) {
        drain->limitStandardOutput(limit, std::move(onExceeded));
    };
    return execution;
}

} // namespace pelicarte
