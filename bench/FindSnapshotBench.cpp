// The find bar during output: each published buffer revision (every 150 ms) takes a fresh text
// snapshot of the pane's buffer and counts the query in it, on the GUI thread. The buffer holds
// 50,000 rows of 120 columns (scrollback and screen). Goal: under 16 ms per revision.

#include "OffscreenBenchMain.h"

#include "PelicarteKit/screens/pane/TerminalFindInteraction.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"

#include "Kestrix/view/TerminalView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

using namespace pelicarte;

namespace {

constexpr int findBenchRows = 50000;
constexpr int findBenchColumns = 120;

// A line of 120 printable columns; every tenth holds the query once.
std::string findBenchLine(int row) {
    std::string line = "row " + std::to_string(row) + " ";
    if (row % 10 == 0)
        line += "needle ";
    while (line.size() < size_t(findBenchColumns))
        line += char('a' + line.size() % 26);
    return line + "\r\n";
}

void BM_SnapshotAndCountPerRevision(benchmark::State& state) {
    TerminalSessionModel sessionModel;
    TerminalSurface surface(sessionModel, {});
    kestrix::TerminalView& view = surface.terminalView();
    view.terminal().resize(findBenchColumns, 40);
    std::string text;
    for (int row = 0; row < findBenchRows; ++row)
        text += findBenchLine(row);
    view.terminal().feed(text);

    struct NoSearch : TerminalFindSearchDriving {
        bool findNext(const QString&, std::uint64_t) override { return true; }
        bool findPrevious(const QString&, std::uint64_t) override { return true; }
        void clearSearch() override {}
    } noSearch;
    TerminalFindInteraction find;
    for (auto _ : state) {
        // New output arrived: the next snapshot extracts afresh.
        sessionModel.noteTerminalBufferChanged();
        find.recompute(QStringLiteral("needle"), sessionModel.terminalBufferSnapshot(), noSearch);
        benchmark::DoNotOptimize(find.cursor.total());
    }
    state.counters["matches"] = double(find.cursor.total());
}

// The two halves alone: the extraction of the text, and the count over it.
void BM_SnapshotOnly(benchmark::State& state) {
    TerminalSessionModel sessionModel;
    TerminalSurface surface(sessionModel, {});
    kestrix::TerminalView& view = surface.terminalView();
    view.terminal().resize(findBenchColumns, 40);
    std::string text;
    for (int row = 0; row < findBenchRows; ++row)
        text += findBenchLine(row);
    view.terminal().feed(text);
    for (auto _ : state) {
        sessionModel.noteTerminalBufferChanged();
        benchmark::DoNotOptimize(sessionModel.terminalBufferSnapshot().text.size());
    }
}

void BM_CountOnly(benchmark::State& state) {
    QString text;
    for (int row = 0; row < findBenchRows; ++row)
        text += QString::fromStdString(findBenchLine(row));
    for (auto _ : state)
        benchmark::DoNotOptimize(InPaneFind::matchCount(text, QStringLiteral("needle")));
}

} // namespace

BENCHMARK(BM_SnapshotAndCountPerRevision)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
