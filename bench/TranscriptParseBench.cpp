// Cost of reading a Claude Code transcript of 50 MB as the reading view fetches it: the full
// parse against decoding every line alone, the two cheap readings, and detection.
// Targets: parseWithDiagnostics under 0.5 s and within 3x of the decoding alone; latestTodos and
// salvageRecords each under 10 % of the parse; detect under 1 ms; peak memory of a parse under
// 3x the input (reported as the counter "peakOverInput").
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"

#include "ClaudeBenchTranscript.h"

#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace pelicarte;

namespace {

using claudeBenchTranscript::transcript;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
double statusKiB(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// How far the resident size rose above where it stood before `run`, in bytes: the kernel's
// peak mark is reset first.
template <typename Run> double peakGrowthBytes(Run&& run) {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const double before = statusKiB("VmRSS");
    run();
    return (statusKiB("VmHWM") - before) * 1024.0;
}

void DecodeEveryLineOnly(benchmark::State& state) {
    const QString& text = transcript();
    for (auto _ : state) {
        qsizetype objects = 0;
        for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts))
            objects += QJsonDocument::fromJson(line.toUtf8()).isObject();
        benchmark::DoNotOptimize(objects);
    }
}
BENCHMARK(DecodeEveryLineOnly)->Unit(benchmark::kMillisecond);

void ParseWithDiagnostics(benchmark::State& state) {
    const QString& text = transcript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClaudeTranscriptParser::parseWithDiagnostics(text));
    // The input and the parse together, against the input's size in UTF-16 as it arrives.
    const double inputBytes = double(text.size()) * 2;
    state.counters["peakOverInput"] =
        (inputBytes + peakGrowthBytes([&] {
             benchmark::DoNotOptimize(ClaudeTranscriptParser::parseWithDiagnostics(text));
         })) /
        inputBytes;
}
BENCHMARK(ParseWithDiagnostics)->Unit(benchmark::kMillisecond);

void ParseWithDiagnosticsFromBytes(benchmark::State& state) {
    const QByteArray bytes = transcript().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClaudeTranscriptParser::parseWithDiagnostics(bytes));
}
BENCHMARK(ParseWithDiagnosticsFromBytes)->Unit(benchmark::kMillisecond);

void LatestTodos(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ClaudeTranscriptParser::latestTodos(transcript()));
}
BENCHMARK(LatestTodos)->Unit(benchmark::kMillisecond);

// A transcript that gave no messages is listed from its start and stops at the cap.
void SalvageRecords(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ClaudeTranscriptParser::salvageRecords(
            transcript(), ClaudeTranscriptParser::salvageRecordCap));
}
BENCHMARK(SalvageRecords)->Unit(benchmark::kMillisecond);

void Detect(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingTranscriptParser::detect(transcript(), true));
}
BENCHMARK(Detect)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
