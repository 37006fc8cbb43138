// Search over a full scrollback: a term that occurs nowhere, so every row is scanned.
#include "Kestrix/engine/SearchService.h"
#include "Kestrix/engine/Terminal.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class NullDelegate : public kestrix::TerminalDelegate {
public:
    using kestrix::TerminalDelegate::send;
    void send(kestrix::Terminal&, Bytes) override {}
};

constexpr int columns = 200;
constexpr int scrollbackRows = 50000;

// A terminal whose ring is full of 200-column rows of varied text.
void fill(kestrix::Terminal& terminal) {
    std::string text;
    for (int row = 0; row < scrollbackRows + 50; ++row) {
        std::string line = "row " + std::to_string(row) + " building src/Kestrix/engine/";
        while (static_cast<int>(line.size()) < columns) {
            line += " compile unit " + std::to_string(row % 97) + " ok;";
        }
        line.resize(columns);
        text += line + "\r\n";
    }
    terminal.feed(text);
}

kestrix::TerminalOptions fullOptions() {
    kestrix::TerminalOptions options;
    options.cols = columns;
    options.rows = 50;
    options.scrollback = scrollbackRows;
    return options;
}

// first: the row texts are converted on every search (new output each time); repeated: the
// cached texts are reused.
void missedFindNext(benchmark::State& state, const kestrix::SearchOptions& options) {
    NullDelegate delegate;
    kestrix::Terminal terminal(&delegate, fullOptions());
    fill(terminal);
    kestrix::SearchService search(terminal);
    const bool cached = state.range(0) != 0;
    for (auto _ : state) {
        if (!cached) {
            search.invalidate();
        }
        benchmark::DoNotOptimize(search.findNext("no such words here", options));
    }
    state.counters["rows"] = terminal.buffer().lines().count();
    state.counters["cols"] = columns;
}

void BM_MissedFindNextCaseSensitive(benchmark::State& state) {
    missedFindNext(state, {.caseSensitive = true});
}
BENCHMARK(BM_MissedFindNextCaseSensitive)
    ->ArgName("cached")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_MissedFindNextFolded(benchmark::State& state) {
    missedFindNext(state, {});
}
BENCHMARK(BM_MissedFindNextFolded)
    ->ArgName("cached")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_MissedFindNextRegex(benchmark::State& state) {
    missedFindNext(state, {.regex = true});
}
BENCHMARK(BM_MissedFindNextRegex)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
