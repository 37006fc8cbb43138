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

// A pipe whose ends both close on exec.
std::array<int, 2> makeBlockingPipe() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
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
    // The child's ends close once it was launched; the parent keeps the other ends.
    std::vector<std::unique_ptr<filesystem::UniqueFd>> childEnds;
    const auto parentEndOf = [&childEnds](const std::array<int, 2>& ends, int childEnd) {
        auto parentEnd = std::make_unique<filesystem::UniqueFd>(ends[1 - childEnd]);
        childEnds.push_back(std::make_unique<filesystem::UniqueFd>(ends[childEnd]));
        return parentEnd;
    };
    auto input = parentEndOf(makeBlockingPipe(), 0);
    const auto output = parentEndOf(makePipe(), 1);
    const auto error = parentEndOf(makePipe(), 1);
    auto child = std::make_shared<SystemChildProcess>(executable, arguments);
    child->setStandardStreams(
        {childEnds[0]->get(), childEnds[1]->get(), childEnds[2]->get(), std::nullopt});
    auto drain = std::make_shared<CommandPipeDrain>(output->release(), error->release());
    drain->installReadabilityHandlers();
    auto process = std::make_shared<FoundationCommandProcess>(child, std::move(childEnds));
    // The child's standard input stays open, and empty, until its run ends: the remote side of an
    // ssh child takes its closing as the command's end.
    auto heldInput = std::make_shared<std::unique_ptr<filesystem::UniqueFd>>(std::move(input));

    SystemCommandExecution execution;
    execution.process = process;
    execution.reapOutput = [drain, process, child, heldInput] {
        const CommandPipeDrain::Output collected = drain->reap(reapPatience);
        heldInput->reset();
        process->setTerminationHandler(nullptr);
        return SystemCommandReapedOutput{child->terminationStatus().value_or(0),
                                         decodeCommandOutput(collected.standardOutput),
                                         decodeCommandOutput(collected.standardError)};
    };
    execution.detachPipes = [drain, process, heldInput] {
        drain->detachHandlers();
        heldInput->reset();
        process->setTerminationHandler(nullptr);
    };
    execution.limitStandardOutput = [drain](qsizetype limit, std::function<void()> onExceeded) {
        drain->limitStandardOutput(limit, std::move(onExceeded));
    };
    return execution;
}

} // namespace pelicarte
