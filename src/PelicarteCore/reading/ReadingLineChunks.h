#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// Reading of a long transcript on several threads: the text is cut after line feeds into chunks
// that are read apart, and what each gives is used in text order on the calling thread. Short
// texts are read on the calling thread alone.
namespace pelicarte::ReadingLineChunks {

// About how much text a chunk holds (UTF-16 units or bytes).
inline constexpr qsizetype chunkUnits = 1 << 19;

// The text in chunks of about `units`, each but the last ending with a line feed.
QList<QStringView> split(QStringView text, qsizetype units = chunkUnits);
QList<QByteArrayView> split(QByteArrayView text, qsizetype units = chunkUnits);
// How many threads help the calling one read `chunks` chunks.
int helperCount(qsizetype chunks);

// Calls `read(chunk)` for every chunk, on any thread, and `use` with each result, in text order,
// on the calling thread. At most a few chunks are read ahead of the one in use, so the results
// waiting at any time stay small beside the text.
template <typename View, typename Read, typename Use>
void forEachChunk(View text, Read&& read, Use&& use) {
    using Result = std::invoke_result_t<Read&, View>;
    const QList<View> chunks = split(text);
    const int helpers = helperCount(chunks.size());
    if (helpers == 0) {
        for (const View chunk : chunks)
            use(read(chunk));
        return;
    }
    const qsizetype window = 2 * qsizetype(helpers + 1);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> results(chunks.size());
    qsizetype claimed = 0;
    qsizetype taken = 0;
    bool stopped = false;
    const auto help = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] {
                return stopped || claimed == chunks.size() || claimed < taken + window;
            });
            if (stopped || claimed == chunks.size())
                return;
            const qsizetype index = claimed++;
            lock.unlock();
            Result result = read(chunks[index]);
            lock.lock();
            results[index] = std::move(result);
            changed.notify_all();
        }
    };
    std::vector<std::jthread> threads;
    // Stops the helpers however the loop below ends, before they are joined.
    struct Stop {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stopped;
        ~Stop() {
            const std::lock_guard lock(mutex);
            stopped = true;
            changed.notify_all();
        }
    };
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(help);
    const Stop stop{mutex, changed, stopped};
    for (qsizetype index = 0; index < chunks.size(); ++index) {
        std::unique_lock lock(mutex);
        std::optional<Result> result;
        // The calling thread reads the chunk it needs next itself when no helper has taken it.
        if (claimed == index) {
            ++claimed;
            lock.unlock();
            result.emplace(read(chunks[index]));
            lock.lock();
        } else {
            changed.wait(lock, [&] { return results[index].has_value(); });
            result = std::exchange(results[index], std::nullopt);
        }
        ++taken;
        changed.notify_all();
        lock.unlock();
        use(std::move(*result));
    }
}

} // namespace pelicarte::ReadingLineChunks
