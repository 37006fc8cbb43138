// The find sheet open on 200 sessions of one server, the query empty: one session's sample changes
// its state, or a sweep lists the sessions again with new activity times. Goal: no row's widget is
// built again for what its row does not show ("rowsBuilt" counts the result rows one change
// built, "rows" the rows shown).
#include "EphemeralModel.h"
#include "OffscreenBenchMain.h"
#include "PublicationBench.h"

#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/find/FindResultRow.h"
#include "PelicarteKit/screens/find/FindSessionsView.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "support/model/ListedSessions.h"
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
        model->savedServersService().replaceServers({server});
        for (int i = 0; i < findSheetBenchSessions; ++i)
            states.insert({server.id, QStringLiteral("work-%1").arg(i + 1), std::nullopt},
                          i % 2 ? AwaitingState::agentBusy : AwaitingState::agentReady);
        testing::SampledValues(model->statusSamplingService()).states(states);
        listSessions(0);
        model->detachedConversationsService().noteClaudeListing(server.id, {});
        view = std::make_unique<FindSessionsView>(FindSessionSearch::Sources::of(*model),
                                                  model->sessionWindowsAsking(), bus,
                                                  FindSessionsView::Environment{});
        view->resize(640, 480);
        view->show();
        QCoreApplication::processEvents();
        markRows();
    }

    // Every session, active round seconds after the start.
    void listSessions(int round) {
        QList<TmuxSession> roster;
        for (int i = 0; i < findSheetBenchSessions; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("work-%1").arg(i + 1);
            session.lastActivityAt = start.addSecs(round);
            roster.append(session);
        }
        testing::listSessions(model->sessionDirectoryService(), {{server.id, roster}});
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
    const QDateTime start = QDateTime::currentDateTimeUtc();
    Server server;
    QHash<SessionStateKey, AwaitingState> states;
    WindowEventBus bus;
    std::unique_ptr<FindSessionsView> view;
};

// Times the change's publication and the turns in which the sampling tells of it and the sheet
// follows; counts the rows it built.
template <typename Change>
void findSheetFollows(benchmark::State& state, FindSheetBenchPage& page, Change change) {
    qint64 built = 0;
    timePublications(
        state, *page.view, [&](int) { built += page.markRows(); },
        [&](int round) {
            change(round);
            QCoreApplication::processEvents();
        });
    QCoreApplication::processEvents();
    built += page.markRows();
    state.counters["rows"] = static_cast<double>(page.view->rows().size());
    state.counters["rowsBuilt"] =
        benchmark::Counter(static_cast<double>(built), benchmark::Counter::kAvgIterations);
}

void findSheetFollowsOneSessionsSample(benchmark::State& state) {
    FindSheetBenchPage page;
    findSheetFollows(state, page, [&](int round) {
        page.flipState(round);
        testing::SampledValues(page.model->statusSamplingService()).states(page.states);
    });
}
BENCHMARK(findSheetFollowsOneSessionsSample)->Unit(benchmark::kMillisecond);

void findSheetFollowsASweep(benchmark::State& state) {
    FindSheetBenchPage page;
    findSheetFollows(state, page, [&](int round) { page.listSessions(round); });
}
BENCHMARK(findSheetFollowsASweep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
