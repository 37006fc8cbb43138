// Cost of reading a Claude Code transcript of 50 MB as the reading view fetches it: the full
// parse against decoding every line alone, the two cheap readings, and detection.
// Targets: parseWithDiagnostics under 0.5 s and within 3x of the decoding alone; latestTodos and
// salvageRecords each under 10 % of the parse; detect under 1 ms; peak memory of a parse under
// 3x the input (reported as the counter "peakOverInput").
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingTranscriptParser.h"

#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace pelicarte;

namespace {

constexpr qsizetype transcriptBytes = 50 * 1024 * 1024;

QString toolOutput(int size, int seed) {
    QString out;
    for (int line = 0; out.size() < size; ++line)
        out +=
            u"src/parser/lexer_%1.cpp:%2:  for (int i = 0; i < n; ++i) tokens.push_back(t);\\n"_qs
                .arg(seed)
                .arg(line);
    out.truncate(size);
    return out;
}

// Prompts, thinking, narration, tool calls with 1-2 KB results, to-do calls and a rare image.
QString claudeTranscript() {
    QString text;
    text.reserve(transcriptBytes + 200'000);
    const QString image = QString(120'000, u'A');
    for (int turn = 0; text.size() < transcriptBytes; ++turn) {
        const QString at =
            u"\"timestamp\":\"2026-03-02T09:%1:%2.000Z\""_qs.arg(turn / 60 % 60, 2, 10, QChar(u'0'))
                .arg(turn % 60, 2, 10, QChar(u'0'));
        text += u"{\"type\":\"user\","_qs + at +
                u",\"message\":{\"role\":\"user\",\"content\":\"Fix lexer test %1 and run the "
                u"suite\"}}\n"_qs.arg(turn);
        text += u"{\"type\":\"assistant\","_qs + at +
                u",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"thinking\","
                u"\"thinking\":\"The bound in lexer %1 looks off by one; check the loop.\"},"
                u"{\"type\":\"text\",\"text\":\"Let me look at the lexer.\"},"
                u"{\"type\":\"tool_use\",\"name\":\"Bash\",\"input\":{\"command\":\"rg -n "
                u"tokens src/parser/lexer_%1.cpp\"}}]}}\n"_qs.arg(turn);
        const QString result = turn % 400 == 0
                                   ? u"[{\"type\":\"image\",\"source\":{\"type\":\"base64\","
                                     u"\"media_type\":\"image/png\",\"data\":\""_qs +
                                         image + u"\"}}]"_qs
                                   : u'"' + toolOutput(1024 + (turn % 5) * 256, turn) + u'"';
        text += u"{\"type\":\"user\","_qs + at +
                u",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\","
                u"\"tool_use_id\":\"t%1\",\"content\":"_qs.arg(turn) +
                result + u"}]}}\n"_qs;
        if (turn % 25 == 0)
            text += u"{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"tool_use\","
                    u"\"name\":\"TodoWrite\",\"input\":{\"todos\":[{\"content\":\"Fix lexer "
                    u"%1\",\"status\":\"in_progress\"},{\"content\":\"Run the suite\","
                    u"\"status\":\"pending\"}]}}]}}\n"_qs.arg(turn);
        text += u"{\"type\":\"assistant\","_qs + at +
                u",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":"
                u"\"The loop in lexer %1 ran one step past the end; it stops at n now and the "
                u"suite passes.\"}]}}\n"_qs.arg(turn);
    }
    return text;
}

const QString& transcript() {
    static const QString text = claudeTranscript();
    return text;
}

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
