#include "PelicarteApp/QuitSignalPipe.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pelicarte {

namespace {

// Written by the handler, which may run at any moment: a plain int.
volatile int signalWriteFd = -1;

extern "C" void requestQuit(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
    errno = savedErrno;
}

void setSignalAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

QuitSignalPipe::QuitSignalPipe(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default action: the process ends without saving
    m_readFd = fds[0];
    signalWriteFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignalPipe::drain);
    setSignalAction(&requestQuit);
}

QuitSignalPipe::~QuitSignalPipe() {
    if (m_readFd < 0)
        return;
    setSignalAction(SIG_DFL);
    m_notifier.reset();
    ::close(signalWriteFd);
    signalWriteFd = -1;
    ::close(m_readFd);
}

void QuitSignalPipe::drain() {
    char bytes[16];
    bool received = false;
    while (::read(m_readFd, bytes, sizeof bytes) > 0)
        received = true;
    if (received)
        Q_EMIT quitRequested();
}

} // namespace pelicarte
