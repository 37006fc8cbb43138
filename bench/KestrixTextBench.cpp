// Link lookup under the pointer and text extraction over a long scrollback: both run on the GUI
// thread (hover, copy), so they must stay well inside a frame.

#include "Kestrix/engine/Terminal.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kestrix;

TerminalOptions options(int cols, int rows, int scrollback) {
    TerminalOptions result;
    result.cols = cols;
    result.rows = rows;
    result.scrollback = scrollback;
    return result;
}

// Compiler-style output with paths and URLs on every row of a full 200 x 50 screen.
void implicitLookupOnAFullScreen(benchmark::State& state) {
    Terminal terminal(nullptr, options(200, 50, 0));
    std::string screen;
    for (int row = 0; row < 50; ++row) {
        std::string line = "src/module" + std::to_string(row) +
                           "/file.cpp:12:4: warning: see https://example.org/docs/item" +
                           std::to_string(row) + " and ./build/out.log for details ";
        while (line.size() < 200) {
            line += "lorem ipsum ";
        }
        screen += line.substr(0, 200);
    }
    terminal.feed(screen);
    int row = 0;
    for (auto _ : state) {
        const std::optional<std::string> link = terminal.link(LinkLookupLocation::screen({60, row}),
                                                              LinkLookupMode::explicitAndImplicit);
        benchmark::DoNotOptimize(link);
        row = (row + 1) % 50;
    }
}
BENCHMARK(implicitLookupOnAFullScreen)->Unit(benchmark::kMicrosecond);

void getTextOverFiftyThousandRows(benchmark::State& state) {
    constexpr int rows = 50000;
    Terminal terminal(nullptr, options(120, 50, rows));
    std::string text;
    for (int i = 0; i < rows; ++i) {
        text += "row " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\r\n";
    }
    terminal.feed(text);
    const int last = terminal.buffer().lines().count() - 1;
    for (auto _ : state) {
        const std::string copied = terminal.getText({0, 0}, {120, last});
        benchmark::DoNotOptimize(copied);
        state.counters["bytes"] = static_cast<double>(copied.size());
    }
}
BENCHMARK(getTextOverFiftyThousandRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
