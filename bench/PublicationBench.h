#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

// The loop of the view benchmarks: each round changes the model's values untimed (change), then
// times their publication (publish) and the turn of the event loop in which the view refreshes.
// Reports the widgets one refresh added on average as "widgetsCreated".
template <typename Change, typename Publish>
void timePublications(benchmark::State& state, const QWidget& view, Change change,
                      Publish publish) {
    int round = 0;
    qsizetype created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        change(++round);
        const qsizetype widgetsBefore = view.findChildren<QWidget*>().size();
        state.ResumeTiming();
        publish(round);
        QCoreApplication::processEvents();
        state.PauseTiming();
        created += qMax<qsizetype>(0, view.findChildren<QWidget*>().size() - widgetsBefore);
        state.ResumeTiming();
    }
    state.counters["widgetsCreated"] =
        benchmark::Counter(static_cast<double>(created), benchmark::Counter::kAvgIterations);
}
