// Cost of parsing whole transcripts as the reading view fetches them: Codex and Antigravity
// JSON Lines of 50 MB in under 0.5 s each, a 20 MB Gemini session document in under 0.4 s, and
// peak memory under three times the input. The line-decoding floor is reported beside them, as
// the JSON reader alone sets most of the cost and varies with the machine.
#include "PelicarteCore/reading/AntigravityTranscriptParser.h"
#include "PelicarteCore/reading/CodexTranscriptParser.h"
#include "PelicarteCore/reading/GeminiTranscriptParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace pelicarte;

namespace {

// Compared with QString::size(), which counts UTF-16 units. The generated text is ASCII, so a unit
// equals one byte of the file as stored, while the QString holding it takes twice as much memory.
constexpr qsizetype jsonLinesBytes = 50 << 20;
constexpr qsizetype geminiBytes = 20 << 20;

// A tool output of 1 to 2 KB that reads like build and test logs.
QString benchToolOutput(int i) {
    QString out;
    // The target length runs from 1024 to 2047 and depends on i alone, so each run parses the same
    // text: i = 30 gives 1024 + 1110 % 1024 = 1110. Whole lines are appended until it is reached,
    // so the result can pass it by part of a line. Each line ends in a backslash and an n, not a
    // real line break, so the Codex and Antigravity generators can paste it into a JSON string
    // without splitting the record.
    while (out.size() < 1024 + (i * 37) % 1024)
        out += QStringLiteral("tests/test_parser.py::test_case_%1 PASSED [ %2%]\\n")
                   .arg(out.size() + i)
                   .arg(i % 100);
    return out;
}

QString benchLine(const QString& json) {
    return json + QLatin1Char('\n');
}

// Each round adds reasoning, a tool call, its output and an answer, with a user message before
// them in every tenth round. The call and its output share call_%1, which pairs them.
QString codexRollout() {
    QString text = benchLine(QStringLiteral(
        R"({"timestamp":"2026-12-17T10:00:00.000Z","type":"session_meta","payload":{"cwd":"/home/dev/app","cli_version":"0.77.0"}})"));
    // The size is tested only between rounds, so the text ends on a complete round, slightly over
    // the target.
    for (int i = 0; text.size() < jsonLinesBytes; ++i) {
        // Round 3725 gives 10:02:05.725. Minutes and seconds wrap after 3,600 rounds, so times
        // repeat and are not in order over the whole text.
        const QString time = QStringLiteral("\"timestamp\":\"2026-12-17T10:%1:%2.%3Z\"")
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 1000, 3, 10, QLatin1Char('0'));
        // Leaves the outer object open after "payload": each record below supplies the payload and
        // the final brace that closes it.
        const QString item =
            QStringLiteral("{%1,\"type\":\"response_item\",\"payload\":").arg(time);
        if (i % 10 == 0)
            text += benchLine(
                item +
                QStringLiteral(
                    R"({"type":"message","role":"user","content":[{"type":"input_text","text":"Fix the failing test number %1 in tests/test_parser.py"}]}})")
                    .arg(i));
        text += benchLine(
            item +
            QStringLiteral(
                R"({"type":"reasoning","summary":[{"type":"summary_text","text":"**Checking step %1**\n\nI should run the focused test before editing."}],"encrypted_content":"gAAAAABo3xYz"}})")
                .arg(i));
        // The arguments are JSON text inside a JSON string, hence the escaped quotes, which the
        // raw literal keeps as written. One arg(i) fills both %1 markers, the test case and the
        // call id.
        text += benchLine(
            item +
            QStringLiteral(
                R"({"type":"function_call","name":"shell","arguments":"{\"command\":\"pytest -q tests/test_parser.py -k case_%1\",\"workdir\":\"/home/dev/app\"}","call_id":"call_%1"}})")
                .arg(i));
        // The tool output goes in last, so its own percent signs are not searched for markers.
        text += benchLine(
            item +
            QStringLiteral(R"({"type":"function_call_output","call_id":"call_%1","output":"%2"}})")
                .arg(i)
                .arg(benchToolOutput(i)));
        text += benchLine(
            item +
            QStringLiteral(
                R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"Case %1 passes now: the parser keeps carriage returns out of the tokens, and the focused run is green."}]}})")
                .arg(i));
    }
    return text;
}

QString antigravityTranscript() {
    QString text;
    for (int i = 0; text.size() < jsonLinesBytes; ++i) {
        // Holds the whole created_at member, name included, and is spliced in at %1 of each
        // record.
        const QString time = QStringLiteral("\"created_at\":\"2026-12-17T11:%1:%2Z\"")
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        if (i % 10 == 0)
            text += benchLine(
                QStringLiteral(
                    R"({"type":"USER_INPUT",%1,"content":"<USER_REQUEST>\nAdd option %2 to the CLI\n</USER_REQUEST>\n<ADDITIONAL_METADATA>workspace /home/dev/tool</ADDITIONAL_METADATA>"})")
                    .arg(time)
                    .arg(i));
        text += benchLine(
            QStringLiteral(
                R"({"type":"PLANNER_RESPONSE",%1,"content":"I'll check how option %2 is parsed.","tool_calls":[{"name":"view_file","args":{"file_path":"/home/dev/tool/cli_%2.py"}},{"name":"run_command","args":{"command":"python -m tool --help"}}]})")
                .arg(time)
                .arg(i));
        // Unlike the Codex output, this record carries no call id; only its place after the
        // planner's calls relates it to them.
        text += benchLine(QStringLiteral(R"({"type":"TOOL_RESULT",%1,"content":"%2"})")
                              .arg(time)
                              .arg(benchToolOutput(i)));
        text += benchLine(
            QStringLiteral(
                R"({"type":"PLANNER_RESPONSE",%1,"content":"Option %2 is wired into the parser.\n\nIt prints each file as it is processed."})")
                .arg(time)
                .arg(i));
    }
    return text;
}

QByteArray geminiDocument() {
    QJsonArray messages;
    // A running estimate, as the array does not tell its serialized length while it grows.
    qsizetype size = 0;
    for (int i = 0; size < geminiBytes; ++i) {
        const QString time = QStringLiteral("2026-12-17T09:%1:%2.000Z")
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        // The question takes the even id and the reply the odd one after it: round 3 gives "6" and
        // "7".
        messages.append(QJsonObject{{"id", QString::number(i * 2)},
                                    {"timestamp", time},
                                    {"type", "user"},
                                    {"content", QStringLiteral("Why does build %1 fail?").arg(i)}});
        const QString output = benchToolOutput(i);
        messages.append(QJsonObject{
            {"id", QString::number(i * 2 + 1)},
            {"timestamp", time},
            {"type", "gemini"},
            {"content", QStringLiteral("Build %1 fails because the bundler option was renamed; "
                                       "removing it fixes the build.")
                            .arg(i)},
            {"thoughts", QJsonArray{QJsonObject{{"subject", "Inspecting the build"},
                                                {"description", "The error names the config."}}}},
            {"toolCalls",
             QJsonArray{QJsonObject{
                 {"name", "read_file"},
                 {"args", QJsonObject{{"file_path", "/home/dev/site/vite.config.ts"}}},
                 {"result", QJsonArray{QJsonObject{
                                {"functionResponse", QJsonObject{{"output", output}}}}}}}}}});
        // A flat 700 covers everything in the round besides the tool output, so the document's
        // real size only approximates geminiBytes.
        size += 700 + output.size();
    }
    // Indented output spreads the one document over many lines, so it has to be parsed whole.
    return QJsonDocument(QJsonObject{{"sessionId", "6f1c2d3e"}, {"messages", messages}})
        .toJson(QJsonDocument::Indented);
}

// The process's peak resident size so far against the input: an upper bound for one parse.
void reportPeak(benchmark::State& state, qsizetype inputBytes) {
    // The peak never falls during a process, so a later benchmark also reports what earlier ones
    // reached, and building the input counts too. Run one benchmark by itself for its own figure.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so this yields MiB.
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
    state.counters["input_MB"] = double(inputBytes) / (1 << 20);
}

// The floor the parsers stand on: every line of the same text cut out, converted and decoded by
// the JSON reader alone.
void DecodeCodexLinesOnly50MB(benchmark::State& state) {
    const QString text = codexRollout();
    for (auto _ : state) {
        // Steps past each newline: in "ab\ncd" the slices are 0 to 2 and 3 to 5. The fallback to
        // text.size() serves a last line without a newline.
        for (qsizetype start = 0, end = 0; start < text.size(); start = end + 1) {
            end = text.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = text.size();
            benchmark::DoNotOptimize(
                QJsonDocument::fromJson(QStringView(text).sliced(start, end - start).toUtf8()));
        }
    }
}
// A fixed three iterations keeps the run short with inputs this large.
BENCHMARK(DecodeCodexLinesOnly50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void ParseCodex50MB(benchmark::State& state) {
    const QString text = codexRollout();
    for (auto _ : state)
        benchmark::DoNotOptimize(CodexTranscriptParser::parse(text));
    // Two bytes per UTF-16 unit, so input_MB shows about 100 for the 50 MB transcript.
    reportPeak(state, text.size() * 2);
}
BENCHMARK(ParseCodex50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void ParseAntigravity50MB(benchmark::State& state) {
    const QString text = antigravityTranscript();
    for (auto _ : state)
        benchmark::DoNotOptimize(AntigravityTranscriptParser::parse(text));
    reportPeak(state, text.size() * 2);
}
BENCHMARK(ParseAntigravity50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void ParseGeminiDocument20MB(benchmark::State& state) {
    // Converted before the timed loop, so the time excludes decoding UTF-8 to UTF-16.
    const QString text = QString::fromUtf8(geminiDocument());
    for (auto _ : state)
        benchmark::DoNotOptimize(GeminiTranscriptParser::parse(text));
    reportPeak(state, text.size() * 2);
}
BENCHMARK(ParseGeminiDocument20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same document handed over as UTF-8 bytes, so comparing it with ParseGeminiDocument20MB shows
// what the input form costs.
void ParseGeminiDocument20MBFromBytes(benchmark::State& state) {
    const QByteArray bytes = geminiDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(GeminiTranscriptParser::parse(QByteArrayView(bytes)));
    // Already a byte count, hence no doubling.
    reportPeak(state, bytes.size());
}
BENCHMARK(ParseGeminiDocument20MBFromBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
