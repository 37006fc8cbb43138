// Cost on the GUI thread of what follows every sweep of a server: one organizer run and one
// derived-name reconciliation, for 20 servers of 50 sessions each with sampled screens and nothing
// left to name or file. Goal: under 1 ms per server, and nothing sent.
#include "EphemeralModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"

#include "fakes/FakeAIGateway.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

using namespace pelicarte;

namespace {

constexpr int serverCount = 20;
constexpr int sessionsPerServer = 50;
const char* const screens[] = {"claude-ready-after-turn", "claude-busy",
                               "codex-ready-after-turn",  "codex-busy",
                               "gemini-typing",           "qwen-ready"};

QString screen(const char* name) {
    QFile file(QStringLiteral(PELICARTE_STATUS_FIXTURES "/") + QLatin1String(name) +
               QStringLiteral(".txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs the organizer over each server until it asks nothing more, every ask refused: each
// screen it would ask about has been asked about once.
void askAboutEveryScreenOnce(AppModel& model, const QList<Server>& servers,
                             const fakes::FakeAIGateway& gateway) {
    for (const Server& server : servers) {
        qsizetype asked = -1;
        while (asked != gateway.requests().size()) {
            asked = gateway.requests().size();
            QCoro::waitFor(model.sessionUpkeepService().runSessionOrganizer(server.id));
        }
    }
}

// Every session filed in a workspace of the user's and shown under a name its agent carries, but
// a fifth of them in "Default" and a seventh showing only a default title, each already asked
// about on this screen.
std::unique_ptr<AppModel> populatedModel(const QTemporaryDir& folder) {
    fakes::FakeAIGateway chat;
    chat.script(QList<fakes::FakeAIGateway::Answer>(
        serverCount * sessionsPerServer, {{500, {}, QByteArrayLiteral("down")}}));
    {
        QSettings settings(folder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        settings.setValue(GatewayAddress::settingKey, chat.address());
    }
    const testing::IsolatedGatewaySession gateway;
    auto model = ephemeralModel(
        folder, [&](AppModelDependencies& d) { d.gatewaySession = gateway.session(); });
    gateway.signIn();
    model->preferencesAsking().setSwitch(Preferences::Switch::autoFileSessionsEnabled, true);
    model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled, true);

    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QList<Workspace> workspaces{
        Workspace{QUuid::createUuid(), QStringLiteral("Default"), {}, 0, start, start, {}}};
    for (int w = 0; w < 8; ++w)
        workspaces.append(Workspace{
            QUuid::createUuid(), QStringLiteral("Project %1").arg(w), {}, w + 1, start, start, {}});
    QList<Server> servers;
    QHash<QUuid, QList<TmuxSession>> listed;
    QHash<SessionStateKey, AwaitingState> states;
    QHash<LiveTitleKey, QString> titles;
    for (int s = 0; s < serverCount; ++s) {
        Server server;
        server.id = QUuid::createUuid();
        server.displayName = QStringLiteral("Server %1").arg(s);
        server.hostname = QStringLiteral("host%1.example").arg(s);
        server.port = 22;
        servers.append(server);
        for (int i = 0; i < sessionsPerServer; ++i) {
            TmuxSession session;
            session.name = QStringLiteral("work-%1").arg(i);
            session.currentCommand = QStringLiteral("node");
            const SessionStateKey key{server.id, session.name, std::nullopt};
            const QString tail =
                session.name + QLatin1Char('\n') + screen(screens[(s + i) % std::size(screens)]);
            model->statusSamplingService().noteScrollbackTail(key, tail);
            if (i % 3 != 2)
                states.insert(key, i % 3 ? AwaitingState::agentBusy : AwaitingState::agentReady);
            const bool generic = i % 7 == 0;
            titles.insert({server.id, session.name, std::nullopt},
                          generic ? QStringLiteral("Claude Code")
                                  : QStringLiteral("Project %1 - task %2").arg(i % 8).arg(i));
            WorkspaceItem item;
            item.id = QUuid::createUuid();
            item.serverId = server.id;
            item.tmuxSessionName = session.name;
            const bool unfiled = i % 5 == 0;
            workspaces[unfiled ? 0 : 1 + i % 8].items.append(item);
            listed[server.id].append(session);
        }
    }
    model->savedServersService().replaceServers(servers);
    pelicarte::testing::listSessions(model->sessionDirectoryService(), listed);
    testing::SampledValues(model->statusSamplingService()).states(states);
    for (auto title = titles.cbegin(); title != titles.cend(); ++title)
        model->sessionTitlesService().recordLiveSessionTitle(
            title.key().serverId, title.key().sessionName, title.key().socketName, title.value());
    model->workspaceListService().replaceWorkspaces(workspaces);
    askAboutEveryScreenOnce(*model, servers, chat);
    return model;
}

// A run that suspends has sent something: nothing should be left to send.
bool runsThrough(QCoro::Task<void> task) {
    return task.isReady();
}

void UpkeepAfterEverySweep(benchmark::State& state) {
    const QTemporaryDir folder;
    const std::unique_ptr<AppModel> model = populatedModel(folder);
    const QList<Server> servers = model->savedServers().servers().get();
    for (auto _ : state) {
        for (const Server& server : servers) {
            if (!runsThrough(model->sessionUpkeepService().runSessionOrganizer(server.id)) ||
                !runsThrough(
                    model->sessionUpkeepService().reconcileDerivedSessionNames(server.id))) {
                state.SkipWithError("a run sent something");
                return;
            }
        }
    }
    // Items are server runs: the time per item is the cost after one server's sweep.
    state.SetItemsProcessed(state.iterations() * serverCount);
}
BENCHMARK(UpkeepAfterEverySweep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
