// What an idle application model costs its servers and itself while it watches 100, 300 or 1,000
// tmux sessions, every one a stand-in agent that redraws recorded agent screens every 2-6 s: the
// logins per minute (each server's sshd log), the servers' CPU (their sshd with every session and
// command under it, and their tmux servers, not the agents), their tmux servers' once the model
// has stopped (tmux alone, drawing the agents' screens), what the watching costs beyond that
// (sshd and all it starts, and tmux's own extra work for the watcher), the programs the servers
// start a minute, and the application's CPU, over one minute of the model's own background loops
// in real time. On one server with all the sessions, and on ten servers with a tenth each; with
// 100 sessions on one server also with three panes' terminals attached to agents, on the
// server's shared connection as a pane opens it, and through /usr/bin/ssh instead of in process.
#include "PelicarteKit/background/BackgroundWork.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/SessionFreshnessCadence.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/persistence/InMemorySecretStore.h"

#include "LoopbackBench.h"
#include "MeasuredCores.h"
#include "ProcessFigures.h"
#include "ServerCpu.h"
#include "ServerProgramStarts.h"

#include "support/StandInAgent.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/ConnectionFactoriesBy.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

using namespace pelicarte;
using pelicarte::testing::SshServer;
using pelicarte::testing::StandInAgent;

namespace {

constexpr int measuredSeconds = 60;
constexpr int stillMilliseconds = 5'000;
// The screens the agents switch between at each redraw.
const QStringList redrawnScreens{QStringLiteral("claude-busy"),
                                 QStringLiteral("claude-ready-after-turn")};

// How often the agent of a session redraws: every 2 to 6 s, by its number.
int redrawPeriodSeconds(int agent) {
    return 2 + agent % 5;
}

// One loopback server with its share of the sessions, every one an agent.
struct WatchedServer {
    std::unique_ptr<SshServer> sshd = std::make_unique<SshServer>();
    QStringList agentSessions;

    void start(int sessions, int firstNumber) {
        sshd->start();
        const StandInAgent agents(*sshd);
        agents.install();
        for (int number = firstNumber; number < firstNumber + sessions; ++number) {
            const QString name = QStringLiteral("watched-%1").arg(number);
            agents.start(name);
            agentSessions.append(name);
        }
    }

    // Written to the agents' control fifos here, not over ssh, so that it makes no login: every
    // agent whose period the second completes switches to its other screen; without a second,
    // all of them draw the last one.
    void redraw(std::optional<int> second = std::nullopt) const {
        const StandInAgent agents(*sshd);
        for (int agent = 0; agent < agentSessions.size(); ++agent) {
            const int period = redrawPeriodSeconds(agent);
            if (second && *second % period != 0)
                continue;
            const QString& screen = second
                                        ? redrawnScreens[(*second / period) % redrawnScreens.size()]
                                        : redrawnScreens.last();
            const QString& session = agentSessions[agent];
            const QByteArray path = (agents.state(session) + QStringLiteral("/control")).toUtf8();
            const int fifo = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fifo < 0)
                continue;
            const QByteArray line = screen.toUtf8() + '\n';
            (void)!::write(fifo, line.constData(), size_t(line.size()));
            ::close(fifo);
        }
    }

    qsizetype logins() const { return sshd->log().count(QStringLiteral("Accepted publickey")); }

    // The agents' processes, as each noted its own.
    QList<int> agentProcesses() const {
        const StandInAgent agents(*sshd);
        QList<int> pids;
        for (const QString& session : agentSessions) {
            QFile noted(agents.state(session) + QStringLiteral("/pid"));
            if (noted.open(QIODevice::ReadOnly))
                pids.append(noted.readAll().trimmed().toInt());
        }
        return pids;
    }
};

// The servers of a run, started when the number of sessions or servers changes; the previous set
// stops then, so that only one set's agents run at a time.
std::vector<WatchedServer>& watchedServers(int sessions, int servers) {
    static std::pair<int, int> startedFor;
    static std::vector<WatchedServer> set;
    if (startedFor != std::pair(sessions, servers)) {
        set.clear();
        set.resize(std::size_t(servers));
        const int each = sessions / servers;
        for (int index = 0; index < servers; ++index)
            set[std::size_t(index)].start(each, index * each + 1);
        startedFor = {sessions, servers};
    }
    return set;
}

// Reads a terminal's output to its end, as a pane does.
QCoro::Task<void> drain(std::shared_ptr<TerminalChunkStream> stream) {
    try {
        for (;;) {
            auto reading = stream->next();
            if (!co_await std::move(reading))
                break;
        }
    } catch (...) {
    }
}

// A pane's terminal attached to an agent's session; the connection and channel stay open.
struct AttachedTerminal {
    std::shared_ptr<SSHConnection> connection;
    std::shared_ptr<SSHTerminalChannel> channel;
};

AttachedTerminal attachTerminal(AppModel& model, const Server& server, const QString& session) {
    using pelicarte::testing::runTask;
    AttachedTerminal attached;
    attached.connection =
        runTask(model.serverConnectionsService().backgroundConnectionFactory()->connect(server));
    attached.channel = runTask(attached.connection->openTerminal(120, 40));
    drain(attached.channel->receive());
    runTask(attached.channel->send(
        QStringLiteral("exec tmux attach -t '=%1'\n").arg(session).toUtf8()));
    return attached;
}

// Every server's sshd (each a child of this process) and tmux server, each once.
QList<int> rootsOf(const std::vector<WatchedServer>& servers) {
    QList<int> roots;
    for (const WatchedServer& server : servers)
        for (const int root : bench::serverRoots(*server.sshd, {QStringLiteral("default")}))
            if (!roots.contains(root))
                roots.append(root);
    return roots;
}

// The tmux servers among the roots: what they spend once the model has stopped is tmux alone,
// drawing the agents' screens.
QList<int> tmuxServersAmong(const QList<int>& roots) {
    const bench::ProcessTable table = bench::ProcessTable::read();
    QList<int> tmux;
    for (const int root : roots)
        if (table.names.value(root).startsWith(QLatin1String("tmux")))
            tmux.append(root);
    return tmux;
}

QList<int> agentsOf(const std::vector<WatchedServer>& servers) {
    QList<int> agents;
    for (const WatchedServer& server : servers)
        agents.append(server.agentProcesses());
    return agents;
}

// The agents redraw through one measured minute while the event loop runs, each switching
// screens at its own period.
void redrawMinute(const std::vector<WatchedServer>& servers) {
    for (int second = 1; second <= measuredSeconds; ++second) {
        for (const WatchedServer& server : servers)
            server.redraw(second);
        pelicarte::testing::runEventsFor(1000);
    }
}

// Waits, two minutes at most, until the servers spend nothing over a few seconds.
void settle(const QList<int>& roots, const QList<int>& agents) {
    double spent = -1;
    for (int turn = 0; turn < 24; ++turn) {
        const double now = bench::serverCpuSeconds(roots, agents);
        if (now == spent)
            return;
        spent = now;
        pelicarte::testing::runEventsFor(stillMilliseconds);
    }
}

// The servers' CPU over one measured minute, in percent of a core.
double serverCpuPercent(const std::vector<WatchedServer>& servers, const QList<int>& roots,
                        const QList<int>& agents) {
    const double before = bench::serverCpuSeconds(roots, agents);
    const qint64 wallBefore = bench::monotonicNanoseconds();
    redrawMinute(servers);
    const double wallSeconds = double(bench::monotonicNanoseconds() - wallBefore) / 1e9;
    return 100 * (bench::serverCpuSeconds(roots, agents) - before) / wallSeconds;
}

void idleModel(benchmark::State& state) {
    const int sessionCount = int(state.range(0));
    const int serverCount = int(state.range(1));
    const int terminalCount = int(state.range(2));
    const bool systemSsh = state.range(3) != 0;
    std::vector<WatchedServer>& servers = watchedServers(sessionCount, serverCount);
    const QList<int> roots = rootsOf(servers);
    bench::enterMeasurement(roots);
    const QList<int> agents = agentsOf(servers);
    pelicarte::testing::AppModelFixture fixture;
    fixture.useWallClock();
    QList<Server> saved;
    for (std::size_t index = 0; index < servers.size(); ++index) {
        const SshServer& sshd = *servers[index].sshd;
        const QString account = QStringLiteral("bench-key-%1").arg(index);
        fixture.secretStore->save(sshd.clientPrivateKey(), account);
        Server server = pelicarte::testing::namedServer(QStringLiteral("Bench %1").arg(index));
        server.hostname = sshd.host();
        server.port = sshd.port();
        server.username = sshd.keyUser();
        server.authMethod = ServerAuthMethod::importedKey(account);
        saved.append(server);
    }
    if (systemSsh)
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [&sshd = *servers.front().sshd](std::shared_ptr<SecretStoring>,
                                                std::shared_ptr<KnownHostsStoring>) {
                    return std::make_shared<bench::SystemSshFactory>(sshd);
                });
    AppModel& model = fixture.make();
    model.savedServersService().replaceServers(saved);

    std::vector<AttachedTerminal> terminals;
    for (int index = 0; index < terminalCount; ++index)
        terminals.push_back(attachTerminal(
            model, saved.first(),
            servers.front().agentSessions[index % servers.front().agentSessions.size()]));

    BackgroundWork& background = model.backgroundWork();
    background.startStatusSampler(SessionFreshnessCadence::statusSamplerInterval);
    background.startDetachedRefreshLoop(std::chrono::seconds(180));
    background.startDeputyDirectoryRefreshLoop(std::chrono::seconds(180));
    // The first sweeps read what later ones keep, and the sessions' first redraw, which sets every
    // pane's shell to work once, comes before the measured minute.
    for (const WatchedServer& server : servers)
        server.redraw();
    pelicarte::testing::runEventsFor(20'000);

    for (auto _ : state) {
        qsizetype loginsBefore = 0;
        for (const WatchedServer& server : servers)
            loginsBefore += server.logins();
        const double serverBefore = bench::serverCpuSeconds(roots, agents);
        const qint64 appBefore = bench::processCpuNanoseconds();
        const qint64 wallBefore = bench::monotonicNanoseconds();
        redrawMinute(servers);
        // Read before the servers' figures, whose scan of their processes is the bench's work.
        const qint64 appCpu = bench::processCpuNanoseconds() - appBefore;
        const double wallSeconds = double(bench::monotonicNanoseconds() - wallBefore) / 1e9;
        qsizetype logins = -loginsBefore;
        for (const WatchedServer& server : servers)
            logins += server.logins();
        state.counters["logins_per_min"] = double(logins) * 60 / wallSeconds;
        state.counters["server_cpu_pct"] =
            100 * (bench::serverCpuSeconds(roots, agents) - serverBefore) / wallSeconds;
        state.counters["app_cpu_pct"] = 100 * double(appCpu) / 1e9 / wallSeconds;
        bench::ServerProgramStarts starts(roots, agents);
        const qint64 countedFrom = bench::monotonicNanoseconds();
        redrawMinute(servers);
        const double countedSeconds = double(bench::monotonicNanoseconds() - countedFrom) / 1e9;
        state.counters["server_programs_per_min"] = double(starts.stop()) * 60 / countedSeconds;
    }
    background.stop();
    for (AttachedTerminal& terminal : terminals) {
        pelicarte::testing::runTask(terminal.channel->close());
        pelicarte::testing::runTask(terminal.connection->close());
    }
    // The check: the same minute once the model has stopped and its last commands have ended.
    settle(roots, agents);
    state.counters["server_unwatched_cpu_pct"] =
        serverCpuPercent(servers, tmuxServersAmong(roots), agents);
    state.counters["server_beyond_tmux_cpu_pct"] =
        state.counters["server_cpu_pct"].value - state.counters["server_unwatched_cpu_pct"].value;
}

BENCHMARK(idleModel)
    ->ArgNames({"sessions", "servers", "terminals", "system_ssh"})
    ->Args({100, 1, 3, 0})
    ->Args({100, 1, 0, 0})
    ->Args({100, 1, 0, 1})
    ->Args({100, 10, 0, 0})
    ->Args({300, 1, 0, 0})
    ->Args({300, 10, 0, 0})
    ->Args({1000, 1, 0, 0})
    ->Args({1000, 10, 0, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return pelicarte::bench::runBenchmarks(argc, argv);
}
