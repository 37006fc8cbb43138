#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace pelicarte::testing {

// A private Xvfb on a display number the server picks itself (-displayfd), 24-bit colour. DISPLAY
// points at it for the fixture's life. Works before any Qt application object exists, so a GUI
// test binary can start it ahead of its QApplication.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
    QByteArray m_previousDisplay;
    bool m_hadDisplay = false;
};

} // namespace pelicarte::testing
