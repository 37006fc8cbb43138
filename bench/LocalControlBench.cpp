// The local file channels' work on the GUI thread, which it holds up: the "state" answer and its
// encoding for 2,000 sessions, target under 10 ms; a PNG of a 1280x800 main window with a menu
// bar, target under 150 ms.
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/remoterequests/views/RemoteControlResponder.h"
#include "PelicarteKit/remoterequests/views/SelfScreenshotResponder.h"
#include "PelicarteKit/servers/SavedServers.h"

#include "PelicarteCore/services/RemoteControlProtocol.h"

#include "support/model/ListedSessions.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

// Fills a model with 20 servers of 100 listed sessions, then times building the answer together
// with encoding it. The set-up before the loop is not timed.
void stateAnswerForTwoThousandSessions(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    QList<Server> servers;
    QHash<QUuid, QList<TmuxSession>> listed;
    for (int s = 0; s < 20; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("box-%1").arg(s);
        servers.append(server);
        for (int i = 0; i < 100; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("work-%1").arg(i);
            // Every fourth session sits on a named socket, 25 per server, so the answer holds
            // sessions both with and without a socket name.
            session.socketName = i % 4 == 0 ? std::optional(QStringLiteral("kc")) : std::nullopt;
            // operator[] makes an empty list at a server's first session, so no separate insert is
            // needed.
            listed[server.id].append(session);
        }
    }
    model->savedServersService().replaceServers(servers);
    pelicarte::testing::listSessions(model->sessionDirectoryService(), listed);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const RemoteControlResult result = RemoteControlResponder::stateResult(
            "ID", {model->remoteControl(), model->readingViewRecords(), model->sessionViewing(),
                   model->sessionViewingAsking()});
        // Taking the size uses the encoded bytes, and DoNotOptimize then keeps the compiler from
        // dropping the work as unused.
        bytes = RemoteControlProtocol::encode(result).size();
        benchmark::DoNotOptimize(bytes);
    }
    // A plain counter, not an average: it reports the size from the last iteration, which helps to
    // tell a slower encoding from a larger answer.
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(stateAnswerForTwoThousandSessions)->Unit(benchmark::kMillisecond);

// Times turning a shown window into a PNG. Widgets need a QApplication, so this must run under the
// main function below and not under a bare benchmark main.
void pngOfAMainWindow(benchmark::State& state) {
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    // A screen full of text, as a terminal shows it, is what makes the image dear to compress.
    auto* const text = new QPlainTextEdit;
    for (int line = 0; line < 60; ++line)
        text->appendPlainText(
            QStringLiteral("%1 $ cargo build --release  # compiling crate %2 of 312, "
                           "warnings: %3, elapsed %4 s")
                .arg(line, 3)
                .arg(line * 5)
                .arg(line % 7)
                .arg(line * 0.37));
    // The window takes ownership of the text widget here and deletes it when it goes out of scope.
    window.setCentralWidget(text);
    window.resize(1280, 800);
    window.show();
    // Handles the events that showing the window has queued, so that this first work does not fall
    // into the first timed iteration.
    QCoreApplication::processEvents();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const auto png = SelfScreenshotResponder::pngOfWindowContent(window, state.range(0) != 0);
        // A missing image counts as 0 bytes instead of ending the run, so a "bytes" figure of 0
        // means that the last iteration gave no PNG.
        bytes = png ? png->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // Reports the size the window really has, since a layout's minimum size can override the one
    // asked for, and the time depends on the number of pixels.
    state.counters["width"] = window.width();
    state.counters["height"] = window.height();
}
// Two runs, reported separately: the argument becomes the flag passed to pngOfWindowContent, true
// for 1 and false for 0.
BENCHMARK(pngOfAMainWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
