// One run of the log bridge over a day's log of 20 MB, as the flush loop makes it every 30 s on
// the GUI thread: a key typed meanwhile waits for it. One line in a thousand is an event line,
// and all of them are older than the watermark, as in every run but the first.
// Target: under 20 ms.
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/telemetry/TelemetryReporter.h"

#include "support/CountingUploads.h"
#include "support/FixedTelemetryPlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

constexpr int logLines = 200'000;

QByteArray dayLog() {
    QByteArray text;
    for (int i = 0; i < logLines; ++i) {
        text += "2025-03-04T09:00:00.000Z INFO [status-poll] sampled 100 sessions in 42 ms, "
                "next round in 2 s, line ";
        text += QByteArray::number(i);
        text += '\n';
        if (i % 1000 == 0)
            text += "2025-03-04T09:00:00.000Z WARNING [status-poll] "
                    "PLT-EVENT|roster_stale|status-poll|{\"misses\":\"3\"}\n";
    }
    return text;
}

void SweepLogBridge(benchmark::State& state) {
    const QTemporaryDir dir;
    const QString path = dir.filePath("pelicarte-2025-03-04.log");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(dayLog()) < 0)
        state.SkipWithError("could not write the log");
    file.close();
    DiagnosticLog log(500, std::nullopt, 1);
    TelemetryReporter::Options options;
    options.defaults =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    options.spoolFileURL = dir.filePath("spool.json");
    int uploads = 0;
    options.uploader = std::make_shared<pelicarte::testing::CountingUploads>(uploads);
    const auto places = std::make_shared<pelicarte::testing::FixedTelemetryPlaces>();
    places->logFile = path;
    options.logLocations = places;
    options.savedIdentities = places;
    options.log = &log;
    TelemetryReporter reporter(options);
    reporter.sweepLogBridge();
    for (auto _ : state)
        reporter.sweepLogBridge();
    state.counters["logMB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(SweepLogBridge)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
