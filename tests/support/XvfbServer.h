#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace pelicarte::testing {

// A private X server (Xvfb on a display it picks itself) with openbox on it, so windows get
// focus as on a desktop. Programs a test starts reach it through environment().
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // For example ":93".
    QString display() const { return m_display; }
    // The system environment with DISPLAY set to this server and Qt on its X11 platform.
    QProcessEnvironment environment() const;
    // Runs xdotool with the arguments on this display; true when it exits with 0.
    bool xdotool(const QStringList& arguments, int timeoutMs = 10000) const;

private:
    QString m_display;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
};

} // namespace pelicarte::testing
