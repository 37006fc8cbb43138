#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrix {

// Starting a program on a new pseudo-terminal and querying or changing a pseudo-terminal.
// Static operations only.
class PseudoTerminalHelpers {
public:
    PseudoTerminalHelpers() = delete;

    // A null-terminated array of C strings owning its copies, for execve.
    class CStringArray {
    public:
        CStringArray() = default;
        CStringArray(CStringArray&&) = default;
        CStringArray& operator=(CStringArray&&) = default;
        // The pointers point into the strings' own storage, which a copy would not share.
        CStringArray(const CStringArray&) = delete;
        CStringArray& operator=(const CStringArray&) = delete;

        char* const* data() const { return pointers_.data(); }
        // Entries before the null terminator.
        size_t size() const { return strings_.size(); }

    private:
        friend class PseudoTerminalHelpers;
        std::vector<std::string> strings_;
        std::vector<char*> pointers_;
    };

    struct Started {
        pid_t pid = 0;
        int masterFd = -1;
    };

    // Everything execve needs, copied before the fork: the child only calls chdir, execve and
    // _exit.
    struct ExecImage {
        std::string path;
        CStringArray argv;
        CStringArray envp;
        std::optional<std::string> currentDirectory;
    };

    // Runs the program at `andExec` (no PATH search) with the complete argument vector `args`
    // and the environment `env` on a new pseudo-terminal; nothing when the copies or forkpty
    // fail. An executable that cannot run ends the child with exit code 127.
    static std::optional<Started> fork(const std::string& andExec,
                                       const std::vector<std::string>& args,
                                       const std::vector<std::string>& env,
                                       const std::optional<std::string>& currentDirectory,
                                       winsize& desiredWindowSize);
    // The same from copies already made; the master descriptor is closed on exec.
    static std::optional<Started> fork(const ExecImage& image, winsize& desiredWindowSize);
    static std::optional<ExecImage>
    makeExecImage(const std::string& path, const std::vector<std::string>& args,
                  const std::vector<std::string>& env,
                  const std::optional<std::string>& currentDirectory);

    // TIOCSWINSZ; the request's result (0, or -1 on failure).
    static int setWinSize(int masterPtyDescriptor, const winsize& windowSize);
    // FIONREAD: the request's result and the byte count (0 when the request failed).
    static std::pair<int, int> availableBytes(int fd);
    // Nothing when an allocation fails.
    static std::optional<CStringArray>
    allocateCStringArray(const std::vector<std::string>& strings);
    // A window size record with every count clamped to 0...65,535 instead of truncated.
    static winsize makeWindowSize(long long rows, long long cols, long long pixelWidth,
                                  long long pixelHeight);
};

} // namespace kestrix
