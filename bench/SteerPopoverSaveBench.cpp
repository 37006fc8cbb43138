// What one keystroke in the steer popover costs on the GUI thread with 500 sessions' steering
// settings written through the file store, and what a summary costs the decision gist of an
// overlay holding a long conversation: its request starts, its reply lands and the request ends.

#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"

#include "PelicarteKit/reading/views/ReadingDecisionGist.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/steering/views/SteerPopover.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

#include "PelicarteCore/persistence/SteeringConfigStore.h"

#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"
#include "support/model/StandaloneSummaries.h"

#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

// The configs share one server and differ only in the session name, which is what keeps them apart
// as 500 entries.
QList<PerSessionSteeringConfig> storedConfigs(qsizetype count) {
    QList<PerSessionSteeringConfig> configs;
    const QUuid server = QUuid::createUuid();
    for (qsizetype i = 0; i < count; ++i)
        configs.append({server, std::nullopt, QStringLiteral("session-%1").arg(i),
                        SteeringMode::suggest, SteeringPrompt::seedBuiltIn().id,
                        QStringLiteral("Prefer small commits and run the tests."),
                        QStringLiteral("Working on the parser rewrite.")});
    return configs;
}

void BM_KeystrokeSaveWith500Configs(benchmark::State& state) {
    // Declared first, so the directory is removed only after the store and the model that use it
    // are gone.
    QTemporaryDir folder;
    auto store = std::make_shared<SteeringConfigStore>(folder.filePath("steering-configs.json"));
    auto model = ephemeralModel(folder, [&](AppModelDependencies& d) {
        // Turns the ephemeral storage off and hands in a store on a real file, so that the cost of
        // a save includes the file store's work.
        d.storageIsEphemeral = false;
        d.steeringConfigStore = store;
    });
    // The file has to be written before the load on the next line, which is how the model comes to
    // hold the 500 configs.
    store->saveAll(storedConfigs(500));
    model->steeringService().loadSteeringConfigs();
    const QHash<QString, PerSessionSteeringConfig>& configs =
        model->steering().steeringConfigs().get();
    // The stored configs name their prompt by the built-in seed's id, so that prompt has to be in
    // the model's list for the id to resolve.
    model->steeringService().updateSteeringPrompts({SteeringPrompt::seedBuiltIn()});
    // A hash has no set order, so this may be any of the 500; they differ only by session name, so
    // the choice does not matter. It is a copy, which stays valid when a save changes the hash.
    // The hash must not be empty here.
    const PerSessionSteeringConfig first = configs.cbegin().value();
    SteerPopover popover(model->steering(), model->steeringAsking(), model->signInOpening(),
                         {first.serverId, first.sessionName, first.socketName});
    QPlainTextEdit& extras = popover.extrasEditor();
    for (auto _ : state) {
        extras.insertPlainText(QStringLiteral("a"));
        // Keeps the text short, so that a round's cost does not grow with the number of
        // iterations. From an empty editor the 201st letter triggers the clear, which is timed
        // along with that keystroke.
        if (extras.toPlainText().size() > 200)
            extras.clear();
    }
    state.counters["configs"] = double(model->steering().steeringConfigs().get().size());
}
BENCHMARK(BM_KeystrokeSaveWith500Configs)->Unit(benchmark::kMillisecond);

ReadingViewState longConversationOnAPrompt() {
    ReadingViewContent::Messages messages;
    // Odd ids are the user's and even ones the assistant's, so the conversation alternates from
    // message 1 (user) to message 300 (assistant).
    for (qint64 id = 1; id <= 300; ++id) {
        ReadingMessage message;
        message.id = id;
        message.role = id % 2 ? ReadingRole::user : ReadingRole::assistant;
        message.text = QStringLiteral("Message %1 with **some** markdown and `code`.").arg(id);
        messages.messages.append(message);
    }
    // Filled by position, so a field added or moved in the struct shifts the meaning of these
    // values.
    ReadingViewState state{{messages}, false, std::nullopt, {}, {}, 0, 0, false, false};
    state.prompt = SessionStatus::AwaitingPrompt{SessionStatus::WaitingPromptKind::toolPermission,
                                                 QStringLiteral("Allow edit?\n1. Yes\n2. No")};
    return state;
}

void BM_PublishedSummaryRedrawsTheGist(benchmark::State& state) {
    QTemporaryDir folder;
    auto model = ephemeralModel(folder);
    testing::StandaloneSummaries summaries(model->statusSamplingService(),
                                           model->steeringService());
    pelicarte::testing::KeptDraft draft;
    const QUuid server = QUuid::createUuid();
    // Declared after the model, the summaries and the draft it is given, so it is destroyed before
    // them.
    ToolReadingOverlay overlay({server,
                                QStringLiteral("work"),
                                std::nullopt,
                                std::nullopt,
                                ReadingPaneConnectionStatus::connected,
                                {}},
                               draft, testing::overlayServicesWith(*model, summaries.triggers()),
                               {});
    overlay.resize(800, 900);
    // The state is put in by hand and marked as loaded, then drawn once before the loop, so laying
    // out the 300 messages for the first time is not part of a round.
    overlay.state = longConversationOnAPrompt();
    overlay.hasLoadedOnce = true;
    overlay.render();
    // Names the same server and session as the overlay above; a summary landed under another key
    // would not be this overlay's.
    const SessionStateKey session{server, QStringLiteral("work"), std::nullopt};
    int round = 0;
    for (auto _ : state) {
        // The counter makes each summary's text new, "(1)", then "(2)", so no round can pass as a
        // repeat of the one before.
        const bool landed = summaries.land(
            session,
            WaitingDecisionSummary{QStringLiteral("Claude asks to edit main.rs (%1).").arg(++round),
                                   QString(), QStringLiteral("It is the fix."), 1});
        if (!landed) {
            state.SkipWithError("the summary did not land");
            // SkipWithError only records the failure and does not leave the loop, so the break is
            // needed.
            break;
        }
        // Asked for again after each landing, so the code does not rely on the same widget
        // surviving a redraw. The grab paints it at once into a pixmap, which brings the painting
        // into the measured time.
        ReadingDecisionGist* const gist = overlay.readingDecisionGist();
        benchmark::DoNotOptimize(gist->grab());
    }
}
BENCHMARK(BM_PublishedSummaryRedrawsTheGist)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
