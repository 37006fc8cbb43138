#include "support/PrivateDisplay.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pelicarte::testing {

namespace {

// In a forked child: ends with the test process, even one that crashed, and keeps none of its
// output pipes open, so a test runner never waits on a server the test left behind.
void detachFromTestOutput() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
}

// Xvfb now and then loses a SIGTERM and sleeps on: after five seconds it is killed.
void stop(pid_t pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int tries = 0; tries < 100; ++tries) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The display number comes back through a pipe (-displayfd), which also waits until it is ready.
pid_t startServer() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        detachFromTestOutput();
        const std::string fd = std::to_string(pipeFds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string display;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(pipeFds[0]);
    if (pid < 0 || display.empty()) {
        stop(pid);
        return -1;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // OpenGL in software (Mesa llvmpipe), the same on every machine.
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return pid;
}

} // namespace

PrivateDisplay::PrivateDisplay(WindowManager windowManager) : m_server(startServer()) {
    if (windowManager == WindowManager::openbox)
        startWindowManager();
}

PrivateDisplay::~PrivateDisplay() {
    stop(m_windowManager);
    stop(m_server);
    if (!m_windowManagerHome.empty())
        std::filesystem::remove_all(m_windowManagerHome);
}

void PrivateDisplay::startWindowManager() {
    if (m_windowManager > 0 || !isRunning())
        return;
    // Its own home: openbox keeps its caches there, never in the user's.
    std::string home = (std::filesystem::temp_directory_path() / "pelicarte-wm-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return;
    m_windowManagerHome = home;
    clearWindowManagerMark();
    m_windowManager = ::fork();
    if (m_windowManager == 0) {
        detachFromTestOutput();
        ::setenv("HOME", home.c_str(), 1);
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    waitForWindowManager();
}

void PrivateDisplay::clearWindowManagerMark() {
    std::system("xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null");
}

bool PrivateDisplay::waitForWindowManager() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (FILE* const out = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r")) {
            char line[256] = {};
            const bool marked =
                std::fgets(line, sizeof line, out) && std::strstr(line, "window id");
            ::pclose(out);
            if (marked)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace pelicarte::testing
