// A pane's output path under a flood: a reader thread pushes 1 MiB every 16 ms into a channel's
// stream, and the pane's producer, pump and the headless engine take it from there. Reports the
// engine feed time of each pump step (p99, max) and the worst lateness of a 1 ms timer on the
// event loop, which also shows any other work on the GUI thread, and how much of the output reached
// the engine. Goals: no step over 16 ms, and all 48 MiB fed.

#include "PelicarteKit/screens/pane/TerminalRendererDelegate.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include "Kestrix/engine/Terminal.h"
#include "Kestrix/engine/TerminalDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace pelicarte;

namespace {

// One run pushes 48 steps of 1 MiB, each cut into 16 chunks of 64 KiB, so the stream takes 768
// chunks and 48 MiB in all.
constexpr qsizetype stepBytes = 1024 * 1024;
constexpr qsizetype chunkBytes = 64 * 1024;
constexpr int steps = 48;

// The engine as the renderer, timing every feed.
class TimedEngineRenderer : public TerminalRendererDelegate, private kestrix::TerminalDelegate {
public:
    TimedEngineRenderer() : m_terminal(this) { m_terminal.resize(200, 60); }

    void setOutboundGeneration(std::uint64_t generation) override {
        m_terminal.setOutboundGeneration(generation);
    }
    // Called on the event loop, so the time measured here is time the loop can't serve anything
    // else. Each call adds one entry to feedMs, and the generation is handed over before the bytes
    // so that the engine parses them under it. fedBytes grows after the feed, outside the measured
    // span.
    void feed(const QByteArray& bytes, std::uint64_t generation) override {
        QElapsedTimer timer;
        timer.start();
        m_terminal.setOutboundGeneration(generation);
        m_terminal.feed(std::string_view(bytes.constData(), size_t(bytes.size())));
        feedMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        fedBytes += bytes.size();
    }
    std::optional<std::pair<int, int>> currentTerminalSize() const override {
        return std::pair(m_terminal.cols(), m_terminal.rows());
    }

    std::vector<double> feedMs;
    qsizetype fedBytes = 0;

private:
    using kestrix::TerminalDelegate::send;
    // What the engine wants to send back is dropped, since no remote side is there to read it. The
    // using line keeps the base's other send overloads visible, which this override would
    // otherwise hide.
    void send(kestrix::Terminal&, Bytes) override {}

    kestrix::Terminal m_terminal;
};

// Stands in for the SSH connection: input and resizes finish at once without effect, and output is
// whatever the reader thread pushes into the public stream. receive() hands out that same stream
// on each call, so there must be one consumer per channel.
class FloodChannel : public SSHTerminalChannel {
public:
    QCoro::Task<void> send(QByteArray) override { co_return; }
    std::shared_ptr<TerminalChunkStream> receive() override { return stream; }
    QCoro::Task<void> resize(int, int) override { co_return; }
    QCoro::Task<void> close() override {
        stream->finish();
        co_return;
    }

    const std::shared_ptr<TerminalChunkStream> stream = std::make_shared<TerminalChunkStream>();
};

// entryList sorts by name by default, so the recordings are joined in the same order on each run.
// A file that can't be opened is left out.
QByteArray recordedAgentOutput() {
    QByteArray all;
    const QDir folder(QStringLiteral(PELICARTE_AGENT_SCREENS));
    for (const QString& name : folder.entryList({QStringLiteral("*.ansi")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// Stops after the first line that reaches 256 KiB, so the text ends on a whole line. The lines end
// in CR LF because a terminal's line feed alone need not return to the first column.
QByteArray plainText() {
    QByteArray all;
    for (int line = 0; all.size() < 256 * 1024; ++line)
        all += "plain output line " + QByteArray::number(line) + " of a build log\r\n";
    return all;
}

// Takes a copy to sort, so the caller's order stays. The index is fraction times count, cut to an
// integer and held to the last entry: of 200 values 0.99 picks index 198, and of 48 values index
// 47, the maximum. A fraction of 1.0 gives the maximum for any count, and an empty list gives 0.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void floodThroughPane(benchmark::State& state, const QByteArray& sample) {
    QByteArray step;
    while (step.size() < stepBytes)
        step += sample;
    // The cut may fall inside a line or an escape sequence. Since the same step is pushed each
    // time, that seam comes back at each step boundary.
    step.truncate(stepBytes);

    DiagnosticLog log(500, std::nullopt, 1);
    for (auto _ : state) {
        TerminalSessionModel::Dependencies dependencies;
        dependencies.log = &log;
        TerminalSessionModel model(std::move(dependencies));
        TimedEngineRenderer renderer;
        // The renderer is attached before the pump starts, so that it is there for the first
        // output.
        model.attachRenderer(&renderer);
        const auto channel = std::make_shared<FloodChannel>();
        model.pumpOutput(channel);

        double worstLatenessMs = 0;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        // The first tick only starts the clock, as there is no earlier one to measure from. After
        // that, what the gap between two ticks has over the 1 ms interval is the lateness: a gap
        // of 9 ms counts as 8.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (sinceTick.isValid())
                worstLatenessMs =
                    std::max(worstLatenessMs, double(sinceTick.nsecsElapsed()) / 1e6 - 1.0);
            sinceTick.restart();
        });
        tick.start();

        std::thread reader([&] {
            // The deadline moves on by 16 ms from the previous deadline, not from the current
            // time, so time spent pushing doesn't slow the flood. A late step finds its deadline
            // passed and the next follows at once. 48 steps take at least 768 ms.
            auto next = std::chrono::steady_clock::now();
            for (int s = 0; s < steps; ++s) {
                for (qsizetype offset = 0; offset < step.size(); offset += chunkBytes)
                    channel->stream->push(step.mid(offset, chunkBytes));
                next += std::chrono::milliseconds(16);
                std::this_thread::sleep_until(next);
            }
            // Ends the output. The loop below waits for connectionEnded, so without this it would
            // go on turning.
            channel->stream->finish();
        });
        // The event loop has to turn on this thread while the reader pushes, because the pump and
        // the tick both run from it.
        while (!model.connectionEnded().get())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The reader uses step and channel by reference, so it has to be done before this round's
        // locals go.
        reader.join();
        tick.stop();

        // Counts feed calls, which depend on how the pump gathers chunks and need not be 48. The
        // counters are set anew in each iteration, so the report shows the last one.
        state.counters["steps"] = double(renderer.feedMs.size());
        // Every byte sent reaches the engine: 48 MiB.
        state.counters["fed_mib"] = double(renderer.fedBytes) / double(1024 * 1024);
        state.counters["feed_p99_ms"] = percentile(renderer.feedMs, 0.99);
        state.counters["feed_max_ms"] = percentile(renderer.feedMs, 1.0);
        state.counters["loop_lateness_max_ms"] = worstLatenessMs;
        // Comes while the renderer, the channel and the log still exist; the renderer is destroyed
        // before the model.
        model.tearDown();
    }
    // Counts the bytes pushed, not fedBytes, so output that never reached the engine shows only in
    // fed_mib.
    state.SetBytesProcessed(state.iterations() * steps * stepBytes);
}

void BM_RecordedAgentOutput(benchmark::State& state) {
    floodThroughPane(state, recordedAgentOutput());
}
BENCHMARK(BM_RecordedAgentOutput)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state) {
    floodThroughPane(state, plainText());
}
BENCHMARK(BM_PlainText)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The application object has to exist before a benchmark runs, since the timer and
    // processEvents need it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
