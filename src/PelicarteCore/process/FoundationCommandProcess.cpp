/*
 * Passes commands on to a SystemChildProcess and drops the parent's pipe ends once the launch has
 * been tried. The exit notice takes a detour through this object, so that it finds the handler in
 * force at that moment.
 */
#include "PelicarteCore/process/FoundationCommandProcess.h"

namespace pelicarte {

FoundationCommandProcess::FoundationCommandProcess(
    std::shared_ptr<SystemChildProcess> process,
    std::vector<std::unique_ptr<filesystem::UniqueFd>> closeAfterLaunch)
    : m_process(std::move(process)), m_closeAfterLaunch(std::move(closeAfterLaunch)) {}

void FoundationCommandProcess::setTerminationHandler(TerminationHandler handler) {
    const bool installing = static_cast<bool>(handler);
    {
        const std::lock_guard guard(m_lock);
        m_terminationHandler = std::move(handler);
    }
    if (!installing) {
        m_process->setTerminationCallback(nullptr);
        return;
    }
    // The process is held by this object and keeps the callback, so capturing a strong reference
    // would make a cycle.
    m_process->setTerminationCallback([weakSelf = weak_from_this()](std::int32_t) {
        const std::shared_ptr<FoundationCommandProcess> self = weakSelf.lock();
        if (!self)
            return;
        TerminationHandler current;
        {
            const std::lock_guard guard(self->m_lock);
            // Copied under the lock and called without it, so the handler may install or clear a
            // handler itself.
            current = self->m_terminationHandler;
        }
        if (current)
            current();
    });
}

void FoundationCommandProcess::run() {
    const auto closeParentEnds = [this] { m_closeAfterLaunch.clear(); };
    try {
        m_process->launch();
    } catch (...) {
        // A failed launch closes them too; a write end left open here would keep a reader from
        // seeing end of file.
        closeParentEnds();
        throw;
    }
    closeParentEnds();
}

SystemCommandSignalResult FoundationCommandProcess::send(std::int32_t signal) {
    return m_process->signal(signal);
}

} // namespace pelicarte
