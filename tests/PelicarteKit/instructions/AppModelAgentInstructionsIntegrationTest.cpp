/*
 * Runs the readiness refresh and the draft save of an AppModel over real SSH connections to a
 * loopback sshd. A wrapper round each connection records commands, closes and the local file being
 * uploaded, and can make a probe or an upload fail at a chosen moment. The tests then compare
 * three sides: the outcome returned, the state shown for the server, and the files in the remote
 * home and the local temporary folder. Refreshes overlap, so much depends on which one started
 * last and on what was settled before it.
 */
#include "PelicarteKit/model/AppModel.h"
#include <QFile>

#include "PelicarteKit/instructions/AgentInstructionFiles.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/AgentInstructionDraft.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "support/model/ConnectionFactoriesBy.h"
#include "support/model/ModelOverSshd.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// The octal mode of a file, as stat prints it.
QString instructionModeOf(const QString& path) {
    // The -c option is that of GNU stat. The output ends in a newline, which has to go before
    // modes are compared.
    return QString::fromUtf8(runProgram("stat", {"-c", "%a", path})).trimmed();
}

// What the instruction tests see of the connections the model opens: the commands, the closes,
// the local file at upload time, and an upload that fails after it wrote the file.
struct InstructionWire {
    // Belongs to the test fixture, while connections and factories only refer to it, so it gathers
    // what happens over all connections of a test.
    QStringList commands;
    int closes = 0;
    QString uploadedText;
    QString folderMode;
    QString fileMode;
    bool failUpload = false;
    // Runs when the next instruction-file probe is sent; may throw to fail it.
    std::function<void()> onProbe;
};

// Passes each call on to the real connection and notes it in the wire on the way, so that the
// remote effects are real.
class InstructionConnection : public SSHConnection {
public:
    InstructionConnection(std::shared_ptr<SSHConnection> inner, InstructionWire& wire)
        : m_inner(std::move(inner)), m_wire(wire) {}

protected:
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) override {
        m_wire.commands.append(command);
        // The hook is taken out before it is called, so it runs once. One that starts another
        // refresh would otherwise be entered again by that refresh's own probe. The command is
        // already recorded at this point, even if the hook throws.
        if (command == TmuxCommands::agentInstructionReadiness && m_wire.onProbe)
            std::exchange(m_wire.onProbe, nullptr)();
        co_return co_await m_inner->runCommand(std::move(command), std::move(cancellation));
    }
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int columns,
                                                                    int rows) override {
        co_return co_await m_inner->openTerminal(columns, rows);
    }
    QCoro::Task<void> doClose() override {
        // Counted before the inner close is awaited, so a close that fails is counted too.
        ++m_wire.closes;
        co_await m_inner->close();
    }
    QCoro::Task<void> doUploadFile(QString localPath, QString remotePath) override {
        // Text and modes are read here because the local copy exists only during the save;
        // afterwards there is nothing left to look at.
        QFile file(localPath);
        file.open(QIODevice::ReadOnly);
        m_wire.uploadedText = QString::fromUtf8(file.readAll());
        m_wire.fileMode = instructionModeOf(localPath);
        m_wire.folderMode = instructionModeOf(QFileInfo(localPath).path());
        co_await m_inner->uploadFile(localPath, remotePath);
        // Thrown after the real upload has finished, so a remote file exists that the save then
        // has to remove.
        if (m_wire.failUpload)
            throw SSHError::other(QStringLiteral("SFTP write failed: connection reset"));
    }

private:
    std::shared_ptr<SSHConnection> m_inner;
    InstructionWire& m_wire;
};

// Wraps each connection the real factory opens, all reporting to the same wire. If connecting
// throws, no wrapper is made and nothing is recorded.
class InstructionFactory : public SSHConnectionFactoryProviding {
public:
    InstructionFactory(std::shared_ptr<SSHConnectionFactoryProviding> real, InstructionWire& wire)
        : m_real(std::move(real)), m_wire(wire) {}
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        co_return std::make_shared<InstructionConnection>(
            co_await m_real->connect(std::move(server)), m_wire);
    }

private:
    std::shared_ptr<SSHConnectionFactoryProviding> m_real;
    InstructionWire& m_wire;
};

using Kind = AgentInstructionReadinessLoadState::Kind;
using Outcome = AgentInstructionReadinessRefreshOutcome;
using SaveKind = AgentInstructionDraftSaveResult::Kind;

// Writes through a reference once the refresh is done, so the optional must outlive the task. A
// QCoro task runs at once up to its first suspension, which is why the tests can expect the
// loading state directly after the call.
QCoro::Task<void> refreshInto(AppModel& model, QUuid serverId, AppModelTaskScope scope,
                              std::optional<Outcome>& outcome) {
    outcome = co_await model.agentInstructionFilesService().refreshAgentInstructionReadiness(
        serverId, std::move(scope));
}

// The model against the loopback sshd, whose key user's home holds the instruction files.
class AgentInstructionsIntegration : public ModelOverSshd {
protected:
    void SetUp() override {
        home = server->keyUserHome();
        // The home belongs to the sshd's user and not to a single test, so what an earlier test
        // wrote has to be removed first.
        QDir(home + "/.claude").removeRecursively();
        QDir(home + "/.codex").removeRecursively();
        previousTmp = qgetenv("TMPDIR");
        // Sends local temporary files into a folder of this test's own, where localLeftovers() can
        // tell whether a save cleaned up after itself.
        qputenv("TMPDIR", localTmp.path().toUtf8());
        ModelOverSshd::SetUp();
        // Each save on a connection of its own, whose close the wire sees.
        fixture.dependencies.connectionQuietSpell = std::chrono::milliseconds(0);
        // Recording happens in a layer over the production factory, so the commands still reach
        // the sshd.
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](std::shared_ptr<SecretStoring> secretStore,
                       std::shared_ptr<KnownHostsStoring> knownHosts) {
                    return std::make_shared<InstructionFactory>(
                        std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false),
                        wire);
                });
        // Stands in for the user's confirmation: counts how often it is asked and answers with
        // ownerConfirms, which a test may change between two saves.
        fixture.ownerAuthorization = [this](QString) -> QCoro::Task<bool> {
            ++ownerAsked;
            co_return ownerConfirms;
        };
        // Comes last, because the model is made from the dependencies set above.
        model = &makeModel();
    }
    void TearDown() override { qputenv("TMPDIR", previousTmp); }

    QByteArray readHome(const QString& relative) const {
        QFile file(home + "/" + relative);
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList claudeFolder() const {
        // Hidden files are included because the unfinished upload has a name starting with a dot.
        // Sorting by name puts CLAUDE.md before its backup.
        return QDir(home + "/.claude").entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList localLeftovers() const {
        return QDir(localTmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    AgentInstructionReadinessLoadState shown() const {
        return model->agentInstructionFilesService().agentInstructionReadinessState(box.id);
    }
    AgentInstructionDraftSaveResult save(const QString& draft, AppModelTaskScope scope = {}) {
        // Returns only when the whole save is over, including the readiness refresh that follows a
        // successful one.
        return runTask(model->agentInstructionFilesService().saveAgentInstructionDraft(
            box.id, draft, std::move(scope)));
    }

    QTemporaryDir localTmp;
    QByteArray previousTmp;
    QString home;
    InstructionWire wire;
    int ownerAsked = 0;
    bool ownerConfirms = true;
    AppModel* model = nullptr;
};

TEST_F(AgentInstructionsIntegration, OnlyTheLatestRefreshWritesAndCancellingPutsBackTheLast) {
    EXPECT_EQ(shown().kind(), Kind::idle);
    writeFile(".claude/CLAUDE.md", "Use tabs.\n");
    EXPECT_EQ(
        runTask(model->agentInstructionFilesService().refreshAgentInstructionReadiness(box.id)),
        Outcome::loaded);
    ASSERT_EQ(shown().kind(), Kind::loaded);
    const QList<AgentInstructionReadinessRow> first = shown().rows();
    ASSERT_EQ(first.size(), 4);
    // Row 0 is Claude's file and row 1 that of Codex. "Use tabs." and its newline make the 10
    // bytes.
    EXPECT_TRUE(first[0].state.isPresent);
    EXPECT_EQ(first[0].state.sizeBytes, 10);
    EXPECT_FALSE(first[1].state.isPresent);

    // Two refreshes at once: the first started is superseded, the second's rows are shown.
    writeFile(".codex/AGENTS.md", "Be brief.");
    std::optional<Outcome> older;
    std::optional<Outcome> newer;
    auto a = refreshInto(*model, box.id, {}, older);
    EXPECT_EQ(shown().kind(), Kind::loading);
    // Started before the first has finished, which makes this one the latest; from then on the
    // first may no longer write its rows.
    auto b = refreshInto(*model, box.id, {}, newer);
    runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(older, Outcome::superseded);
    EXPECT_EQ(newer, Outcome::loaded);
    ASSERT_EQ(shown().kind(), Kind::loaded);
    EXPECT_TRUE(shown().rows()[1].state.isPresent);
    // Kept as the state that the cancelled refreshes below have to bring back or leave alone.
    const AgentInstructionReadinessLoadState settled = shown();

    // Cancelled while loading: the last settled rows come back.
    CancellationToken token;
    std::optional<Outcome> cancelled;
    auto c = refreshInto(*model, box.id, AppModelTaskScope().withCancellation(token), cancelled);
    EXPECT_EQ(shown().kind(), Kind::loading);
    // Cancelled only now that loading is shown, so the refresh has a state to undo.
    token.cancel();
    runTask(std::move(c));
    EXPECT_EQ(cancelled, Outcome::cancelled);
    EXPECT_EQ(shown(), settled);
    EXPECT_EQ(runTask(model->agentInstructionFilesService().refreshAgentInstructionReadiness(
                  box.id, AppModelTaskScope().withCancellation(token))),
              Outcome::cancelled)
        << "already cancelled: nothing changes";
    EXPECT_EQ(shown(), settled);
}

TEST_F(AgentInstructionsIntegration, UnsettledServersAndFailuresShowWhatHappened) {
    // A server that never settled goes back to idle when its refresh is cancelled.
    CancellationToken token;
    std::optional<Outcome> cancelled;
    auto c = refreshInto(*model, box.id, AppModelTaskScope().withCancellation(token), cancelled);
    token.cancel();
    runTask(std::move(c));
    EXPECT_EQ(cancelled, Outcome::cancelled);
    EXPECT_EQ(shown().kind(), Kind::idle);

    // Unreachable: the translated sentence.
    QTcpServer probe;
    // Listening gives a port that is free on this machine, and closing it again leaves nobody to
    // answer there, so connecting fails.
    probe.listen(QHostAddress::LocalHost);
    Server dark = box;
    dark.port = probe.serverPort();
    probe.close();
    saveServers(model->savedServersService(), {dark});
    EXPECT_EQ(
        runTask(model->agentInstructionFilesService().refreshAgentInstructionReadiness(box.id)),
        Outcome::failed);
    ASSERT_EQ(shown().kind(), Kind::failed);
    EXPECT_FALSE(shown().message().isEmpty());
    // The port would appear only if the raw connection error came through instead of the
    // translated sentence.
    EXPECT_FALSE(shown().message().contains(QString::number(dark.port)))
        << shown().message().toStdString();

    // A server no longer saved fails without connecting.
    saveServers(model->savedServersService(), {});
    // Emptied so that the last check covers just the refresh and the save for the missing server.
    wire.commands.clear();
    EXPECT_EQ(
        runTask(model->agentInstructionFilesService().refreshAgentInstructionReadiness(box.id)),
        Outcome::failed);
    EXPECT_EQ(shown(),
              AgentInstructionReadinessLoadState::failed("That server is no longer saved."));
    EXPECT_EQ(save("Use tabs."),
              AgentInstructionDraftSaveResult::failed("That server is no longer saved."));
    EXPECT_TRUE(wire.commands.isEmpty());
}

TEST_F(AgentInstructionsIntegration, ASaveInstallsTheTrimmedDraftBehindABackup) {
    writeFile(".claude/CLAUDE.md", "old rules\n");
    const AgentInstructionDraftSaveResult result = save("\n\n  Use tabs.\nAlways test.  \n\n");
    EXPECT_EQ(result, AgentInstructionDraftSaveResult::saved(
                          "Draft saved to Claude Code. Readiness refreshed."));
    // Blank lines and spaces at both ends are gone, while the line break inside the draft stays.
    EXPECT_EQ(readHome(".claude/CLAUDE.md"), "Use tabs.\nAlways test.");
    EXPECT_EQ(instructionModeOf(home + "/.claude/CLAUDE.md"), "600");
    const QStringList files = claudeFolder();
    // The installed file and one backup, so no temporary upload is left beside them.
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_TRUE(files[1].startsWith("CLAUDE.md.pelicarte-backup-"));
    EXPECT_EQ(readHome(".claude/" + files[1]), "old rules\n");

    // The local copy was private while it existed, and is gone.
    EXPECT_EQ(wire.uploadedText, "Use tabs.\nAlways test.");
    EXPECT_EQ(wire.folderMode, "700");
    EXPECT_EQ(wire.fileMode, "600");
    EXPECT_TRUE(localLeftovers().isEmpty());
    // One confirmation is enough for the save and the refresh after it.
    EXPECT_EQ(ownerAsked, 1);
    ASSERT_EQ(shown().kind(), Kind::loaded);
    // "Use tabs." with its newline is 10 bytes and "Always test." is 12, so the refresh has
    // measured the new file and not the old one.
    EXPECT_EQ(shown().rows()[0].state.sizeBytes, 22);
}

TEST_F(AgentInstructionsIntegration, TheSavedMessageSaysHowTheRefreshAfterwardsWent) {
    // The user's own refresh starts while the save's is on its way: the save's is superseded.
    std::optional<Outcome> users;
    std::optional<QCoro::Task<void>> userRefresh;
    // Runs when the save's own refresh sends its probe. The user's refresh then is the later of
    // the two, and only its rows may be shown.
    wire.onProbe = [&] { userRefresh.emplace(refreshInto(*model, box.id, {}, users)); };
    EXPECT_EQ(save("Use tabs."),
              AgentInstructionDraftSaveResult::saved(
                  "Draft saved to Claude Code. Readiness is refreshing separately."));
    ASSERT_TRUE(userRefresh);
    // The save does not wait for the user's refresh, so it has to be finished here before its
    // outcome is read, while the variables it writes to still exist.
    runTask(std::move(*userRefresh));
    EXPECT_EQ(users, Outcome::loaded);
    EXPECT_EQ(shown().rows()[0].state.sizeBytes, 9);

    // The probe comes after the install, so its failure cannot undo the save: the result is still
    // saved, only the wording and the shown state tell of the failure.
    wire.onProbe = [] { throw SSHError::remoteCommandFailed(1, "probe failed"); };
    EXPECT_EQ(save("Use spaces."),
              AgentInstructionDraftSaveResult::saved(
                  "Draft saved to Claude Code, but readiness could not refresh."));
    EXPECT_EQ(readHome(".claude/CLAUDE.md"), "Use spaces.");
    EXPECT_EQ(shown().kind(), Kind::failed);
}

TEST_F(AgentInstructionsIntegration, AFailedUploadIsCleanedUpAndTheOldFileStays) {
    writeFile(".claude/CLAUDE.md", "old rules\n");
    wire.failUpload = true;
    const AgentInstructionDraftSaveResult result = save("Use tabs.");
    EXPECT_EQ(result, AgentInstructionDraftSaveResult::failed(
                          "Couldn't save the draft to the server. " +
                          ConnectionDiagnostics::translate("SFTP write failed: connection reset")
                              .userFacingMessage));
    EXPECT_EQ(readHome(".claude/CLAUDE.md"), "old rules\n");
    EXPECT_EQ(claudeFolder(), QStringList{"CLAUDE.md"}) << "the half-done upload was removed";
    ASSERT_FALSE(wire.commands.isEmpty());
    // The clean-up is the last command sent, and it names the hidden temporary file, not CLAUDE.md
    // itself.
    EXPECT_TRUE(wire.commands.last().startsWith("rm -f \"$HOME/.claude/.CLAUDE.md.pelicarte-"));
    // The save and its clean-up share one connection, which is closed despite the failure.
    EXPECT_EQ(wire.closes, 1);
    EXPECT_TRUE(localLeftovers().isEmpty());
    EXPECT_EQ(shown().kind(), Kind::idle) << "no refresh after a failed save";
}

TEST_F(AgentInstructionsIntegration, SavesThatStopEarlyLeaveNothingBehind) {
    // The first draft is nothing but white space, and the second is the starter text once the
    // leading newline is trimmed. Both are turned down before the owner is asked or a connection
    // opened.
    for (const QString& draft :
         {QStringLiteral(" \n\t"), "\n" + AgentInstructionDraft::starterText})
        EXPECT_EQ(save(draft).kind(), SaveKind::invalid);
    EXPECT_EQ(ownerAsked, 0);

    // The owner does not confirm the saved login.
    ownerConfirms = false;
    const AgentInstructionDraftSaveResult refused = save("Use tabs.");
    EXPECT_EQ(refused.kind(), SaveKind::failed);
    EXPECT_TRUE(refused.message().startsWith("Couldn't save the draft to the server. "));
    EXPECT_TRUE(wire.commands.isEmpty());

    // Cancelled at the install: no clean-up command, the connection closed, the file as it was.
    ownerConfirms = true;
    writeFile(".claude/CLAUDE.md", "old rules\n");
    // The interception is called with the name of each step and throws at one of them, which
    // places the cancellation exactly, without relying on timing.
    const AppModelTaskScope cancelling =
        AppModelTaskScope().withInterception([](QString site) -> QCoro::Task<void> {
            if (site == "saveAgentInstructionDraft#02")
                throw CancellationError();
            co_return;
        });
    EXPECT_EQ(save("Use tabs.", cancelling).kind(), SaveKind::cancelled);
    // Only the folder was prepared: neither an install nor an rm follows it.
    EXPECT_EQ(wire.commands, QStringList{AgentInstructionDraft::remoteDirectorySetupCommand});
    // The refused save above opened no connection, so this one close belongs to the cancelled
    // save.
    EXPECT_EQ(wire.closes, 1);
    EXPECT_EQ(readHome(".claude/CLAUDE.md"), "old rules\n");
    EXPECT_TRUE(localLeftovers().isEmpty());
}

} // namespace
