// Cost of classifying one pane: the sampler runs detect for every open pane every 8 seconds.
#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/ComposerChecks.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/status/SpokenLineExtractor.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

const QString esc = QStringLiteral("\x1b");

// 200 lines as tmux captures them with escapes kept: a coloured transcript of tool calls and
// prose, then the agent's bottom box and footer.
QString paneCapture(const QString& bottom) {
    QStringList lines;
    // The size is tested once per pass and a pass adds six lines, so the loop ends at 198 and not
    // at 194, after 33 passes (i from 0 to 32). The four entries below bring the list to 202.
    for (int i = 0; lines.size() < 200 - 6; ++i) {
        lines.append(esc + "[38;5;231m● " + esc + "[1mBash" + esc + "[22m(ctest -R lexer_" +
                     QString::number(i) + ")" + esc + "[39m");
        lines.append(esc + "[38;5;246m  ⎿  Test project /home/dev/src/parser/build" + esc + "[39m");
        // One arg call fills all three %1 markers: i = 7 gives "7/42 Test #7: lexer_7".
        lines.append(
            QStringLiteral("     %1/42 Test #%1: lexer_%1 ..........   Passed    0.01 sec").arg(i));
        lines.append(QString());
        lines.append(esc +
                     "[38;5;231m● The lexer handles the escaped quote now; next I will look "
                     "at the tokenizer's loop bound in parser.cpp line " +
                     QString::number(100 + i) + "." + esc + "[39m");
        lines.append(QString());
    }
    lines.append(esc + "[38;5;244m" + QString(100, u'─') + esc + "[39m");
    // The bottom may hold line breaks of its own; it is one entry here but then adds more than one
    // line to the joined text.
    lines.append(bottom);
    lines.append(esc + "[38;5;244m" + QString(100, u'─') + esc + "[39m");
    lines.append(esc + "[38;5;220m  ⏵⏵ auto mode on" + esc + "[38;5;248m (shift+tab to cycle)" +
                 esc + "[39m");
    return lines.join(u'\n');
}

// The caller builds the capture before the loop starts, so the timing covers detect and the making
// of its argument, not the building of the text. The agent counts as seen and alive in every case;
// only the screen and the command vary.
void run(benchmark::State& state, const QString& capture, std::optional<QString> command) {
    const QString tail = capture;
    for (auto _ : state) {
        auto verdict = SessionStatus::detect({.scrollbackTail = tail,
                                              .hasEverSeenAgent = true,
                                              .currentCommand = command,
                                              .agentProcessAlive = true});
        // Marks the verdict as used, so the compiler cannot drop the call as having no effect.
        benchmark::DoNotOptimize(verdict);
    }
}

void DetectReady(benchmark::State& state) {
    // An idle prompt: the sign, a no-break space, then one blank in reverse video, which a
    // terminal shows as a block cursor.
    run(state, paneCapture(esc + "[39m❯\u00A0" + esc + "[7m " + esc + "[0m"),
        QStringLiteral("claude"));
}
BENCHMARK(DetectReady)->Unit(benchmark::kMicrosecond);

void DetectBusy(benchmark::State& state) {
    // Two lines go between the rules here, the progress line and the empty prompt under it.
    run(state,
        paneCapture(QStringLiteral("✢ Cultivating… (5s · ↓ 11 tokens) · esc to interrupt\n❯ ")),
        QStringLiteral("claude"));
}
BENCHMARK(DetectBusy)->Unit(benchmark::kMicrosecond);

// Nothing recognised: every step runs.
void DetectUnrecognised(benchmark::State& state) {
    // No command is passed either, so the verdict cannot lean on the agent's name.
    run(state, paneCapture(QStringLiteral("building target 7 of 9")), std::nullopt);
}
BENCHMARK(DetectUnrecognised)->Unit(benchmark::kMicrosecond);

// What the sampler computes per pane besides the verdict.
void SampleExtras(benchmark::State& state) {
    const QString tail = paneCapture(esc + "[39m❯\u00A0" + esc + "[7m " + esc + "[0m");
    // The three calls share one timing, so the figure is their sum for one pane.
    for (auto _ : state) {
        benchmark::DoNotOptimize(SessionStatus::stableOutputSignature(tail));
        benchmark::DoNotOptimize(SessionStatus::inputDraftIsDimGhost(tail));
        benchmark::DoNotOptimize(SessionStatus::runningSubagentCount(tail));
    }
}
BENCHMARK(SampleExtras)->Unit(benchmark::kMicrosecond);

// The extractor sits in every pane's byte pump.
void SpokenLinePassThrough(benchmark::State& state) {
    const QByteArray chunk = paneCapture(QStringLiteral("❯ ")).toUtf8().repeated(32);
    for (auto _ : state) {
        // A new extractor per iteration keeps state left by one chunk from reaching the next; its
        // construction is timed too.
        SpokenLineExtractor extractor;
        benchmark::DoNotOptimize(extractor.process(chunk));
    }
    // Counts UTF-8 bytes, so a sign such as ● weighs three, and lets the library report a
    // throughput.
    state.SetBytesProcessed(state.iterations() * chunk.size());
}
BENCHMARK(SpokenLinePassThrough)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
