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
// (or by its parser into parts) that are read apart, and what each gives is used in text order on
// the calling thread. Short texts are read on the calling thread alone.
namespace pelicarte::ReadingLineChunks {

// About how much text a chunk holds (UTF-16 units or bytes).
inline constexpr qsizetype chunkUnits = 1 << 19;

// The text in chunks of about `units`, each but the last ending with a line feed.
QList<QStringView> split(QStringView text, qsizetype units = chunkUnits);
QList<QByteArrayView> split(QByteArrayView text, qsizetype units = chunkUnits);
// How many threads help the calling one read `chunks` chunks.
int helperCount(qsizetype chunks);

// Calls `read(part)` for every part, on any thread, and `use` with each result, in order, on the
// calling thread. At most a few parts are read ahead of the one in use, so the results waiting at
// any time stay small beside the text.
template <typename Part, typename Read, typename Use>
void forEachPart(const QList<Part>& parts, Read&& read, Use&& use) {
    using Result = std::invoke_result_t<Read&, const Part&>;
    const int helpers = helperCount(parts.size());
    if (helpers == 0) {
        for (const Part& part : parts)
            use(read(part));
        return;
    }
    const qsizetype window = 2 * qsizetype(helpers + 1);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> results(parts.size());
    qsizetype claimed = 0;
    qsizetype taken = 0;
    bool stopped = false;
    const auto help = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] {
                return stopped || claimed == parts.size() || claimed < taken + window;
            });
            if (stopped || claimed == parts.size())
                return;
            const qsizetype index = claimed++;
            lock.unlock();
            Result result = read(parts[index]);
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
    for (qsizetype index = 0; index < parts.size(); ++index) {
        std::unique_lock lock(mutex);
        std::optional<Result> result;
        // The calling thread reads the part it needs next itself when no helper has taken it.
        if (claimed == index) {
            ++claimed;
            lock.unlock();
            result.emplace(read(parts[index]));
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

// forEachPart over the text's chunks.
template <typename View, typename Read, typename Use>
void forEachChunk(View text, Read&& read, Use&& use) {
    forEachPart(split(text), std::forward<Read>(read), std::forward<Use>(use));
}

} // namespace pelicarte::ReadingLineChunks
