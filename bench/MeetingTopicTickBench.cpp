// Cost of one meeting watchdog tick's topic check over a two-hour meeting's running text (the
// written utterances joined with spaces, about 100,000 characters): strip it, cap it to what the
// summarizer is given and ask the gate. Target: under 5 ms a tick.
#include "DictationKit/meeting/MeetingSummaryGate.h"
#include "DictationKit/meeting/MeetingTranscriptStripper.h"

#include "PelicarteCore/dictation/GraphemeText.h"

#include <QDateTime>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace dictation;

namespace {

// Utterances of about 66 characters with an accented letter and an emoji now and then.
QString twoHourMeetingText() {
    const QStringList openings{
        "Let us look at the budget for the next quarter", "The café team wants the release moved",
        "We should hire two more people for support", "Ship the 🙂 reactions before the review"};
    QStringList utterances;
    qsizetype length = 0;
    for (int i = 0; length < 100'000; ++i) {
        utterances.append(openings[i % openings.size()] + " at step " + QString::number(i) + ".");
        length += utterances.last().size() + 1;
    }
    return utterances.join(u' ');
}

void TopicTick(benchmark::State& state) {
    const QString running = twoHourMeetingText();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const MeetingSummaryGate gate = MeetingSummaryGate().marked(now.addSecs(-301));
    for (auto _ : state) {
        const QString capped = MeetingTranscriptStripper::capForSummary(
            MeetingTranscriptStripper::strip(running),
            MeetingTranscriptStripper::maxCharsToSummarize);
        const bool ask = gate.shouldSummarize(pelicarte::GraphemeText::count(capped), now, false);
        benchmark::DoNotOptimize(ask);
    }
    state.counters["characters"] = double(running.size());
}
BENCHMARK(TopicTick)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
