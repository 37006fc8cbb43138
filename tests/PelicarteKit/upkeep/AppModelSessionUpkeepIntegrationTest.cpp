#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/upkeep/SessionUpkeep.h"

#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "fakes/FakeAIGateway.h"
#include "support/StandInAgent.h"
#include "support/model/ModelOverSshd.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using pelicarte::fakes::FakeAIGateway;

namespace session_upkeep_integration_test {

// The organizer and the derived names against a real sshd, tmux and the stand-in agent, with
// the AI gateway's stand-in answering; real time throughout.
class SessionUpkeepIntegration : public ModelOverSshd {
protected:
    static void SetUpTestSuite() {
        SshServerSuite::SetUpTestSuite();
        StandInAgent(*server).install({QStringLiteral("claude"), QStringLiteral("codex")});
    }
    void SetUp() override {
        ModelOverSshd::SetUp();
        fixture.useWallClock();
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        fixture.gateway.signIn();
        model = &makeModel();
    }

    // Lists and samples the server as the sampler would, with the upkeep switched off meanwhile so
    // that the sweep starts none of it by itself.
    void sweep() {
        // The switch goes off before the listing and on again after the sampling, since with it
        // off neither job does anything.
        model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                             false);
        runTask(model->sessionDiscovery().refreshSessions(box.id));
        runTask(model->sessionDiscovery().sampleSessionStatuses(box.id));
        model->preferencesAsking().setSwitch(Preferences::Switch::autoNameUnnamedSessionsEnabled,
                                             true);
    }
    // nullopt means that no state is known for the session, so a sampling that missed it shows as
    // a failed comparison.
    std::optional<AwaitingState> state(const QString& session) const {
        const auto& states = model->statusSampling().sessionStates().get();
        const auto found = states.constFind({box.id, session, std::nullopt});
        return found == states.cend() ? std::nullopt : std::optional(*found);
    }
    static QString paneTitle(const QString& session) {
        return QString::fromUtf8(server->runAsKeyUser("tmux display-message -p -t " +
                                                      StandInAgent::quoted("=" + session + ":") +
                                                      " '#{pane_title}'"))
            .trimmed();
    }

    FakeAIGateway gateway;
    StandInAgent agents{*server};
    AppModel* model = nullptr;
};

TEST_F(SessionUpkeepIntegration, HostileNamesReachTheAgentAsTextAndRunNothing) {
    agents.start("w");
    sweep();
    ASSERT_EQ(state("w"), AwaitingState::agentReady);
    // A model-made name full of tmux formats, typed into the agent by the organizer.
    const QString named = QStringLiteral("Fix #(touch ~/marker) parser #{session_name}");
    gateway.script({{FakeAIGateway::textReply(
        QJsonDocument(QJsonObject{{"name", named}, {"clear", true}, {"reason", "r"}})
            .toJson(QJsonDocument::Compact))}});
    runTask(model->sessionUpkeep().runSessionOrganizer(box.id));
    ASSERT_EQ(std::count_if(gateway.requests().cbegin(), gateway.requests().cend(),
                            [](const fakes::HttpRequest& request) {
                                return QJsonDocument::fromJson(request.body)
                                           .object()
                                           .value("cost_tags")
                                           .toObject()
                                           .value("feature") == "pelicarte.organizing";
                            }),
              1)
        << "the ready agent's waiting summary goes to the gateway as well";
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneTitle("w") == named; }))
        << paneTitle("w").toStdString();
    EXPECT_EQ(agents.submitted("w"), QList<QByteArray>{("/rename " + named).toUtf8()});

    // Names of the user's own pushed by the reconciliation: into Claude Code in one line, into
    // Codex as the command and then, once it asks, the name.
    agents.start("notes");
    agents.start("x", "codex");
    sweep();
    ASSERT_EQ(state("notes"), AwaitingState::agentReady);
    ASSERT_EQ(state("x"), AwaitingState::agentReady);
    const QString shown = QStringLiteral("Notes #(touch ~/marker2) #[fg=red]");
    // tmux folds ## into # when it expands a format, and the quotes would end a shell string, so
    // either kind of processing would change this name.
    const QString codexShown = QStringLiteral("Codex ##(touch ~/marker3) 'quoted'");
    // Starts from the labels already known, because noteSessionLabels() is given the server's
    // whole map.
    QHash<QString, QString> labels =
        model->sessionDirectory().sessionLabelsByServerId().get().value(box.id);
    labels.insert("notes", shown);
    labels.insert("x", codexShown);
    model->sessionDirectoryService().noteSessionLabels(box.id, labels);
    runTask(model->sessionUpkeep().reconcileDerivedSessionNames(box.id));
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneTitle("notes") == shown; }))
        << paneTitle("notes").toStdString();
    EXPECT_EQ(agents.submitted("notes"), QList<QByteArray>{("/rename " + shown).toUtf8()});
    ASSERT_TRUE(StandInAgent::waitUntil([&] { return paneTitle("x") == codexShown; }))
        << paneTitle("x").toStdString();
    EXPECT_EQ(agents.submitted("x"), QList<QByteArray>({"/rename", codexShown.toUtf8()}));

    // A command started by mistake would run on its own; the wait gives it time to leave its file
    // before the absence is checked.
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(agents.home() + "/marker"));
    EXPECT_FALSE(QFile::exists(agents.home() + "/marker2"));
    EXPECT_FALSE(QFile::exists(agents.home() + "/marker3"));
    // The names travel through tmux paste buffers, and none may be left behind on the server.
    EXPECT_EQ(QString::fromUtf8(server->runAsKeyUser("tmux list-buffers")), QString());
}

} // namespace session_upkeep_integration_test
