// One full repaint of a 200 × 60 terminal view into an image through the QPainter path, with a
// screen of mixed colours, styles and box characters. Also reports how many attribute lookups the
// paint answered from the view's cache.
#include "BusyScreen.h"
#include "Kestrix/view/TerminalView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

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

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
