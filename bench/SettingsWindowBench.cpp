// The settings window: opening it (eleven tabs built, Account shown) to its first paint, target
// under 100 ms; a keychain warning set while it is open re-lays the banner, target under 5 ms.
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/model/StorageNotices.h"
#include "PelicarteKit/settings/SettingsView.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

void settingsWindowOpensToFirstPaint(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    for (auto _ : state) {
        QWidget window;
        auto* const layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new pelicarte::SettingsView(*model, &window));
        window.show();
        // Paints the whole window once, as its first exposure would.
        benchmark::DoNotOptimize(window.grab());
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(settingsWindowOpensToFirstPaint)->Unit(benchmark::kMillisecond);

void settingsBannerRelaysOnAKeychainWarning(benchmark::State& state) {
    const QTemporaryDir folder;
    const auto model = ephemeralModel(folder);
    QWidget window;
    auto* const layout = new QVBoxLayout(&window);
    layout->addWidget(new pelicarte::SettingsView(*model, &window));
    window.show();
    QCoreApplication::processEvents();
    auto& warning = model->storageNotices().keychainPersistenceWarning;
    int round = 0;
    for (auto _ : state) {
        warning.set(QStringLiteral("no Secret Service answered (%1)").arg(++round));
        layout->activate();
    }
}
BENCHMARK(settingsBannerRelaysOnAKeychainWarning)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
