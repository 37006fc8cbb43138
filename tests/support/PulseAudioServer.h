#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pelicarte::testing {

// A private PulseAudio daemon for audio tests: its own runtime folder and socket, a null sink
// "cap" at 48 kHz stereo as the default sink, and a source "mic" on the sink's monitor as the
// default source, so whatever is played into "cap" is what a recorder captures. Stopped by PID.
class PulseAudioServer {
public:
    PulseAudioServer();
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // One daemon for the rest of the test process, which PULSE_SERVER points this process at: Qt
    // Multimedia keeps its first server connection for the life of the process.
    static PulseAudioServer& shared();

    bool isReady() const { return ready_; }
    // "unix:" and the daemon's socket: the PULSE_SERVER value for clients.
    QString serverAddress() const;
    // The current environment with PULSE_SERVER pointing at this daemon.
    QProcessEnvironment clientEnvironment() const;
    // Runs a Pulse client program against this daemon; true on exit code 0.
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 30'000) const;

private:
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> daemon_;
    bool ready_ = false;
};

} // namespace pelicarte::testing
