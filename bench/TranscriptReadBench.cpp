// Wall time of a filtered Claude transcript read with a 512 KiB budget, of a 5 MB and a 100 MB
// transcript on the loopback sshd fixture: the read takes only the end of the file, so both
// should cost about the same.
#include "LoopbackBench.h"

#include <QDir>
#include <QFile>

using namespace pelicarte;
using pelicarte::testing::SshServer;

namespace {

constexpr qint64 budget = 512 * 1024;

// A conversation in Claude's shape: prompts, answers with tool calls, and large tool results.
QByteArray transcriptOf(qint64 megabytes) {
    QByteArray records;
    for (int turn = 0; records.size() < 1024 * 1024; ++turn) {
        records += R"({"type":"user","message":{"role":"user","content":"step )" +
                   QByteArray::number(turn) +
                   R"("},"timestamp":"2025-03-01T10:00:00Z"})"
                   "\n"
                   R"({"type":"assistant","message":{"content":[{"type":"text","text":"Working on )"
                   "it."
                   R"("},{"type":"tool_use","name":"Bash","input":{"command":"ls"}}]}})"
                   "\n"
                   R"({"type":"user","message":{"content":[{"type":"tool_result","content":")" +
                   QByteArray(2000, 'r') + R"("}]}})" + "\n";
    }
    QByteArray whole;
    whole.reserve(megabytes * 1024 * 1024 + records.size());
    while (whole.size() < megabytes * 1024 * 1024)
        whole += records;
    return whole;
}

SshServer& serverWithTranscripts() {
    static SshServer server;
    static const bool ready = [] {
        server.start();
        const QString folder = server.keyUserHome() + "/.claude/projects/-srv-app";
        QDir().mkpath(folder);
        for (const qint64 megabytes : {5, 100}) {
            QFile file(folder + QStringLiteral("/0000000%1-0000-4000-8000-000000000000.jsonl")
                                    .arg(megabytes, 3, 10, QLatin1Char('0')));
            file.open(QIODevice::WriteOnly);
            file.write(transcriptOf(megabytes));
        }
        return true;
    }();
    (void)ready;
    return server;
}

void filteredClaudeRead(benchmark::State& state) {
    const QString id = QStringLiteral("0000000%1-0000-4000-8000-000000000000")
                           .arg(state.range(0), 3, 10, QLatin1Char('0'));
    const qsizetype chars =
        bench::timeOnService(state, serverWithTranscripts(), [&id](const TmuxService& service) {
            return service.readClaudeTranscript(id, std::nullopt, budget, true, std::nullopt);
        });
    state.counters["chars"] = static_cast<double>(chars);
}

BENCHMARK(filteredClaudeRead)
    ->Arg(5)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
