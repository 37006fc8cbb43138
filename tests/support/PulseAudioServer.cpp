/*
 * Runs a PulseAudio daemon of its own for tests, with a null sink as the speaker and that sink's
 * monitor as the microphone, so what is played can be recorded without sound hardware. The
 * constructor starts the daemon, polls it with pactl until it answers and then sets the default
 * devices. Clients find it through PULSE_SERVER, which names a socket in the runtime folder.
 */
#include "support/PulseAudioServer.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>

namespace pelicarte::testing {

PulseAudioServer::PulseAudioServer() : daemon_(std::make_unique<QProcess>()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    daemon_->setProcessEnvironment(environment);
    daemon_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_->setStandardOutputFile(QProcess::nullDevice());
    // -n skips the default startup script, so only the modules loaded here exist. The null sink
    // comes before the remapped source, whose master is the monitor of that sink.
    daemon_->start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
         QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--log-level=error"),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
             runtime_.filePath(QStringLiteral("native")),
         QStringLiteral("--load=module-null-sink sink_name=cap rate=48000 channels=2"),
         QStringLiteral("--load=module-remap-source source_name=mic master=cap.monitor")});
    if (!daemon_->waitForStarted())
        return;
    QElapsedTimer waited;
    waited.start();
    // A started process may not have its socket open yet, so pactl is retried every 50 ms. The ten
    // seconds are checked between tries, and a last try may add its own two.
    while (waited.elapsed() < 10'000 && !ready_) {
        ready_ = run(QStringLiteral("pactl"), {QStringLiteral("info")}, 2'000);
        if (!ready_)
            QThread::msleep(50);
    }
    // Ready only if the daemon answered and both defaults were set; after a failure the remaining
    // pactl calls are skipped.
    ready_ =
        ready_ &&
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("cap")}) &&
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic")});
}

PulseAudioServer::~PulseAudioServer() {
    if (daemon_->state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(daemon_->processId()), SIGTERM);
    // Five seconds to end on SIGTERM, then SIGKILL, which a process cannot ignore.
    if (!daemon_->waitForFinished(5'000)) {
        ::kill(pid_t(daemon_->processId()), SIGKILL);
        daemon_->waitForFinished(5'000);
    }
}

PulseAudioServer& PulseAudioServer::shared() {
    // Stopped when the process exits.
    static PulseAudioServer server;
    // A static initialiser runs once, so the variable is set on the first call, after server
    // exists, and later calls leave it alone.
    static const bool pointed = qputenv("PULSE_SERVER", server.serverAddress().toUtf8());
    Q_UNUSED(pointed);
    return server;
}

QString PulseAudioServer::serverAddress() const {
    return QStringLiteral("unix:") + runtime_.filePath(QStringLiteral("native"));
}

QProcessEnvironment PulseAudioServer::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    return environment;
}

bool PulseAudioServer::run(const QString& program, const QStringList& arguments,
                           int timeoutMs) const {
    QProcess client;
    // Points the client at this daemon rather than one the user's session may be running.
    client.setProcessEnvironment(clientEnvironment());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(program, arguments);
    // A timeout, a crash and a nonzero exit code all count as failure, as does a program that
    // could not start.
    return client.waitForFinished(timeoutMs) && client.exitStatus() == QProcess::NormalExit &&
           client.exitCode() == 0;
}

} // namespace pelicarte::testing
