#include "../model/ManualSleeper.h"
#include "../model/SessionEntries.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/creation/DuplicateSessionRunning.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_duplicate_test {

const QString progress = "Duplicating Src… this can take a minute the first time.";

// Duplicates through a runner in place of the server, which answers after a second of virtual
// time.
class AppModelDuplicateTest : public ::testing::Test {
protected:
    class Runner final : public DuplicateSessionRunning {
    public:
        explicit Runner(AppModelDuplicateTest& test) : m_test(test) {}
        QCoro::Task<DuplicateSession::Result>
        runDuplicate(DuplicateSession::Input input, QUuid serverId, CancellationToken) override {
            m_test.inputs.append(input);
            EXPECT_EQ(serverId, m_test.box.id);
            co_await m_test.sleeper.sleep(m_test.delay, {});
            co_return DuplicateSession::Result(m_test.answer);
        }

    private:
        AppModelDuplicateTest& m_test;
    };

    void SetUp() override {
        fixture.dependencies.loopSleep = sleeper.sleeping();
        fixture.dependencies.duplicateSessionRunner = std::make_shared<Runner>(*this);
        model = &fixture.make();
        box.username = "dev";
        saveServers(model->savedServersService(), {box});
        model->workspaceListService().replaceWorkspaces({filing});
        model->workspaceListService().setActiveWorkspace(filing.id);
        model->preferencesAsking().replaceTerminalLaunchers(
            {{QUuid::createUuid(), QStringLiteral("Claude"), QStringLiteral("claude")}});
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .workingDirs(
                {{SessionStateKey{box.id, "src", std::nullopt}, QStringLiteral("/home/dev/proj")}});
        // A duplicate ends when it is no longer in flight.
        model->sessionCreationService().duplicateInFlight().subscribe(model, [this](bool inFlight) {
            completions += !inFlight && model->sessionCreationService().duplicateInFlight().get();
        });
    }

    std::optional<QString> status() const {
        return model->sessionCreationService().duplicateStatusMessage().get();
    }
    void duplicate(const std::optional<QString>& socket = std::nullopt) {
        model->sessionCreationService().duplicateSession(box.id, "src", socket, "Src");
    }

    AppModelFixture fixture;
    ManualSleeper sleeper{fixture.now};
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    Workspace filing = workspace(QStringLiteral("Main"), {});
    DuplicateSession::Result answer = DuplicateSession::Success{
        "work-1", "/home/dev/proj-dup1", "", "id", DuplicateSession::Transcript::forked};
    std::chrono::milliseconds delay = 1s;
    QList<DuplicateSession::Input> inputs;
    int completions = 0;
};

TEST_F(AppModelDuplicateTest, ASuccessFilesListsAsksForAWindowAndClearsItsText) {
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed("src")}}});
    duplicate();
    EXPECT_EQ(status(), progress);
    EXPECT_TRUE(model->sessionCreationService().duplicateInFlight().get());
    ASSERT_EQ(inputs.size(), 1);
    const DuplicateSession::Input& input = inputs[0];
    EXPECT_EQ(input.originalWorkingDirectory, "/home/dev/proj");
    EXPECT_EQ(input.originalTmuxSession, "src");
    EXPECT_EQ(input.newTmuxSession, "work-1");
    EXPECT_EQ(input.newConversationId, input.newConversationId.toLower());
    EXPECT_FALSE(QUuid::fromString(input.newConversationId).isNull());
    EXPECT_EQ(input.resumeCommand, "kcr " + input.newConversationId);
    EXPECT_EQ(input.freshCommand, "claude");

    // A request while one runs changes nothing.
    duplicate();
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_EQ(status(), progress);

    sleeper.advance(1s);
    EXPECT_EQ(status(), QString("Duplicated Src as work-1."));
    EXPECT_FALSE(model->sessionCreationService().duplicateInFlight().get());
    EXPECT_EQ(names(model->sessionDirectory().sessionsByServerId().get().value(box.id)),
              QStringList({"src", "work-1"}));
    EXPECT_EQ(names(model->workspaceList().workspaces().get()[0].items), QStringList{"work-1"});
    EXPECT_EQ(model->sessionCreationService().pendingDuplicateWindow().get(),
              SessionWindowKey({box.id, "work-1", std::nullopt, QString("work-1")}));
    EXPECT_EQ(completions, 1);
    sleeper.advance(5900ms);
    EXPECT_TRUE(status());
    sleeper.advance(100ms);
    EXPECT_EQ(status(), std::nullopt);
}

TEST_F(AppModelDuplicateTest, AnEarlierClearingLeavesALaterProgressText) {
    duplicate();
    sleeper.advance(4s);
    EXPECT_EQ(status(), QString("Duplicated Src as work-1."));
    // The second runs past the first one's clearing, due at 7 s.
    delay = 5s;
    answer =
        DuplicateSession::Success{"work-2", "/d", "", "id", DuplicateSession::Transcript::forked};
    duplicate();
    sleeper.advance(4s);
    EXPECT_EQ(status(), progress);
    sleeper.advance(1s);
    EXPECT_EQ(status(), QString("Duplicated Src as work-2."));
    sleeper.advance(5900ms);
    EXPECT_TRUE(status());
    sleeper.advance(100ms);
    EXPECT_EQ(status(), std::nullopt);
}

TEST_F(AppModelDuplicateTest, RefusalsSayWhyAndSendNothing) {
    for (const QString& socket : {QString("default"), QString("kc"), QString()}) {
        duplicate(socket);
        EXPECT_EQ(status(), QString("Only your own sessions can be duplicated."));
        sleeper.advance(6s);
        EXPECT_EQ(status(), std::nullopt);
    }
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .workingDirs({{SessionStateKey{box.id, "src", std::nullopt}, QString()}});
    duplicate();
    EXPECT_EQ(status(), QString("Couldn't duplicate Src: its folder isn't known yet. Open the "
                                "terminal once, then try again."));
    model->sessionCreationService().duplicateSession(QUuid::createUuid(), "src", std::nullopt,
                                                     "Src");
    EXPECT_TRUE(inputs.isEmpty());
    EXPECT_EQ(completions, 0);
}

TEST_F(AppModelDuplicateTest, FailureReasonsBecomeSentences) {
    const struct {
        const char* reason;
        const char* sentence;
    } cases[] = {
        {"worktree_add_failed", "couldn't create the copy's git branch. Make sure the folder's "
                                "git repository is in a clean enough state to add a worktree."},
        {"too_many_copies",
         "there are already too many copies of this folder. Clean up old ones and try again."},
        {"too_many_branches",
         "there are already too many duplicate branches. Clean up old ones and try again."},
        {"mkdir_failed", "couldn't create the copy's folder (permissions or disk space)."},
        {"no_result", "the copy didn't report back as expected. Check the server and try again."},
        {"malformed_success",
         "the copy didn't report back as expected. Check the server and try again."},
        {"new_session_failed", "new_session_failed"},
    };
    for (const auto& c : cases) {
        answer = DuplicateSession::Failure{c.reason};
        duplicate();
        sleeper.advance(1s);
        EXPECT_EQ(status(), QString("Couldn't duplicate Src: ") + c.sentence);
    }
    EXPECT_TRUE(model->sessionDirectory().sessionsByServerId().get().isEmpty());
    EXPECT_EQ(model->sessionCreationService().pendingDuplicateWindow().get(), std::nullopt);
}

TEST_F(AppModelDuplicateTest, AFreshCopyIsNotedAndWithoutAnActiveWorkspaceNothingIsFiled) {
    model->workspaceListService().setActiveWorkspace(std::nullopt);
    answer =
        DuplicateSession::Success{"work-7", "/d", "", "id", DuplicateSession::Transcript::fresh};
    duplicate();
    sleeper.advance(1s);
    EXPECT_EQ(status(), QString("Duplicated Src as work-7 (started fresh — its conversation "
                                "couldn't be copied)."));
    EXPECT_TRUE(model->workspaceList().workspaces().get()[0].items.isEmpty());
    EXPECT_EQ(names(model->sessionDirectory().sessionsByServerId().get().value(box.id)),
              QStringList{"work-7"});
}

TEST_F(AppModelDuplicateTest, ConnectionInfoKeepsOnlyWhatTheModelKnows) {
    const SessionConnectionInfo saved =
        model->sessionLabels().connectionInfo(box.id, "src", std::nullopt, "Src");
    EXPECT_EQ(saved.displayName, "Src");
    EXPECT_EQ(saved.username, QString("dev"));
    EXPECT_EQ(saved.serverDisplayName, QString("Box"));
    EXPECT_EQ(saved.hostname, QString("box.example"));
    EXPECT_EQ(saved.port, 22);
    EXPECT_EQ(saved.workingDirectory, QString("/home/dev/proj"));

    const QUuid unsaved = QUuid::createUuid();
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .workingDirs({{SessionStateKey{unsaved, "s", QString("kc")}, QStringLiteral("/w")}});
    EXPECT_EQ(model->sessionLabels().connectionInfo(unsaved, "s", QString("kc"), "S"),
              SessionConnectionInfo({"S", "s", std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, QString("/w")}));
    EXPECT_EQ(
        model->sessionLabels().connectionInfo(unsaved, "s", std::nullopt, "S").workingDirectory,
        std::nullopt);
}

} // namespace app_model_duplicate_test
