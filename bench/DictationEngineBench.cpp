// A 30-minute on-device dictation through the engine's chunk handling with a counting typer:
// 18,000 growing hypotheses, a recognition boundary every 8 seconds, about 30,000 typed
// characters. Only the last 1,000 chunks are timed, when the typed text is longest. Target: under
// 0.5 ms a chunk, which no chunk can meet if it walks the whole typed text.
#include "DictationKit/cloud/StreamClock.h"
#include "DictationKit/engine/CountingTyper.h"
#include "DictationKit/engine/DictationEngine.h"
#include "DictationKit/engine/EngineFakes.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "DictationKit/preferences/DictationPreferences.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace dictation;
using namespace dictation::testing;

namespace {

constexpr int chunksPerSecond = 10;
constexpr int totalChunks = 30 * 60 * chunksPerSecond;
constexpr int chunksPerSegment = 8 * chunksPerSecond;
constexpr int timedChunks = 1000;

// Time moves a tenth of a second with every chunk; nothing delayed ever falls due.
class SteppingClock : public StreamClock {
public:
    QDateTime now() const override { return now_; }
    void after(std::chrono::milliseconds, QObject*, std::function<void()>) override {}
    void step() { now_ = now_.addMSecs(1000 / chunksPerSecond); }

private:
    QDateTime now_ = QDateTime::currentDateTimeUtc();
};

// One segment's words, about 133 characters, with an accented word and an emoji now and then.
QStringList segmentWords(int segment) {
    static const QStringList pool{"we",     "should", "move",  "the",     "café", "launch",
                                  "to",     "next",   "week",  "because", "the",  "reviews",
                                  "🙂",   "are",    "still", "open",    "and",  "nobody",
                                  "signed", "off",    "yet"};
    QStringList words;
    int length = 0;
    for (int i = segment; length < 128; ++i) {
        words.append(pool[i % pool.size()]);
        length += int(words.last().size()) + 1;
    }
    return words;
}

// The recogniser's chunk number i: a growing hypothesis whose last word is sometimes still a
// guess, or the boundary that ends the segment.
LiveTranscriptChunk hypothesis(int i) {
    const int segment = i / chunksPerSegment;
    const int step = i % chunksPerSegment;
    if (step == chunksPerSegment - 1)
        return {.text = {}, .segmentBoundary = true};
    const QStringList words = segmentWords(segment);
    const qsizetype shown =
        std::max<qsizetype>(1, words.size() * (step + 1) / (chunksPerSegment - 1));
    QStringList heard = words.mid(0, shown);
    if (step % 7 == 3)
        heard.last() = heard.last() + "s";
    return {.text = heard.join(u' ')};
}

void OnDeviceHalfHour(benchmark::State& state) {
    QTemporaryDir home;
    DictationDiagnosticLog::setLogsDirectoryOverride(home.path() + "/logs");
    QSettings settings(home.path() + "/settings.ini", QSettings::IniFormat);
    DictationPreferences preferences("bench", settings);
    const KeystrokeTyping::Target editor = application(4242, "org.example.Editor");
    StubTracker tracker(&editor);
    SilentAnnouncer announcer;
    long long typed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CountingTyper typer;
        typer.recording = false;
        auto clock = std::make_shared<SteppingClock>();
        DictationEngine::Environment env;
        env.clock = clock;
        env.isTerminated = [](const RunningApplication&) { return false; };
        DictationEngine engine(preferences, typer, tracker, announcer, false, std::move(env));
        for (int i = 0; i < totalChunks - timedChunks; ++i) {
            engine.handleLiveChunk(hypothesis(i), EffectiveDictationMode::local);
            clock->step();
        }
        state.ResumeTiming();
        for (int i = totalChunks - timedChunks; i < totalChunks; ++i) {
            engine.handleLiveChunk(hypothesis(i), EffectiveDictationMode::local);
            clock->step();
        }
        state.PauseTiming();
        typed = typer.field.size();
        DictationDiagnosticLog::waitForPendingWrites();
        state.ResumeTiming();
    }
    state.counters["typed_characters"] = double(typed);
    // Seconds of one timed chunk.
    state.counters["per_chunk"] =
        benchmark::Counter(double(state.iterations()) * timedChunks,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
}
BENCHMARK(OnDeviceHalfHour)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
