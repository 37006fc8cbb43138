// A typed key's way through a pane over a real channel: a loopback sshd, the system ssh client
// (in_process:0) or the application's own libssh connection (in_process:1), a shell on a PTY,
// the pane's writer, the reader, the pump and a shown terminal view. Each iteration types one key
// through the view, as a key press does, and times the hops that can be seen from here: key to
// the echo fed to the engine, key to the view's paint that shows it, and the feed to that paint
// (where a wait for the window system shows under an X server: run it with xvfb-run, the caret
// blinking as the caret_blinking counter says). Goal: key to paint under 10 ms.
// BM_KeyToEchoBesideCommands types the same way while commands run on the pane's own libssh
// connection, as the sampling of a server's other sessions does; its slowest key shows an echo
// held up behind them. BM_CatOverSsh reports how much the resident size grew with a 20 MB `cat`
// through the same road, three seconds after it ended (goal: within 1.2x of the engine's own
// 50,000-line scrollback, 41 MB at 80 columns).

#include "ProcessFigures.h"
#include "ShellPane.h"

#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"

#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"

#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/TerminalView.h"

#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

using namespace pelicarte;

namespace {

testing::SshServer& server() {
    static testing::SshServer started;
    static const bool ready = [] {
        started.start();
        return true;
    }();
    (void)ready;
    return started;
}

// Through /usr/bin/ssh, the system ssh client; or in this process over libssh, as the
// application's own servers are reached.
enum class Road { systemSsh, inProcess };

std::shared_ptr<SSHConnection> connect(Road road) {
    if (road == Road::systemSsh)
        return testing::systemSshConnection(server());
    const SSHConnectionParameters login{
        server().host(), server().port(), server().keyUser(),
        SSHConnectionParameters::PrivateKeyBytes{server().clientPrivateKey(), std::nullopt},
        std::nullopt};
    return testing::runTask(
        InProcessSSHConnection::open(login, std::make_shared<InMemoryKnownHostsStore>()));
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Counts the view's paints wider than its caret: a blinking caret repaints the view under its own
// cell many times a second, which is not the echo's paint.
class RowPaintCount : public QObject {
public:
    explicit RowPaintCount(kestrix::TerminalView& view) : m_view(view) {
        view.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->rect().width() >
                                                  m_view.caretView().geometry().width())
            ++paints;
        return false;
    }
    int paints = 0;

private:
    kestrix::TerminalView& m_view;
};

// A pane's model and view over a shell on the loopback server, its view focused, so that its
// caret blinks as a typing user's does.
struct LivePane : bench::ShellPane {
    explicit LivePane(Road road = Road::systemSsh) : ShellPane(connect(road)) {
        surface->activateWindow();
        surface->terminalView().setFocus();
        paints.emplace(surface->terminalView());
    }
    ~LivePane() {
        end();
        testing::runTask(connection->close());
    }

    std::optional<RowPaintCount> paints;
};

// Types a key per iteration into the pane and reports the times to its feed and its paint.
void typeKeys(LivePane& pane, benchmark::State& state) {
    pane.model->writeUserInput(pane.channel, "PS1='$ '; stty echo\n");
    pane.turnUntil([&] { return pane.screen().startsWith("$ "); });
    std::vector<double> toFeed;
    std::vector<double> toPaint;
    std::vector<double> feedToPaint;
    int typed = 0;
    int blinking = 0;
    for (auto _ : state) {
        const QChar key(u'a' + typed++ % 26);
        const quint64 revision = pane.model->liveTerminalBufferRevision();
        const int paintsBefore = pane.paints->paints;
        QElapsedTimer clock;
        clock.start();
        const std::uint8_t byte = std::uint8_t(key.unicode());
        pane.surface->terminalView().send(std::span(&byte, 1));
        pane.turnUntil([&] { return pane.model->liveTerminalBufferRevision() != revision; });
        toFeed.push_back(double(clock.nsecsElapsed()) / 1e6);
        pane.turnUntil([&] { return pane.paints->paints != paintsBefore; });
        toPaint.push_back(double(clock.nsecsElapsed()) / 1e6);
        feedToPaint.push_back(toPaint.back() - toFeed.back());
        blinking += pane.surface->terminalView().caretView().isBlinking();
        if (typed % 60 == 0)
            pane.model->writeUserInput(pane.channel, "\x15"); // clears the line (Ctrl-U)
        pane.turnUntil([] { return false; }, 30);
    }
    state.counters["key_to_feed_median_ms"] = percentile(toFeed, 0.5);
    state.counters["key_to_feed_p90_ms"] = percentile(toFeed, 0.9);
    state.counters["key_to_feed_max_ms"] = percentile(toFeed, 1);
    state.counters["key_to_paint_median_ms"] = percentile(toPaint, 0.5);
    state.counters["key_to_paint_p90_ms"] = percentile(toPaint, 0.9);
    state.counters["key_to_paint_min_ms"] = percentile(toPaint, 0);
    state.counters["feed_to_paint_median_ms"] = percentile(feedToPaint, 0.5);
    state.counters["feed_to_paint_p90_ms"] = percentile(feedToPaint, 0.9);
    state.counters["caret_blinking"] = double(blinking) / double(std::max(typed, 1));
}

void BM_KeyToEchoAndPaint(benchmark::State& state) {
    LivePane pane(Road(state.range(0)));
    typeKeys(pane, state);
}
BENCHMARK(BM_KeyToEchoAndPaint)
    ->ArgName("in_process")
    ->Arg(int(Road::systemSsh))
    ->Arg(int(Road::inProcess))
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// Runs commands one after another on the connection, as the sampling of the other sessions of a
// server does on the connection a pane shares with them, until stop is set.
QCoro::Task<void> keepCommandsRunning(std::shared_ptr<SSHConnection> connection, const bool& stop) {
    while (!stop) {
        auto command = connection->runCommand(QStringLiteral("seq 3000"));
        co_await std::move(command);
    }
}

// The same typing over the application's own connection while four commands at a time run on it.
void BM_KeyToEchoBesideCommands(benchmark::State& state) {
    LivePane pane(Road::inProcess);
    bool stop = false;
    std::vector<QCoro::Task<void>> commands;
    for (int i = 0; i < 4; ++i)
        commands.push_back(keepCommandsRunning(pane.connection, stop));
    typeKeys(pane, state);
    stop = true;
    for (auto& command : commands)
        testing::runTask(std::move(command));
}
BENCHMARK(BM_KeyToEchoBesideCommands)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_CatOverSsh(benchmark::State& state) {
    const QString file = server().directory() + QStringLiteral("/cat-20mb.txt");
    server().runAsKeyUser(QStringLiteral("for i in $(seq 1 250000); do echo \"2026-12-19 INFO "
                                         "worker request $i served in 12 ms from the cache\"; "
                                         "done > %1")
                              .arg(file));
    for (auto _ : state) {
        LivePane pane;
        pane.turnUntil([] { return false; }, 1000);
        const double before = bench::residentMiB();
        pane.model->writeUserInput(pane.channel, ("cat " + file + "; echo cat-done\n").toUtf8());
        pane.turnUntil([&] { return pane.screen(1).startsWith("cat-done"); }, 120000);
        pane.turnUntil([] { return false; }, 3000);
        state.counters["before_mib"] = before;
        state.counters["settled_mib"] = bench::residentMiB();
        state.counters["grown_mib"] = bench::residentMiB() - before;
    }
}
BENCHMARK(BM_CatOverSsh)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
