#pragma once

#include "PelicarteCore/persistence/FileSystem.h"
#include "PelicarteCore/process/SystemChildProcess.h"
#include "PelicarteCore/process/SystemCommandProcess.h"

#include <memory>
#include <mutex>
#include <vector>

namespace pelicarte {

// The production child of a system command, over a SystemChildProcess.
class FoundationCommandProcess : public SystemCommandProcess,
                                 public std::enable_shared_from_this<FoundationCommandProcess> {
public:
    // The descriptors are the parent's copies of the child's pipe ends: closed once the child
    // was launched, so the pipes reach end of file when the child exits.
    explicit FoundationCommandProcess(
        std::shared_ptr<SystemChildProcess> process,
        std::vector<std::unique_ptr<filesystem::UniqueFd>> closeAfterLaunch = {});

    void setTerminationHandler(TerminationHandler handler) override;
    void run() override;
    SystemCommandSignalResult send(std::int32_t signal) override;

    const std::shared_ptr<SystemChildProcess>& process() const { return m_process; }

private:
    const std::shared_ptr<SystemChildProcess> m_process;
    std::mutex m_lock;
    TerminationHandler m_terminationHandler;
    std::vector<std::unique_ptr<filesystem::UniqueFd>> m_closeAfterLaunch;
};

} // namespace pelicarte
