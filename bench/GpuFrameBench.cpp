// GPU frames of a 200 × 60 terminal view on OpenGL (run under Xvfb with Mesa llvmpipe, for example
// `xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/GpuFrameBench`): a full frame with
// every row rebuilt, the CPU side of that frame alone, a frame in which one row changed, one in
// which the cursor moved, and a frame in which nothing changed (which leaves the framebuffer as it
// is). Each drawn frame waits for the GPU to finish. processCpuMs is
// the CPU time of the whole process per frame, the rasteriser's threads included: unlike the wall
// time, it shows the work a frame makes whatever else the machine is doing.
#include "BusyScreen.h"
#include "Kestrix/view/GlFunctions.h"
#include "Kestrix/view/GpuTerminalRenderer.h"
#include "Kestrix/view/GpuView.h"
#include "Kestrix/view/TerminalView.h"
#include "ProcessFigures.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct GpuScreen {
    std::unique_ptr<kestrix::TerminalView> view;
    kestrix::GpuView* gpu = nullptr;

    GpuScreen() {
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(13);
        view = std::make_unique<kestrix::TerminalView>(font);
        view->getTerminal().logSink = [](std::string_view) {};
        view->resize(200, 60);
        const auto cell = view->cellDimension();
        view->QWidget::resize(static_cast<int>(cell.width * 200) + view->scrollerWidth(),
                              static_cast<int>(cell.height * 60));
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        view->feed(busyScreen(200, 60));
        view->setUseGpu(true);
        gpu = qobject_cast<kestrix::GpuView*>(view->gpuView());
        QTest::qWait(200);
        gpu->makeCurrent();
    }
    void frame(benchmark::State& state) {
        gpu->renderer()->draw();
        kestrix::currentGlFunctions()->glFinish();
        state.counters["rowsRebuilt"] = gpu->renderer()->counters().rowsRebuilt;
        state.counters["gridGlyphs"] = gpu->renderer()->counters().gridGlyphs;
    }
};

// Counts the process's CPU time over the benchmark's loop, per iteration.
class ProcessCpu {
public:
    explicit ProcessCpu(benchmark::State& state)
        : state_(state), start_(pelicarte::bench::processCpuNanoseconds()) {}
    ~ProcessCpu() {
        const auto spent = static_cast<double>(pelicarte::bench::processCpuNanoseconds() - start_);
        state_.counters["processCpuMs"] =
            benchmark::Counter(spent / 1e6, benchmark::Counter::kAvgIterations);
    }
    ProcessCpu(const ProcessCpu&) = delete;
    ProcessCpu& operator=(const ProcessCpu&) = delete;

private:
    benchmark::State& state_;
    qint64 start_;
};

void BM_FullFrame(benchmark::State& state) {
    GpuScreen screen;
    auto& buffer = screen.view->getTerminal().buffer();
    const ProcessCpu cpu(state);
    for (auto _ : state) {
        screen.view->gpuDirtyRange = std::pair{buffer.yDisp(), buffer.yDisp() + 59};
        screen.frame(state);
    }
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond);

// The CPU side of a full frame alone: every row's draw data and buffers, nothing drawn.
void BM_FullFrameDrawData(benchmark::State& state) {
    GpuScreen screen;
    auto& buffer = screen.view->getTerminal().buffer();
    const ProcessCpu cpu(state);
    for (auto _ : state) {
        screen.view->gpuDirtyRange = std::pair{buffer.yDisp(), buffer.yDisp() + 59};
        benchmark::DoNotOptimize(screen.gpu->renderer()->buildDrawData(1.0));
    }
}
BENCHMARK(BM_FullFrameDrawData)->Unit(benchmark::kMillisecond);

void BM_OneRowFrame(benchmark::State& state) {
    GpuScreen screen;
    auto& buffer = screen.view->getTerminal().buffer();
    const ProcessCpu cpu(state);
    for (auto _ : state) {
        screen.view->gpuDirtyRange = std::pair{buffer.yDisp() + 30, buffer.yDisp() + 30};
        screen.frame(state);
    }
}
BENCHMARK(BM_OneRowFrame)->Unit(benchmark::kMillisecond);

// The cursor steps between two cells of a row, as it does while a line is typed.
void BM_CursorFrame(benchmark::State& state) {
    GpuScreen screen;
    const ProcessCpu cpu(state);
    bool right = false;
    for (auto _ : state) {
        right = !right;
        screen.view->feed(std::string_view(right ? "\x1b[30;11H" : "\x1b[30;10H"));
        screen.frame(state);
    }
}
BENCHMARK(BM_CursorFrame)->Unit(benchmark::kMillisecond);

void BM_UnchangedFrame(benchmark::State& state) {
    GpuScreen screen;
    const ProcessCpu cpu(state);
    for (auto _ : state) {
        screen.frame(state);
    }
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "GpuFrameBench needs an X server (run it under xvfb-run)\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
