// One full repaint of a 200 × 60 terminal view into an image through the QPainter path, with a
// screen of mixed colours, styles and box characters. Also reports how many attribute lookups the
// paint answered from the view's cache. BM_EchoRepaint times a typed key's echo from the feed to
// the end of its paint in a shown 100 × 30 view, the echo as tmux sends it when the program also
// writes the key far to the right of the row: the letter, a cursor move, the letter, a cursor
// move back (run it with QT_QPA_PLATFORM=xcb under an X server to include the window system); its
// first argument 1 draws the caret as in a focused window, a block with the cell's character on
// it. Its second argument 1 turns the event loop and walks 64 MB between keys, outside the timing:
// in the application a key comes after other work has taken the caches, while back-to-back echoes
// find them warm (about twice as fast under Xvfb).
#include "BusyScreen.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/TerminalView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Touches every cache line of a buffer larger than the caches, so what comes next starts cold.
void evictCaches() {
    static std::vector<char> other(64 << 20);
    for (size_t at = 0; at < other.size(); at += 64)
        ++other[at];
    benchmark::DoNotOptimize(other.data());
}

void BM_FullRepaint(benchmark::State& state) {
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(13);
    kestrix::TerminalView view(font);
    view.getTerminal().logSink = [](std::string_view) {};
    view.resize(200, 60);
    view.feed(busyScreen(200, 60));
    const auto cell = view.cellDimension();
    const QRect area(0, 0, static_cast<int>(cell.width * 200), static_cast<int>(cell.height * 60));
    view.QWidget::resize(area.size());
    QImage image(area.size(), QImage::Format_RGB32);
    const size_t hitsBefore = view.attributeCacheHits();
    const size_t missesBefore = view.attributeCacheMisses();
    for (auto _ : state) {
        QPainter painter(&image);
        view.drawTerminalContents(area, painter, view.getTerminal().buffer().yDisp());
    }
    const double hits = static_cast<double>(view.attributeCacheHits() - hitsBefore);
    const double misses = static_cast<double>(view.attributeCacheMisses() - missesBefore);
    state.counters["attributeHitRate"] = hits / std::max(1.0, hits + misses);
    state.counters["attributeMisses"] = misses;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_EchoRepaint(benchmark::State& state) {
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(13);
    kestrix::TerminalView view(font);
    view.getTerminal().logSink = [](std::string_view) {};
    view.resize(100, 30);
    const auto cell = view.cellDimension();
    view.QWidget::resize(static_cast<int>(cell.width * 100) + view.scrollerWidth(),
                         static_cast<int>(cell.height * 30));
    view.caretView().tracksFocus = state.range(0) == 0;
    view.show();
    // US ASCII designated, as tmux's attribute reset leaves it.
    view.feed(busyScreen(100, 30) + "\x1b(B\x1b[H\x1b[2K");
    while (view.pendingDisplay())
        QCoreApplication::processEvents();
    const bool cold = state.range(1) == 1;
    int column = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            evictCaches();
            state.ResumeTiming();
        }
        const char key = static_cast<char>('a' + column % 26);
        const std::string far = std::to_string(93 - column);
        const std::string echo = std::string(1, key) + "\x1b[" + far + "C" + key + "\x1b[" +
                                 std::to_string(column + 2) + "G";
        column = (column + 1) % 60;
        view.send(std::string_view(&key, 1));
        view.feed(std::string_view(column == 0 ? "\r\x1b[2K" : echo));
        QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    }
}
BENCHMARK(BM_EchoRepaint)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"caret", "cold"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
