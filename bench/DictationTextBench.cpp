// Cost of the cloud path's text logic over a two-hour dictation run: 1,500 utterances, each a
// final that the next final revises, 3,000 finals and about 100,000 assembled characters, with
// the text still to type planned at each end of speech.
// Target: the whole run in under 100 ms. Walking the assembled text for every final (about
// 0.7 ms per walk over 100,000 characters) would cost about a second.
#include "PelicarteCore/dictation/CloudDictationAssembler.h"
#include "PelicarteCore/dictation/DictationStreamPlanner.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

struct Utterance {
    QString firstFinal;
    QString revisedFinal;
};

// Sentences of about 66 characters with a few accented letters and an emoji now and then.
QList<Utterance> twoHourRun() {
    const QStringList openings{"Let us refactor the parser module", "Please run the café build",
                               "Open the logs for the staging server",
                               "Add a test for the 🙂 case"};
    QList<Utterance> run;
    for (int i = 0; i < 1'500; ++i) {
        const QString opening = openings[i % openings.size()];
        const QString n = QString::number(i);
        run.append({opening + " and then step " + n,
                    opening + " and then check step " + n + " twice today."});
    }
    return run;
}

void IngestTwoHourRun(benchmark::State& state) {
    const QList<Utterance> run = twoHourRun();
    qsizetype assembled = 0;
    for (auto _ : state) {
        CloudDictationAssembler assembler;
        QString emitted;
        for (const Utterance& utterance : run) {
            assembler.ingestFinal(utterance.firstFinal);
            assembler.ingestFinal(utterance.revisedFinal);
            emitted += DictationStreamPlanner::delta({.emitted = emitted, .full = assembler.text});
        }
        assembled = assembler.text.size();
        benchmark::DoNotOptimize(emitted);
    }
    state.counters["assembled_chars"] = double(assembled);
}

} // namespace

BENCHMARK(IngestTwoHourRun)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
