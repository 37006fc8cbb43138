// Cost of masking secrets in tool details (every detail of every parsed transcript passes the
// redactor) and of the render fingerprint the reading view takes on every refresh.
// Targets: 10,000 details in under 100 ms, a 32 KB text dense with assignments in under 5 ms,
// the fingerprint of 5,000 messages in under 2 ms.
#include "../tests/PelicarteCore/reading/SecretSamples.h"
#include "PelicarteCore/reading/ReadingSecretRedactor.h"
#include "PelicarteCore/reading/ReadingViewState.h"

#include <benchmark/benchmark.h>

using namespace pelicarte;
using pelicarte::test::SecretSamples;

namespace {

// 60 % plain paths and commands, 40 % details that carry a secret.
QStringList toolDetails(int count) {
    SecretSamples samples;
    QStringList details;
    // Counts rounds, not details: each round adds ten entries, six plain and four with a secret,
    // so 10,000 details take 1,000 rounds. An entry added to or dropped from the chain shifts the
    // 60/40 mix.
    for (int i = 0; details.size() < count; ++i) {
        const QString n = QString::number(i);
        details << u"/home/dev/src/parser/lexer_"_qs + n + u".cpp"_qs
                << u"ctest --test-dir build -R lexer_"_qs + n
                << u"rg -n \"fn parse_"_qs + n + u"\" src/"_qs
                << u"git diff HEAD~1 -- src/tokenizer.rs"_qs << u"npm run build -- --watch"_qs
                << u"ls -la /var/log/app"_qs
                << u"curl -H 'Authorization: Bearer "_qs + samples.openAIProjectKey() +
                       u"' https://api.example.com/v1/models"_qs
                << u"export DATABASE_URL=postgres://app:"_qs + samples.alphanumerics(16) +
                       u"@db.internal:5432/app"_qs
                << u"OPENAI_API_KEY="_qs + samples.openAIProjectKey() + u" python run.py"_qs
                << u"gh auth login --with-token <<< "_qs + samples.githubToken();
    }
    // The loop only stops between rounds and can overshoot: a count of 25 ends with 30 entries,
    // cut here to 25. A multiple of ten loses nothing.
    details.resize(count);
    return details;
}

void RedactToolDetails(benchmark::State& state) {
    // Built before the timed loop, so making the samples is not counted. One iteration redacts the
    // whole list, which makes the reported time directly comparable to the 100 ms target.
    const QStringList details = toolDetails(10'000);
    for (auto _ : state) {
        for (const QString& detail : details)
            benchmark::DoNotOptimize(ReadingSecretRedactor::redact(detail));
    }
}
BENCHMARK(RedactToolDetails)->Unit(benchmark::kMillisecond);

// An environment listing of 32,768 bytes: a pass gives up after 128 matches.
void RedactDenseAssignments(benchmark::State& state) {
    SecretSamples samples;
    QString text;
    for (int i = 0; text.size() < 32'768; ++i)
        text += u"SERVICE_"_qs + QString::number(i) + u"_TOKEN="_qs + samples.alphanumerics(20) +
                u"\n"_qs;
    // The last line appended usually runs past the limit, so the cut can fall inside an
    // assignment. The text is pure ASCII, so 32,768 UTF-16 units are also 32,768 bytes in UTF-8.
    text.truncate(32'768);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingSecretRedactor::redact(text));
}
// In microseconds, so the 5 ms target reads as 5,000 here.
BENCHMARK(RedactDenseAssignments)->Unit(benchmark::kMicrosecond);

// 32,768 bytes with 120 credential assignments, each masked one by one.
void RedactManyAssignments(benchmark::State& state) {
    SecretSamples samples;
    QString text;
    // The count stays below the 128 matches at which a pass gives up. The 200 dots on each line
    // stretch so few assignments to about the same length as the dense text, so the two results
    // can be compared.
    for (int i = 0; i < 120; ++i)
        text += u"PASSWORD_"_qs + QString::number(i) + u"="_qs + samples.alphanumerics(20) +
                u" make build in /home/dev/src/project/module "_qs + QString(200, u'.') + u"\n"_qs;
    text.truncate(32'768);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingSecretRedactor::redact(text));
}
BENCHMARK(RedactManyAssignments)->Unit(benchmark::kMicrosecond);

void FingerprintMessages(benchmark::State& state) {
    QList<ReadingMessage> messages;
    // A fixed start, not the current time, gives every run the same timestamps, one second apart.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    for (int i = 0; i < 5'000; ++i)
        messages << ReadingMessage{i,
                                   i % 2 ? ReadingRole::assistant : ReadingRole::user,
                                   u"The lexer handles the escaped quote now; next I will look "
                                   u"at the tokenizer's loop bound in parser.cpp line "_qs +
                                       QString::number(i),
                                   {u"Checking the loop bound first."_qs},
                                   {},
                                   start.addSecs(i),
                                   {ReadingToolDescriptor(u"Bash"_qs, u"ctest -R lexer"_qs)}};
    // Positional initialisation: the values must follow the declaration order of the fields. The
    // view is built once, so only the fingerprint is timed.
    const ReadingViewState view{{ReadingViewContent::Messages{messages, false}},
                                false,
                                std::nullopt,
                                {},
                                {},
                                0,
                                0,
                                false,
                                false};
    for (auto _ : state)
        benchmark::DoNotOptimize(view.renderFingerprint());
}
BENCHMARK(FingerprintMessages)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main at global scope, outside the unnamed namespace, and runs the benchmarks registered
// above; --benchmark_filter picks some of them.
BENCHMARK_MAIN();
