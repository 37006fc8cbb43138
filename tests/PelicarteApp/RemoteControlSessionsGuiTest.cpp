/*
 * Drives a running application through the executable's own command-line client and checks both
 * ends: what the client prints and exits with, and which session the application then shows. The
 * fixture prepares the server list, the defaults and an environment secret before the application
 * is built, because the client process inherits that environment and the responder reads those
 * defaults. The application lives in the test's own process, so its event loop must keep turning
 * while a client waits for its answer.
 */
#include "FixtureAppModels.h"

#include "PelicarteApp/AppFeatures.h"
#include "PelicarteApp/AttachedRemoteControlServices.h"
#include "PelicarteApp/PelicarteApplication.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/remoterequests/views/RemoteControlResponder.h"
#include "PelicarteKit/viewing/SessionViewing.h"

#include "PelicarteCore/services/RemoteControlProtocol.h"

#include "support/RunTask.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace remote_control_sessions_gui_test {

const QString secret = QStringLiteral("sessions-secret");

// The application's features, the remote-control responder reading the test's defaults.
class TestDefaultsFeatures : public AppFeatures {
public:
    explicit TestDefaultsFeatures(std::shared_ptr<DefaultsStore> defaults)
        : m_defaults(std::move(defaults)) {}

    std::unique_ptr<Responder>
    makeRemoteControlResponder(double pollInterval, const ModelProvider& models) const override {
        // The responder gets a reference to the store; the shared pointer held here keeps that
        // store alive for as long as these features exist.
        return std::unique_ptr<Responder>(RemoteControlResponder::make(
            pollInterval, std::make_shared<AttachedRemoteControlServices>(models), *m_defaults));
    }

private:
    const std::shared_ptr<DefaultsStore> m_defaults;
};

// The application in this process, with the landed responders, showing a real sshd and tmux;
// the executable's client mode drives it from another process through the same data folder.
class RemoteControlSessionsGuiTest : public testing::WindowedModelOverSshd {
protected:
    void SetUp() override {
        ModelOverSshd::SetUp();
        // A QProcess without an environment of its own inherits this one, so every client started
        // later carries the same secret.
        qputenv("PELICARTE_REMOTECTRL_SECRET", secret.toUtf8());
        fixture.servers->saveAll({box});
        fixture.dependencies.standardDefaults = DefaultsStore::inFile(fixture.standardPath());
        // Set on the very store object that launch() hands to the features, before any responder
        // exists.
        fixture.dependencies.standardDefaults->set(RemoteControlProtocol::inputEnabledKey, true);
    }
    void TearDown() override {
        ModelOverSshd::TearDown();
        // The variable belongs to the whole process and would otherwise reach later tests.
        qunsetenv("PELICARTE_REMOTECTRL_SECRET");
    }

    std::unique_ptr<PelicarteApplication> launch() {
        return std::make_unique<PelicarteApplication>(
            std::make_shared<TestDefaultsFeatures>(fixture.dependencies.standardDefaults),
            std::make_shared<FixtureAppModels>(fixture.dependencies));
    }
    // Runs the client to its end while this process keeps answering; its output and status.
    static std::pair<int, QString> client(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(PELICARTE_EXECUTABLE), arguments);
        // Waiting by turning the event loop is essential: a blocking waitForFinished would stop
        // this thread, and the application in it could not answer the client.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(process.readAllStandardError(), QByteArray());
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }
};

TEST_F(RemoteControlSessionsGuiTest, TheClientListsOpensAndSwitchesTheReadingViewOfRealSessions) {
    server->runAsKeyUser("tmux new-session -d -s alpha && tmux new-session -d -s beta");
    auto app = launch();
    app->delegate().applicationDidFinishLaunching();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->openMainWindow()));
    // Lists the sessions before the first client asks, so the state it reads already holds both.
    testing::runTask(app->model().sessionDiscoveryService().refreshSessions(box.id));

    const auto [stateStatus, state] = client({"--ui-state"});
    ASSERT_EQ(stateStatus, 0);
    const QJsonArray sessions = QJsonDocument::fromJson(state.toUtf8())["sessions"].toArray();
    ASSERT_EQ(sessions.size(), 2) << state.toStdString();
    EXPECT_EQ(sessions[1]["index"].toInt(), 1);
    EXPECT_EQ(sessions[1]["sessionName"].toString(), "beta");
    EXPECT_EQ(sessions[1]["title"].toString(), "beta");
    EXPECT_EQ(sessions[1]["server"].toString(), box.id.toString(QUuid::WithoutBraces).toUpper());
    // Undefined means the key is absent; a key holding null would fail here.
    EXPECT_TRUE(sessions[1]["socket"].isUndefined());

    // Gives a null string while no terminal is active, so the waits below simply try again.
    const auto activeName = [&] {
        const auto active = app->model().sessionViewingService().activeTerminal();
        return active ? active->sessionName : QString();
    };
    // Indexes count from zero: 1 picks beta, the second entry of the state read above.
    EXPECT_EQ(client({"--ui-open", "1"}), std::pair(0, QString("beta\n")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeName() == "beta"; }, 20000));
    EXPECT_EQ(client({"--ui-reading", "on"}), std::pair(0, QString("on\n")));
    // Without a value the switch flips the view: it was just turned on, so the answer is off.
    EXPECT_EQ(client({"--ui-reading"}), std::pair(0, QString("off\n")));
    // The text goes to the focused pane as it is; the client prints nothing.
    EXPECT_EQ(client({"--ui-type", "echo hi"}), std::pair(0, QString()));

    // A session can also be opened by name, with its server named beside it.
    EXPECT_EQ(client({"--ui-open", "alpha", "--ui-server", "Box"}),
              std::pair(0, QString("alpha\n")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeName() == "alpha"; }, 20000));
    app->quit();
}

} // namespace remote_control_sessions_gui_test
} // namespace pelicarte
