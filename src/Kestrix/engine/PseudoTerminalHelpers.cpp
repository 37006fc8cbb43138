/*
 * Starts a program on a new pseudo-terminal and wraps the ioctl calls for its window size and
 * pending input. The work is split around the fork: the parent first copies the path, arguments,
 * environment and directory into an ExecImage, and the child then only makes system calls on that
 * memory. The child must not allocate, because another thread may have held the allocator's lock
 * at the moment of the fork. On success the caller receives the child's pid and the open master
 * descriptor.
 */
#include "Kestrix/engine/PseudoTerminalHelpers.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace kestrix {

namespace {

// A child starts with every signal at its default and none blocked, whatever this process ignores
// or blocks: a shell started from a program that ignores SIGINT must still stop on Ctrl+C. Only
// calls that are safe between fork and exec.
void resetSignals() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    // Signal numbers start at 1, and NSIG is one past the highest.
    for (int number = 1; number < NSIG; ++number) {
        // SIGKILL, SIGSTOP and the signals the thread library keeps refuse: nothing to undo there.
        ::sigaction(number, &standard, nullptr);
    }
    // The blocked mask survives execve just as ignored signals do, so it has to be emptied
    // separately.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace

std::optional<PseudoTerminalHelpers::CStringArray>
PseudoTerminalHelpers::allocateCStringArray(const std::vector<std::string>& strings) {
    try {
        CStringArray array;
        // The strings must be complete before any pointer is taken: growing the vector later would
        // move them and leave the pointers dangling.
        array.strings_ = strings;
        array.pointers_.reserve(strings.size() + 1);
        for (std::string& text : array.strings_) {
            array.pointers_.push_back(text.data());
        }
        array.pointers_.push_back(nullptr);
        // Moving a vector hands over its heap block without moving the elements, so the pointers
        // stay valid even for short texts stored inside the string objects.
        return array;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<PseudoTerminalHelpers::ExecImage>
PseudoTerminalHelpers::makeExecImage(const std::string& path, const std::vector<std::string>& args,
                                     const std::vector<std::string>& env,
                                     const std::optional<std::string>& currentDirectory) {
    std::optional<CStringArray> argv = allocateCStringArray(args);
    std::optional<CStringArray> envp = allocateCStringArray(env);
    if (!argv || !envp) {
        return std::nullopt;
    }
    try {
        // Copying the path and the directory can also run out of memory, hence a second handler
        // beside the one in allocateCStringArray.
        return ExecImage{path, std::move(*argv), std::move(*envp), currentDirectory};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<PseudoTerminalHelpers::Started>
PseudoTerminalHelpers::fork(const std::string& andExec, const std::vector<std::string>& args,
                            const std::vector<std::string>& env,
                            const std::optional<std::string>& currentDirectory,
                            winsize& desiredWindowSize) {
    const std::optional<ExecImage> image = makeExecImage(andExec, args, env, currentDirectory);
    if (!image) {
        return std::nullopt;
    }
    return fork(*image, desiredWindowSize);
}

std::optional<PseudoTerminalHelpers::Started>
PseudoTerminalHelpers::fork(const ExecImage& image, winsize& desiredWindowSize) {
    int master = -1;
    // forkpty returns twice: 0 in the child, whose standard streams are already the new terminal,
    // and the child's pid in the parent. The window size is set before the program runs, so its
    // first query sees it.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &desiredWindowSize);
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        resetSignals();
        if (image.currentDirectory) {
            // A directory that cannot be entered is not fatal; the program then starts in the one
            // inherited from this process.
            [[maybe_unused]] const int ignored = ::chdir(image.currentDirectory->c_str());
        }
        ::execve(image.path.c_str(), image.argv.data(), image.envp.data());
        ::_exit(127);
    }
    // Later children must not inherit this master: they would hold the terminal open.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    return Started{pid, master};
}

int PseudoTerminalHelpers::setWinSize(int masterPtyDescriptor, const winsize& windowSize) {
    return ::ioctl(masterPtyDescriptor, TIOCSWINSZ, &windowSize);
}

std::pair<int, int> PseudoTerminalHelpers::availableBytes(int fd) {
    int size = 0;
    const int status = ::ioctl(fd, FIONREAD, &size);
    return {status, status < 0 ? 0 : size};
}

winsize PseudoTerminalHelpers::makeWindowSize(long long rows, long long cols, long long pixelWidth,
                                              long long pixelHeight) {
    const auto field = [](long long value) {
        // A plain cast would wrap 70,000 to 4,464; the clamp gives 65,535, and -5 becomes 0.
        return static_cast<unsigned short>(std::clamp(value, 0LL, 65535LL));
    };
    return winsize{field(rows), field(cols), field(pixelWidth), field(pixelHeight)};
}

} // namespace kestrix
