// Cost of the reading view's markdown tools and of the transcript export.
// Targets: parseBlocks and the three inline rewriters over a 1 MB message of realistic markdown in
// under 20 ms; 200 KB lines of "[", of "`" and of "_" within 2x a 200 KB line of prose;
// renderDocument of the parsers' 50 MB transcript within 1.5x of its parse.
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/ReadingMarkdown.h"
#include "PelicarteCore/reading/ReadingTranscriptHTML.h"

#include "ClaudeBenchTranscript.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

// Headings, prose with addresses, paths and identifiers, lists, a table and a code block, with
// the odd non-ASCII character, repeated to 1 MB.
QString markdownMessage() {
    QString text;
    for (int section = 0; text.size() < 1024 * 1024; ++section) {
        const QString n = QString::number(section);
        text += u"## Step "_qs + n + u": fix the parser_state handling\n\n"_qs;
        text += u"The bug is in /home/dev/src/parser/lexer_"_qs + n +
                u".cpp, where `next_token()` reads past the buffer — see "
                u"https://github.com/org/repo/issues/"_qs +
                n +
                u" and docs.example.com/lexer for the contract. I changed *read_until* so "
                u"it stops at the **end marker**; [the PR](https://example.com/pr/"_qs +
                n + u") has details.\nRunning tests in build/debug now.\n\n"_qs;
        text += u"- updated `tokenize_input` in src/lexer.cpp\n- added test_case_"_qs + n +
                u" (see /tmp/out.log)\n- café naïve résumé\n\n"_qs;
        text += u"1. build with cmake --build build\n2) run ctest -R lexer_"_qs + n + u"\n\n"_qs;
        text += u"| File | Change | Lines |\n|:---|:---:|---:|\n| src/lexer.cpp | bounds "
                u"\\| checks | 12 |\n| tests/lexer_test.cpp | new_case | 40 |\n\n"_qs;
        text += u"```cpp\nfor (int i = 0; i < n; ++i) {\n    tokens.push_back(read_token(i));\n"
                u"}\n```\n\n"_qs;
    }
    return text;
}

const QString& message() {
    static const QString text = markdownMessage();
    return text;
}

void ParseBlocks(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingMarkdown::parseBlocks(message()));
}
BENCHMARK(ParseBlocks)->Unit(benchmark::kMillisecond);

void LinkifyBareURLs(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingMarkdown::linkifyBareURLs(message()));
}
BENCHMARK(LinkifyBareURLs)->Unit(benchmark::kMillisecond);

void LinkifyAbsolutePaths(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingMarkdown::linkifyAbsolutePaths(message()));
}
BENCHMARK(LinkifyAbsolutePaths)->Unit(benchmark::kMillisecond);

void EscapeIntraWordUnderscores(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingMarkdown::escapeIntraWordUnderscores(message()));
}
BENCHMARK(EscapeIntraWordUnderscores)->Unit(benchmark::kMillisecond);

// What the reading view does with one message: blocks, then the rewriters in turn.
void WholeMessage(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadingMarkdown::parseBlocks(message()));
        benchmark::DoNotOptimize(ReadingMarkdown::escapeIntraWordUnderscores(
            ReadingMarkdown::linkifyAbsolutePaths(ReadingMarkdown::linkifyBareURLs(message()))));
    }
}
BENCHMARK(WholeMessage)->Unit(benchmark::kMillisecond);

// One 200 KB line: 0 prose, 1 "[", 2 "`", 3 "_", through the blocks and all three rewriters.
void LongLine(benchmark::State& state) {
    constexpr qsizetype length = 200 * 1024;
    QString line;
    switch (state.range(0)) {
    case 0:
        while (line.size() < length)
            line += u"the lexer reads tokens until the end marker and then stops cleanly "_qs;
        line.truncate(length);
        break;
    case 1:
        line = QString(length, u'[');
        break;
    case 2:
        line = QString(length, u'`');
        break;
    default:
        line = QString(length, u'_');
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadingMarkdown::parseBlocks(line));
        benchmark::DoNotOptimize(ReadingMarkdown::escapeIntraWordUnderscores(
            ReadingMarkdown::linkifyAbsolutePaths(ReadingMarkdown::linkifyBareURLs(line))));
    }
}
BENCHMARK(LongLine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void TranscriptParse(benchmark::State& state) {
    const QString& text = claudeBenchTranscript::transcript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClaudeTranscriptParser::parseWithDiagnostics(text));
}
BENCHMARK(TranscriptParse)->Unit(benchmark::kMillisecond);

void TranscriptExport(benchmark::State& state) {
    const QString& text = claudeBenchTranscript::transcript();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingTranscriptHTML::renderDocument(text, true, u"bench"_qs));
}
BENCHMARK(TranscriptExport)->Unit(benchmark::kMillisecond);

// The export's own share: the messages parsed once, then only the document built.
void TranscriptRenderOnly(benchmark::State& state) {
    const QList<ReadingMessage> messages =
        ClaudeTranscriptParser::parseWithDiagnostics(claudeBenchTranscript::transcript()).messages;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReadingTranscriptHTML::renderDocument(messages, u"Claude"_qs, true, u"bench"_qs));
    state.counters["messages"] = double(messages.size());
}
BENCHMARK(TranscriptRenderOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
