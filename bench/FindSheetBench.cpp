// The find sheet open on 200 sessions of one server, the query empty: one session's sample changes
// its state. Goal: that row alone is touched, no other row's widget built again ("rowsBuilt"
// counts the result rows one turn built, "rows" the rows shown).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/directory/SessionDirectory.h"
#include "PelicarteKit/find/FindResultRow.h"
#include "PelicarteKit/find/FindSessionsView.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "support/model/SampledValues.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pelicarte;

constexpr int findSheetBenchSessions = 200;

// The sheet shown over the sessions, half of them working, nothing past.
struct FindSheetBenchPage {
    FindSheetBenchPage() : model(ephemeralModel(folder)) {
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("bench");
        model->savedServers().replaceServers({server});
        QList<TmuxSession> roster;
        for (int i = 0; i < findSheetBenchSessions; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("work-%1").arg(i + 1);
            roster.append(session);
            states.insert({server.id, session.name, std::nullopt},
                          i % 2 ? AwaitingState::agentBusy : AwaitingState::agentReady);
        }
        testing::SampledValues(model->statusSampling()).states(states);
        model->sessionDirectory().sessionsByServerId.set({{server.id, roster}});
        model->detachedConversations().noteClaudeListing(server.id, {});
        view = std::make_unique<FindSessionsView>(FindSessionSearch::Sources::of(*model),
                                                  model->sessionWindows(), bus,
                                                  FindSessionsView::Environment{});
        view->resize(640, 480);
        view->show();
        QCoreApplication::processEvents();
        markRows();
    }

    // Rows built from now on carry no mark.
    int markRows() {
        int built = 0;
        for (FindResultRow* const row : view->rows()) {
            if (row->property("benchSeen").isValid())
                continue;
            row->setProperty("benchSeen", true);
            ++built;
        }
        return built;
    }

    void flipState(int round) {
        AwaitingState& state =
            states[{server.id, QStringLiteral("work-%1").arg(round % findSheetBenchSessions + 1),
                    std::nullopt}];
        state = state == AwaitingState::agentBusy ? AwaitingState::agentAwaitingDecision
                                                  : AwaitingState::agentBusy;
    }

    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model;
    Server server;
    QHash<SessionStateKey, AwaitingState> states;
    WindowEventBus bus;
    std::unique_ptr<FindSessionsView> view;
};

void findSheetFollowsOneSessionsSample(benchmark::State& state) {
    FindSheetBenchPage page;
    qint64 built = 0;
    timePublications(
        state, *page.view,
        [&](int round) {
            built += page.markRows();
            page.flipState(round);
        },
        [&](int) { testing::SampledValues(page.model->statusSampling()).states(page.states); });
    QCoreApplication::processEvents();
    built += page.markRows();
    state.counters["rows"] = static_cast<double>(page.view->rows().size());
    state.counters["rowsBuilt"] =
        benchmark::Counter(static_cast<double>(built), benchmark::Counter::kAvgIterations);
}
BENCHMARK(findSheetFollowsOneSessionsSample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
