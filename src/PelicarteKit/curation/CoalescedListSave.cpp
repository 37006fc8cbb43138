#include "PelicarteKit/curation/CoalescedListSave.h"

#include "PelicarteKit/curation/ListSaving.h"
#include "PelicarteKit/curation/SavedList.h"
#include "PelicarteKit/events/Sleeping.h"

#include "PelicarteCore/concurrency/UtilityPool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace pelicarte {

namespace {

// A write that already ran on the writers' thread, told with its outcome.
class FinishedWrite final : public ListWrite {
public:
    explicit FinishedWrite(std::exception_ptr failure) : m_failure(std::move(failure)) {}
    void write() const override {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    const std::exception_ptr m_failure;
};

} // namespace

CoalescedListSave::CoalescedListSave(Sources sources) : m_sources(std::move(sources)) {}

CoalescedListSave::~CoalescedListSave() {
    flush();
}

void CoalescedListSave::saveLater() {
    m_pending = true;
    ++m_changes;
    // The live coroutine rereads m_pending and m_changes, so it picks this change up even while
    // its write runs; a cancelled one would not, hence the new start.
    if (m_waiting && m_waiting->isRunning() && !m_waiting->cancellation().isCancelled())
        return;
    m_waiting = TaskHandle::start([self = QPointer(this)](CancellationToken token) {
        return writeOncePaused(self, std::move(token));
    });
}

void CoalescedListSave::saveNow() {
    if (m_waiting)
        m_waiting->cancel();
    m_pending = false;
    // Comes before the new write, or the older list could land on top of the newer one.
    settleRunning();
    m_sources.saves.saveList(m_sources.source, m_sources.prefix, m_sources.list.writerAsItStands());
}

void CoalescedListSave::flush() {
    if (m_pending)
        saveNow();
    else
        settleRunning();
}

QCoro::Task<void> CoalescedListSave::writeOncePaused(QPointer<CoalescedListSave> self,
                                                     CancellationToken token) {
    while (self && self->m_pending && !token.isCancelled()) {
        quint64 seen = 0;
        do {
            seen = self->m_changes;
            co_await self->m_sources.sleep.sleep(self->m_sources.pause, token);
            if (!self)
                co_return;
        } while (self->m_changes != seen);
        const quint64 write = self->startWrite();
        if (!write)
            continue;
        // A copy of the future, as self may be gone by the time the wait ends.
        const QFuture<std::exception_ptr> running = self->m_running;
        co_await running;
        // A save now may have taken the outcome over meanwhile.
        if (self && self->m_runningWrite == write)
            self->settleRunning();
    }
}

quint64 CoalescedListSave::startWrite() {
    // Cleared before the write starts, so a change that comes while it runs sets the flag again
    // and gets another round.
    m_pending = false;
    std::shared_ptr<const ListWrite> write = m_sources.list.writerAsItStands();
    if (!write)
        return 0;
    m_running = QtConcurrent::run(&backgroundWriterPool(),
                                  [write = std::move(write)]() -> std::exception_ptr {
                                      try {
                                          write->write();
                                      } catch (const std::exception&) {
                                          return std::current_exception();
                                      }
                                      return nullptr;
                                  });
    // Numbers start at 1, which leaves 0 free to mean that no write is open.
    m_runningWrite = ++m_writes;
    return m_runningWrite;
}

void CoalescedListSave::settleRunning() {
    if (!m_runningWrite)
        return;
    m_runningWrite = 0;
    m_running.waitForFinished();
    const std::exception_ptr failure = m_running.result();
    m_sources.saves.saveList(m_sources.source, m_sources.prefix,
                             std::make_shared<FinishedWrite>(failure));
}

} // namespace pelicarte
