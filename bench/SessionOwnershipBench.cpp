// Cost of reading a shared server's ownership file: the whole append-only file is parsed at every
// re-list of the server. Goal: both maps from 100,000 lines (about 10 MB) under 300 ms.
#include "PelicarteCore/presentation/SessionOwnership.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

// Records as the owner-recording program appends them, about 100 bytes each: sessions claimed
// by a handful of people, some relabelled, one in twenty released.
QString ownershipFile(int lineCount) {
    QStringList lines;
    lines.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        const QString session = QStringLiteral("agent-%1").arg(i % 2000, 5, 10, QChar(u'0'));
        const QString owner = i % 20 == 19 ? QString() : QStringLiteral("dev%1").arg(i % 7);
        lines.append(QStringLiteral(R"({"session":"%1","owner":"%2","at":"2025-03-04T05:%3:07Z",)"
                                    R"("by":"%2","label":"refactor parser step %4"})")
                         .arg(session, owner)
                         .arg(i % 60, 2, 10, QChar(u'0'))
                         .arg(i % 100));
    }
    return lines.join(u'\n') + u'\n';
}

void ParseBothMaps(benchmark::State& state) {
    const QString text = ownershipFile(int(state.range(0)));
    for (auto _ : state) {
        SessionOwnership::Maps maps = SessionOwnership::parseBoth(text);
        benchmark::DoNotOptimize(maps);
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(ParseBothMaps)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void ParseOwnersOnly(benchmark::State& state) {
    const QString text = ownershipFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SessionOwnership::parse(text));
}
BENCHMARK(ParseOwnersOnly)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
