// Wall time and GUI-thread CPU time of the reading state of a Claude Code session whose 3 MB
// transcript lies on the loopback sshd: the first call (fetch and parse) and the calls after it
// with the file unchanged (one small command, the memo's messages, no parse), over in-process
// connections and over /usr/bin/ssh sharing one control master. As in the app, a status sweep has
// sampled the pane shortly before, so the calls find its sample in the cache (the fixture's clock
// stands still, so it stays under 10 s old).
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/titles/SessionTitles.h"

#include "LoopbackModelBench.h"

#include "PelicarteCore/reading/ReadingFetchEnvelope.h"

#include "support/model/AppModelFixture.h"
#include "support/model/SampledValues.h"

#include <QDir>
#include <QFile>

#include <ctime>

using namespace pelicarte;
using pelicarte::testing::SshServer;

namespace {

// Names the transcript file, is noted as the session's conversation and is passed to the direct
// reads. All three must agree for the transcript to be found.
const QString conversation = QStringLiteral("5b1d7c3e-0f2a-4e6b-8c9d-1a2b3c4d5e6f");

// Counts only the CPU time of the calling thread: waiting for the server and work on other threads
// are left out. A reading of 2 s and 500,000,000 ns gives 2500 ms.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// About 3 MB of prompts and answers with 1 KB tool results.
QByteArray transcriptOfThreeMegabytes() {
    QByteArray text;
    // A plain letter needs no JSON escaping, so the block can be pasted into the string as it is.
    const QByteArray output(1024, 'r');
    // The size is checked before each turn, so the text ends with a complete turn, slightly past
    // 3,000,000 bytes. One turn is three JSON lines: the prompt, the answer with its tool call,
    // and the tool's result.
    for (int turn = 0; text.size() < 3'000'000; ++turn) {
        const QByteArray n = QByteArray::number(turn);
        text += "{\"type\":\"user\",\"uuid\":\"u" + n +
                "\",\"message\":{\"role\":\"user\",\"content\":\"Fix lexer test " + n + "\"}}\n";
        text += "{\"type\":\"assistant\",\"uuid\":\"a" + n +
                "\",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\","
                "\"text\":\"Looking at lexer " +
                n + ".\"},{\"type\":\"tool_use\",\"id\":\"t" + n +
                "\",\"name\":\"Bash\",\"input\":{\"command\":\"rg -n tokens\"}}]}}\n";
        // The result points to the call by the same id: in turn 7 both carry "t7".
        text += "{\"type\":\"user\",\"uuid\":\"r" + n +
                "\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\","
                "\"tool_use_id\":\"t" +
                n + "\",\"content\":\"" + output + "\"}]}}\n";
    }
    return text;
}

// Starts the server, writes the transcript straight to the local disk under the key user's home,
// and opens the detached tmux session "read" that the benchmarks address.
struct Loopback {
    SshServer server;
    Loopback() {
        server.start();
        const QString path =
            server.keyUserHome() + "/.claude/projects/-srv-bench/" + conversation + ".jsonl";
        // QFile creates the file but not its folders, so the path must exist before the open.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(transcriptOfThreeMegabytes());
        file.close();
        server.runAsKeyUser("tmux new-session -d -s read");
    }
};

// Made at the first call and kept until the process exits, so all benchmarks share one server and
// one transcript. The callers reach it before their timed loops, which keeps the setup out of the
// figures.
Loopback& loopback() {
    static Loopback made;
    return made;
}

// Shared body of the four whole-call benchmarks. Each run gets its own fixture and model, so no
// memo carries over from one to the next; only the server is shared.
void readingState(benchmark::State& state, bool unchanged, bool systemSsh) {
    SshServer& server = loopback().server;
    pelicarte::testing::AppModelFixture fixture;
    const Server box = bench::makeModelOnLoopback(fixture, server, systemSsh);
    AppModel& model = *fixture.model;
    // The agent kind, the conversation, the sweep and the calls must all name this same server and
    // session, or the call would not find what was prepared for it.
    const SessionStateKey key{box.id, QStringLiteral("read"), std::nullopt};
    testing::SampledValues(model.statusSamplingService()).agentKinds({{key, AgentKind::claude}});
    model.sessionTitlesService().noteSessionConversation(
        LiveTitleKey{box.id, QStringLiteral("read"), std::nullopt}, conversation);
    pelicarte::testing::runTask(model.sessionDiscoveryService().sampleSessionStatuses(box.id));
    // Without a cached sample the call would take another path than the one to be measured, so the
    // run is marked as failed.
    if (!model.statusSampling().cachedPaneTailSample(key))
        state.SkipWithError("the sweep left no pane sample");
    const auto call = [&] {
        return pelicarte::testing::runTask(
            model.readingFetches().readingViewState(box.id, QStringLiteral("read"), std::nullopt));
    };
    // This call is not timed; it fills the memo that the timed calls then find.
    if (unchanged)
        call();

    double guiMs = 0;
    qsizetype messages = 0;
    for (auto _ : state) {
        // Forgetting before each iteration makes every one a first call, not just the first of
        // five. It falls within the wall time but before the CPU reading starts, so gui_ms leaves
        // it out.
        if (!unchanged)
            model.readingFetches().forgetReadingParseMemos();
        const double before = threadCpuMs();
        const ReadingViewState result = call();
        guiMs += threadCpuMs() - before;
        // Other content leaves the count as it was, so a messages counter of 0 shows that no
        // iteration returned a conversation.
        if (const auto* shown = std::get_if<ReadingViewContent::Messages>(&result.content.value))
            messages = shown->messages.size();
    }
    // guiMs is a sum over the loop and kAvgIterations divides it: 50 ms over 5 iterations is
    // reported as 10.
    state.counters["gui_ms"] = benchmark::Counter(guiMs, benchmark::Counter::kAvgIterations);
    state.counters["messages"] = static_cast<double>(messages);
}

void firstCall(benchmark::State& state) {
    readingState(state, false, false);
}

void unchangedCall(benchmark::State& state) {
    readingState(state, true, false);
}

void firstCallThroughSystemSsh(benchmark::State& state) {
    readingState(state, false, true);
}

void unchangedCallThroughSystemSsh(benchmark::State& state) {
    readingState(state, true, true);
}

// The steps of a call with the file unchanged, one remote command each.
void stepUnchangedRead(benchmark::State& state) {
    // One full read without a known stat, on a connection of its own, yields the stat that the
    // timed reads send back. It is empty if the envelope carries none.
    const QString stat = [] {
        const auto connection = bench::inProcessConnection(loopback().server);
        const QString output = pelicarte::testing::runTask(
            TmuxService(connection)
                .readClaudeTranscript(conversation, std::nullopt, 3'000'000, true, std::nullopt));
        pelicarte::testing::runTask(connection->close());
        return ReadingFetchEnvelope::parse(output).stat.value_or(QString());
    }();
    bench::timeOnService(state, loopback().server, [&](const TmuxService& service) {
        return service.readClaudeTranscript(conversation, std::nullopt, 3'000'000, true, stat);
    });
}

// The floor under every step: a command that does nothing, over the same transport.
void stepEmptyCommand(benchmark::State& state) {
    // Opened once before the loop and closed after it, so the login is not part of the figure.
    const auto connection = bench::inProcessConnection(loopback().server);
    for (auto _ : state)
        pelicarte::testing::runTask(connection->runCommand(QStringLiteral("true")));
    pelicarte::testing::runTask(connection->close());
}

void stepStatusCapture(benchmark::State& state) {
    bench::timeOnService(state, loopback().server, [](const TmuxService& service) {
        return service.captureScrollbackPlain(QStringLiteral("read"), std::nullopt, 200);
    });
}

void stepPaneSample(benchmark::State& state) {
    // The return type is spelled out because the sample is an optional PaneTail: the coroutine
    // turns it into the plain text that the other steps return, empty if there is no sample.
    bench::timeOnService(
        state, loopback().server, [](const TmuxService& service) -> QCoro::Task<QString> {
            auto sampling = service.samplePaneTail(QStringLiteral("read"), std::nullopt);
            const std::optional<PaneTail> sample = co_await std::move(sampling);
            co_return sample ? sample->tail : QString();
        });
}

// Real time is reported because these steps mostly wait for the server, which CPU time would not
// show. Five iterations are fixed here instead of leaving the number to the library.
BENCHMARK(stepEmptyCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(stepUnchangedRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(stepStatusCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(stepPaneSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(firstCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(unchangedCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(firstCallThroughSystemSsh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(unchangedCallThroughSystemSsh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
