// The readable view's live rows over a 5,000-message conversation on screen: one typing step and
// one to-do pulse frame, each target under 1 ms of GUI-thread time with no message row laid out;
// the composer's field growing from 1 to 8 lines lays out only the composer.
#include "EphemeralModel.h"
#include "FixedReadingState.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/reading/views/ReadingComposer.h"
#include "PelicarteKit/reading/views/ReadingConversationView.h"
#include "PelicarteKit/reading/views/ReadingTodoStrip.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/reading/views/TypingIndicatorRow.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QVariantAnimation>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

ReadingViewState workingConversation() {
    ReadingViewContent::Messages messages;
    for (qint64 id = 1; id <= 5000; ++id) {
        ReadingMessage message;
        message.id = id;
        message.role = id % 3 == 0 ? ReadingRole::user : ReadingRole::assistant;
        message.text = QStringLiteral("Message %1 with `code`, **strong** words and the path "
                                      "/srv/app/main.c, long enough to wrap at the view's width.")
                           .arg(id);
        messages.messages.append(message);
    }
    ReadingViewState state{{messages}, true, std::nullopt, {}, {}, 5000, 0, false, false};
    for (qint64 id = 1; id <= 6; ++id)
        state.todos.append({id, QStringLiteral("Step %1 of the plan").arg(id),
                            id == 3  ? ReadingTodoStatus::inProgress
                            : id < 3 ? ReadingTodoStatus::completed
                                     : ReadingTodoStatus::pending});
    return state;
}

// The overlay with the conversation, its typing row and its to-dos on screen, on a model that
// never fetches.
struct LiveOverlay {
    LiveOverlay() : model(ephemeralModel(folder)) {
        ToolReadingOverlay::Dependencies dependencies;
        dependencies.fetches = &loading;
        dependencies.owner = &owner;
        dependencies.log = &log;
        overlay = std::make_unique<ToolReadingOverlay>(
            ToolReadingOverlay::Inputs{QUuid::createUuid(),
                                       QStringLiteral("work"),
                                       std::nullopt,
                                       std::nullopt,
                                       ReadingPaneConnectionStatus::connected,
                                       {}},
            draft, pelicarte::testing::overlayServicesOf(*model), std::move(dependencies));
        overlay->resize(900, 800);
        overlay->show();
        overlay->state = workingConversation();
        overlay->hasLoadedOnce = true;
        overlay->render();
        settle();
        // The idle slices' measuring done first, so only what a step lays out counts.
        conversation().measureAll();
        settle();
    }

    ReadingConversationView& conversation() const { return *overlay->conversationView(); }

    // One frame: what the step posted (updates, layout requests) is dispatched and painted.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    const QTemporaryDir folder;
    std::unique_ptr<AppModel> model;
    pelicarte::testing::KeptDraft draft;
    ReadingRefreshOwner owner;
    DiagnosticLog log{50, std::nullopt, 1};
    FixedReadingState loading;
    std::unique_ptr<ToolReadingOverlay> overlay;
};

void reportLaidOutRows(benchmark::State& state, const LiveOverlay& live, qsizetype before) {
    state.counters["rows_laid_out"] = double(live.conversation().layoutCount() - before);
}

void typingStep(benchmark::State& state) {
    LiveOverlay live;
    TypingIndicatorRow* const typing = live.conversation().typingRow();
    if (!typing) {
        state.SkipWithError("no typing row");
        return;
    }
    const qsizetype before = live.conversation().layoutCount();
    for (auto _ : state) {
        typing->advance();
        LiveOverlay::settle();
    }
    reportLaidOutRows(state, live, before);
}
BENCHMARK(typingStep)->Unit(benchmark::kMicrosecond);

void todoPulseFrame(benchmark::State& state) {
    LiveOverlay live;
    ReadingTodoStrip* const strip = live.overlay->todoStrip();
    if (!strip) {
        state.SkipWithError("no to-do strip");
        return;
    }
    auto& pulse = const_cast<QVariantAnimation&>(strip->pulse());
    const qsizetype before = live.conversation().layoutCount();
    int frame = 0;
    for (auto _ : state) {
        // One frame of the animation's own timer: a 16 ms step of its 0.9 s cycle.
        pulse.setCurrentTime((++frame * 16) % pulse.duration());
        LiveOverlay::settle();
    }
    reportLaidOutRows(state, live, before);
}
BENCHMARK(todoPulseFrame)->Unit(benchmark::kMicrosecond);

void composerGrowsToEightLines(benchmark::State& state) {
    LiveOverlay live;
    QPlainTextEdit* const field = live.overlay->composer()->field();
    const qsizetype before = live.conversation().layoutCount();
    for (auto _ : state) {
        for (int line = 1; line < 8; ++line) {
            field->appendPlainText(QStringLiteral("line %1").arg(line));
            LiveOverlay::settle();
        }
        state.PauseTiming();
        field->clear();
        LiveOverlay::settle();
        state.ResumeTiming();
    }
    reportLaidOutRows(state, live, before);
}
BENCHMARK(composerGrowsToEightLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
