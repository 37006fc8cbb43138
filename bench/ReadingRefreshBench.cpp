// The readable overlay's refresh: a refresh whose fetch returns the unchanged state of a
// 5,000-message conversation, from result to pause (fingerprints, summary entry, no widget
// touched), target under 1 ms; a lease passed between two overlays of one session, target under
// 50 µs; a raw transcript of 20,000 lines put on screen, target under 50 ms.
#include "EphemeralModel.h"
#include "FixedReadingState.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

// Builds one fixed snapshot with ids 1 to 5000. Odd ids are the user's and even ids the
// assistant's, so message 1 is a prompt and message 2 its answer. The id is also written into the
// text, so no two messages are equal.
ReadingViewState longConversation() {
    ReadingViewContent::Messages messages;
    for (qint64 id = 1; id <= 5000; ++id) {
        ReadingMessage message;
        message.id = id;
        message.role = id % 2 ? ReadingRole::user : ReadingRole::assistant;
        message.text = QStringLiteral("Message %1: the tests pass again after the fix to the "
                                      "parser's handling of long lines.")
                           .arg(id);
        messages.messages.append(message);
    }
    return {{messages}, false, std::nullopt, {}, {}, 5000, 0, false, false};
}

// The first field is a fresh UUID at each call, so overlays made from separate calls never share
// it.
ToolReadingOverlay::Inputs inputs() {
    return {QUuid::createUuid(),
            QStringLiteral("work"),
            std::nullopt,
            std::nullopt,
            ReadingPaneConnectionStatus::connected,
            {}};
}

// waitFor runs a nested event loop until the coroutine ends, so other Qt events delivered
// meanwhile count towards a timed call. It needs a running application object.
template <typename T> T finished(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

void unchangedRefreshOfALongConversation(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    FixedReadingState fetched(longConversation());
    pelicarte::testing::KeptDraft draft;
    // Owner, log and fetches are handed over by address. They are declared before the overlay so
    // that they are destroyed after it.
    ReadingRefreshOwner owner;
    DiagnosticLog log(50, std::nullopt, 1);
    ToolReadingOverlay::Dependencies dependencies;
    dependencies.fetches = &fetched;
    dependencies.owner = &owner;
    dependencies.log = &log;
    ToolReadingOverlay overlay(inputs(), draft, pelicarte::testing::overlayServicesOf(*model),
                               std::move(dependencies));
    // Untimed first refresh: it gives the overlay the conversation, so that the timed ones meet a
    // state it already has.
    finished(overlay.refresh(CancellationToken()));
    for (auto _ : state) {
        const auto outcome = finished(overlay.refresh(CancellationToken()));
        // Only steady means that nothing new was published. Any other outcome marks the run as
        // failed, since its time would be that of a different path.
        if (outcome != ReadingRefreshCadence::Outcome::steady)
            state.SkipWithError("the unchanged state was published");
    }
}
BENCHMARK(unchangedRefreshOfALongConversation)->Unit(benchmark::kMicrosecond);

void leaseHandOffBetweenTwoOverlays(benchmark::State& state) {
    ReadingRefreshOwner owner;
    const SessionStateKey key{QUuid::createUuid(), QStringLiteral("work"), std::nullopt};
    // The lease is taken before timing starts, so every iteration begins with it held and the next
    // request for the same key has to wait.
    std::optional<ReadingRefreshOwner::Lease> held =
        finished(owner.acquire(key, CancellationToken()));
    for (auto _ : state) {
        auto next = std::make_shared<std::optional<ReadingRefreshOwner::Lease>>();
        // The closure is a temporary that dies with this statement while its coroutine may still
        // be suspended. Everything therefore comes in as a parameter, which the coroutine frame
        // keeps, and not as a capture. The shared slot lives as long as either side needs it.
        [](ReadingRefreshOwner& from, SessionStateKey wanted,
           std::shared_ptr<std::optional<ReadingRefreshOwner::Lease>> slot) -> QCoro::Task<void> {
            *slot = co_await from.acquire(std::move(wanted), CancellationToken());
        }(owner, key, next);
        // Released only after the request above was made, so the time covers a hand-over to a
        // waiter and not the taking of a free lease.
        owner.release(*held);
        while (!next->has_value())
            QCoreApplication::processEvents();
        // The lease just received is the one the next iteration releases.
        held = *next;
    }
}
BENCHMARK(leaseHandOffBetweenTwoOverlays)->Unit(benchmark::kMicrosecond);

void rawTranscriptOf20000LinesOnScreen(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    pelicarte::testing::KeptDraft draft;
    ToolReadingOverlay::Dependencies dependencies;
    FixedReadingState loading;
    dependencies.fetches = &loading;
    ToolReadingOverlay overlay(inputs(), draft, pelicarte::testing::overlayServicesOf(*model),
                               std::move(dependencies));
    overlay.resize(900, 700);
    QStringList lines;
    for (int line = 0; line < 20000; ++line)
        lines.append(QStringLiteral("%1  build step %2 finished in 0.%3s")
                         .arg(line)
                         .arg(line % 97)
                         .arg(line % 10));
    const QString text = lines.join(u'\n');
    // No refresh runs in this benchmark: the flag and the content are written straight into the
    // overlay, and render() is called by hand.
    overlay.hasLoadedOnce = true;
    for (auto _ : state) {
        overlay.state.content = {ReadingViewContent::RawText{text}};
        overlay.render();
        // grab() paints the widget into a pixmap, so layout and painting are timed along with
        // render().
        benchmark::DoNotOptimize(overlay.grab());
        state.PauseTiming();
        // Put back outside the timing, so that each timed render goes from the loading view to the
        // full text.
        overlay.state.content = {ReadingViewContent::Loading{}};
        overlay.render();
        state.ResumeTiming();
    }
}
BENCHMARK(rawTranscriptOf20000LinesOnScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
