#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace pelicarte {

class ListSaving;
class SavedList;
class Sleeping;

// One list's whole writes, a run of changes written once: a change saved later is written when
// no other came for a pause, on the background writer's thread, and its outcome is reported here
// as the list's own writes report theirs. A save now, a flush and the end of the object write on
// this thread at once, after the write still running, so the writes land in order and the last
// change is not lost on the way out.
class CoalescedListSave : public QObject {
    Q_OBJECT

public:
    struct Sources {
        // Where the outcome shows, under the list's source name and message prefix.
        ListSaving& saves;
        QString source;
        QString prefix;
        const SavedList& list;
        Sleeping& sleep;
        std::chrono::milliseconds pause{0};
    };

    explicit CoalescedListSave(Sources sources);
    ~CoalescedListSave() override;
    CoalescedListSave(const CoalescedListSave&) = delete;
    CoalescedListSave& operator=(const CoalescedListSave&) = delete;

    // Cheap enough for every key: notes the change and leaves the write to the pause.
    void saveLater();
    // Writes the list here and now; a write left for later goes with it.
    void saveNow();
    // Writes what was left for later now, and waits for the write still running.
    void flush();

private:
    static QCoro::Task<void> writeOncePaused(QPointer<CoalescedListSave> self,
                                             CancellationToken token);
    // Starts the list's write on the background writer's thread; its number, 0 for none.
    quint64 startWrite();
    // Waits for the write running, if any, and reports its outcome.
    void settleRunning();

    const Sources m_sources;
    bool m_pending = false;
    // Counts the changes, so a waiting write sees whether another came during the pause.
    quint64 m_changes = 0;
    std::optional<TaskHandle> m_waiting;
    QFuture<std::exception_ptr> m_running;
    quint64 m_runningWrite = 0;
    quint64 m_writes = 0;
};

} // namespace pelicarte
