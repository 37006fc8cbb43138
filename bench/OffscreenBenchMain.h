#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

// The entry of the widget benchmarks: a widget application on the offscreen platform, so they run
// without a display.
inline int runOffscreenBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
