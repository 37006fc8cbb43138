/*
 * Starts an Xvfb child process, learns its display through a pipe and points DISPLAY at it, then
 * undoes both on destruction.
 */
#include "support/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelicarte::testing {

XvfbServer::XvfbServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string writeFd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", writeFd.c_str(), "-screen",  "0",
                          "1600x1000x24", "-nolisten",  "tcp",           "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes only, so it does not keep the pipe's read end.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int rc =
        posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a server that exits without reporting ends
    // the read loop below instead of leaving it blocked.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start Xvfb (install the xvfb package)");
    }
    // The server writes its display number and a newline once it accepts connections.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not report a display");
    }
    // A report of "97" and a newline becomes ":97".
    m_display = QByteArray(":") + QByteArray::fromStdString(number);
    const char* previous = std::getenv("DISPLAY");
    m_hadDisplay = previous != nullptr;
    // Copied before setenv(), which may invalidate the pointer getenv() returned.
    m_previousDisplay = previous ? QByteArray(previous) : QByteArray();
    setenv("DISPLAY", m_display.constData(), 1);
}

XvfbServer::~XvfbServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        // Waits until the child is reaped, so no zombie stays; a signal that interrupts the wait
        // only repeats it.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A DISPLAY that was unset is removed again, not left as an empty string.
    if (m_hadDisplay) {
        setenv("DISPLAY", m_previousDisplay.constData(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

} // namespace pelicarte::testing
