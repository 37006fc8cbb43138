#pragma once

#include <QFile>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelicarte::testing {

// A FIFO with no writer standing where a file is read. A reader that waits on it is let go after
// a few seconds (a writer opens and closes it), so code that blocks on it fails its test as an
// empty file instead of hanging the suite.
class PlantedFifo {
public:
    explicit PlantedFifo(const QString& path)
        : m_path(QFile::encodeName(path)), m_made(::mkfifo(m_path.constData(), 0600) == 0),
          m_releaser([this] { releaseAfterAWhile(); }) {}
    ~PlantedFifo() {
        {
            const std::lock_guard guard(m_lock);
            m_done = true;
        }
        m_wake.notify_one();
        m_releaser.join();
    }
    PlantedFifo(const PlantedFifo&) = delete;
    PlantedFifo& operator=(const PlantedFifo&) = delete;

    bool made() const { return m_made; }

private:
    void releaseAfterAWhile() {
        std::unique_lock guard(m_lock);
        if (m_wake.wait_for(guard, std::chrono::seconds(5), [this] { return m_done; }))
            return;
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

    const QByteArray m_path;
    const bool m_made;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_releaser;
};

} // namespace pelicarte::testing
