// The Performance page at its heaviest, with the last 24 hours shown. A day of snapshots one
// second apart (86,400, far beyond the tracker's 10,080 a minute apart), and a full week a minute
// apart: redrawing and repainting the page, target under 16 ms on the GUI thread, both when
// nothing the chart shows changed (a session's change redraws the page) and when a snapshot came
// in and the clock moved on, so that the lines move on and are plotted afresh. A full week on file:
// recording one more snapshot and saving it, target under 1 ms of the GUI thread's own time (the
// save runs on the tracker's thread).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/performancehistory/PerformanceSnapshots.h"
#include "PelicarteKit/performancehistory/views/PerformanceView.h"
#include "PelicarteKit/performancehistory/views/TrendSection.h"
#include "PelicarteKit/performancehistory/views/TrendWindowPicker.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/services/PerformanceTracker.h"

#include "support/FollowedClock.h"
#include "support/model/RecordedPerformanceHistory.h"

#include <QApplication>
#include <QPushButton>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using namespace pelicarte;

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

QList<PerformanceSnapshot> history(qint64 count, qint64 stepSeconds) {
    QList<PerformanceSnapshot> snapshots;
    snapshots.reserve(count);
    for (qint64 index = count; index > 0; --index)
        snapshots.append({now.addSecs(-index * stepSeconds), index % 7, index % 5, index % 3,
                          index % 11, index % 13, 40 + index % 9, index % 2, index % 2});
    return snapshots;
}

// The model's page at a laptop screen's size, with the last day shown.
std::unique_ptr<PerformanceView> dayPage(AppModel& model, const PerformanceHistoryReading& history,
                                         const Clock& clock) {
    auto view = std::make_unique<PerformanceView>(
        PerformanceView::Sources{.history = history,
                                 .defaults = &model.standardDefaults(),
                                 .defaultsAsking = &model.standardDefaultsAsking(),
                                 .groupInputs = SessionGroupInputs::of(model)},
        clock);
    view->resize(1000, 900);
    view->show();
    QCoreApplication::processEvents();
    view->trendSection().picker().button(TrendWindow::lastDay)->click();
    return view;
}

// Redraws and repaints the page; where `newSnapshots`, each redraw follows a new snapshot a step
// after the last, with the clock moved on to it.
void chartSeriesAndRepaint(benchmark::State& state, bool newSnapshots) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    QList<PerformanceSnapshot> snapshots = history(state.range(0), state.range(1));
    // More than the tracker keeps: a day of snapshots seconds apart.
    testing::RecordedPerformanceHistory recorded(model->performanceSnapshots());
    recorded.history().set(snapshots);
    QDateTime clock = now;
    const testing::FollowedClock followed(clock);
    const auto view = dayPage(*model, recorded, followed);
    for (qint64 index = 0; state.KeepRunning(); ++index) {
        if (newSnapshots) {
            state.PauseTiming();
            clock = clock.addSecs(state.range(1));
            snapshots.append({clock, index % 7, index % 5, index % 3, index % 11, index % 13,
                              40 + index % 9, index % 2, index % 2});
            recorded.history().set(snapshots);
            state.ResumeTiming();
        }
        view->redraw();
        view->repaint();
    }
}
// The stress case, then the tracker's own bound: a week a minute apart, the last day of it shown.
BENCHMARK_CAPTURE(chartSeriesAndRepaint, unchanged, false)
    ->Args({86'400, 1})
    ->Args({10'080, 60})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(chartSeriesAndRepaint, afterANewSnapshot, true)
    ->Args({86'400, 1})
    ->Args({10'080, 60})
    ->Unit(benchmark::kMillisecond);

double threadSeconds() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

void recordingAndSavingAWeekKeepsTheGuiThreadFree(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    const QString path = folder.filePath(QStringLiteral("performance-snapshots.json"));
    AtomicJSONFile::writeBytes(
        json::compactBytes(json::arrayOf(history(10'080, 60), &PerformanceSnapshot::toJson)), path);
    model->performanceSnapshots().setPerformanceTracker(std::make_unique<PerformanceTracker>(path));
    for (auto _ : state) {
        const double before = threadSeconds();
        QCoro::waitFor(model->performanceSnapshots().takePerformanceSnapshot());
        state.SetIterationTime(threadSeconds() - before);
    }
}
// The manual time is the GUI thread's share only: a fixed count, or the benchmark would run
// until that share alone added up to its usual half second.
BENCHMARK(recordingAndSavingAWeekKeepsTheGuiThreadFree)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
