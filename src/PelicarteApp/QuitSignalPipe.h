#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace pelicarte {

// Turns SIGTERM and SIGINT into a quit on the GUI thread, through the same path as the Quit
// command, so a copy asked to stop still records its windows. The handler only writes one byte
// to a pipe (async-signal-safe); the GUI thread reads it. One per process.
class QuitSignalPipe : public QObject {
    Q_OBJECT

public:
    explicit QuitSignalPipe(QObject* parent = nullptr);
    ~QuitSignalPipe() override;

Q_SIGNALS:
    void quitRequested();

private:
    void drain();

    int m_readFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace pelicarte
