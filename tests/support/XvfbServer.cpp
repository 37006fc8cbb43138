#include "support/XvfbServer.h"

#include <stdexcept>

namespace pelicarte::testing {

namespace {

void stop(QProcess* process) {
    if (process == nullptr || process->state() == QProcess::NotRunning) {
        return;
    }
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace

XvfbServer::XvfbServer() : m_server(std::make_unique<QProcess>()) {
    // Xvfb picks a free display and writes its number to the descriptor named (standard output).
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x800x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    while (!number.contains('\n') && m_server->waitForReadyRead(10000)) {
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        stop(m_server.get());
        throw std::runtime_error("Xvfb did not start: " +
                                 m_server->readAllStandardError().toStdString());
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->start(QStringLiteral("openbox"), {});
    if (!m_windowManager->waitForStarted(10000)) {
        throw std::runtime_error("openbox did not start");
    }
}

XvfbServer::~XvfbServer() {
    stop(m_windowManager.get());
    stop(m_server.get());
}

QProcessEnvironment XvfbServer::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

bool XvfbServer::xdotool(const QStringList& arguments, int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace pelicarte::testing
