// The settings window: opening it (eleven tabs built, Account shown) to its first paint, target
// under 100 ms; a secret store warning set while it is open re-lays the banner, target under 5 ms.
// The Diagnostics tab with a full log (500 entries): opening it to its first paint, and Refresh
// to the next paint, each target under 100 ms.
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/diagnostics/Diagnostics.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "PelicarteKit/screens/settings/DiagnosticsTab.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/storage/StorageNotices.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Times building a window, showing it and painting it whole once, as its first exposure would.
void timeFirstPaint(benchmark::State& state,
                    const std::function<std::unique_ptr<QWidget>()>& make) {
    for (auto _ : state) {
        const std::unique_ptr<QWidget> window = make();
        window->show();
        // The grab lays the widget out and renders it into a pixmap before it returns, so the
        // paint is timed without waiting for the event loop to deliver one.
        benchmark::DoNotOptimize(window->grab());
        // Hiding the window and handling the events it leaves behind are kept off the clock, and
        // they are done here so that they don't run during the next window's turn.
        state.PauseTiming();
        window->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The model is built once and serves all the windows; what each iteration makes anew is the window
// with its settings view. The window owns the view, so both go together.
void settingsWindowOpensToFirstPaint(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    timeFirstPaint(state, [&] {
        auto window = std::make_unique<QWidget>();
        auto* const layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new pelicarte::SettingsView(pelicarte::settingsViewServices(*model), window.get()));
        return window;
    });
}
BENCHMARK(settingsWindowOpensToFirstPaint)->Unit(benchmark::kMillisecond);

void settingsBannerRelaysOnASecretStoreWarning(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    QWidget window;
    auto* const layout = new QVBoxLayout(&window);
    layout->addWidget(
        new pelicarte::SettingsView(pelicarte::settingsViewServices(*model), &window));
    window.show();
    // Handles the events of the first showing now, so that the first timed warning doesn't pay for
    // them.
    QCoreApplication::processEvents();
    auto& notices = model->storageNoticesService();
    int round = 0;
    for (auto _ : state) {
        // The counter gives every report a text of its own, "(1)", then "(2)", so each iteration
        // brings the banner a new message and not a repeat of the last.
        notices.reportSecretStorePersistenceFailure(
            QStringLiteral("no Secret Service answered (%1)").arg(++round));
        // Redoes the window's layout at once if the warning has invalidated it, where it would
        // otherwise wait for an event. No painting is asked for here, so the figure is for the
        // warning and the layout.
        layout->activate();
    }
}
BENCHMARK(settingsBannerRelaysOnASecretStoreWarning)->Unit(benchmark::kMicrosecond);

// The environment keeps a bare pointer, so the log has to outlive the tab that is given it. Both
// benchmarks below declare the log before they make a tab.
pelicarte::DiagnosticsTab::Environment diagnosticsOf(pelicarte::DiagnosticLog& log) {
    pelicarte::DiagnosticsTab::Environment environment;
    environment.log = &log;
    return environment;
}

// A log as full as it gets, of lines as long as a failing connection writes.
void fillDiagnosticLog(pelicarte::DiagnosticLog& log) {
    using Level = pelicarte::DiagnosticLog::Level;
    const Level levels[] = {Level::info, Level::warning, Level::error};
    // The count matches the 500 given to the log's constructor below. The levels take turns, which
    // makes 167 info, 167 warning and 166 error entries, and the attempt number keeps the texts
    // apart.
    for (int i = 0; i < 500; ++i)
        log.record(levels[i % 3], QStringLiteral("connection"),
                   QStringLiteral("attempt %1 to build-box.example.net:22 failed: Connection "
                                  "refused (the server may be down or its SSH port closed)")
                       .arg(i));
}

void diagnosticsTabOpensAFullLogToFirstPaint(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    pelicarte::DiagnosticLog log{500, std::nullopt, 1};
    fillDiagnosticLog(log);
    timeFirstPaint(state, [&]() -> std::unique_ptr<QWidget> {
        auto tab = std::make_unique<pelicarte::DiagnosticsTab>(
            model->diagnosticsAsking(), model->credentialGate(), model->credentialGateAsking(),
            model->liveDebugSupportAsking(), diagnosticsOf(log));
        // The tab is a window of its own here, with no settings view to size it. Without this it
        // would open at its own size hint, and a different area would be laid out and painted.
        tab->resize(pelicarte::SettingsView::baseSize);
        return tab;
    });
}
BENCHMARK(diagnosticsTabOpensAFullLogToFirstPaint)->Unit(benchmark::kMillisecond);

// Keeps one tab open throughout, unlike the benchmark above, so building it isn't timed. The loop
// itself adds nothing to the log, so each click has the same entries to show.
void diagnosticsTabRefreshesAFullLog(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    pelicarte::DiagnosticLog log{500, std::nullopt, 1};
    fillDiagnosticLog(log);
    pelicarte::DiagnosticsTab tab(model->diagnosticsAsking(), model->credentialGate(),
                                  model->credentialGateAsking(), model->liveDebugSupportAsking(),
                                  diagnosticsOf(log));
    tab.resize(pelicarte::SettingsView::baseSize);
    tab.show();
    QCoreApplication::processEvents();
    // Found by object name, so the name must stay the one the tab gives its button: findChild
    // returns null when nothing matches, and the loop uses the pointer unchecked.
    auto* const refresh = tab.findChild<QPushButton*>(QStringLiteral("refreshButton"));
    for (auto _ : state) {
        // A click made from code emits its signal before it returns, so whatever the tab does
        // directly in answer is finished when the grab paints it.
        refresh->click();
        benchmark::DoNotOptimize(tab.grab());
    }
}
BENCHMARK(diagnosticsTabRefreshesAFullLog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
