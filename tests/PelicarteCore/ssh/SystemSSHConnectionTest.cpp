#include "PelicarteCore/ssh/SystemSSHConnection.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/RemoteCommandGroup.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

const QStringList baseOptions = {
    "-o", "BatchMode=yes",        "-o", "StrictHostKeyChecking=accept-new",
    "-o", "ConnectTimeout=8",     "-o", "ServerAliveInterval=5",
    "-o", "ServerAliveCountMax=3"};
const QStringList sharingOptions = {"-o", "ControlMaster=auto",
                                    "-o", "ControlPath=/tmp/pl-ssh-7/cm-%C",
                                    "-o", "ControlPersist=120s"};

// A child that exits with a set status and output as soon as it is launched, or, with
// exitOnTerm, only when it receives SIGTERM.
class ScriptedProcess : public SystemCommandProcess {
public:
    void setTerminationHandler(TerminationHandler handler) override {
        terminationHandler = std::move(handler);
    }
    void run() override {
        if (launchFails)
            throw std::runtime_error("cannot start");
        if (!exitOnTerm && terminationHandler)
            terminationHandler();
    }
    SystemCommandSignalResult send(std::int32_t signal) override {
        if (signal == SIGTERM && onTerm.kind != SystemCommandSignalResult::Kind::delivered)
            return onTerm;
        if (signal == SIGTERM && terminationHandler)
            terminationHandler();
        return SystemCommandSignalResult::delivered();
    }

    TerminationHandler terminationHandler;
    bool launchFails = false;
    bool exitOnTerm = false;
    SystemCommandSignalResult onTerm = SystemCommandSignalResult::delivered();
};

struct Scripted {
    SystemCommandReapedOutput output;
    std::shared_ptr<ScriptedProcess> process = std::make_shared<ScriptedProcess>();
    QList<QStringList> arguments;

    SystemSSHConnection::ExecutionFactory factory() {
        return [this](const QStringList& args) {
            arguments << args;
            SystemCommandExecution execution;
            execution.process = process;
            execution.reapOutput = [this] {
                process->setTerminationHandler(nullptr);
                return output;
            };
            execution.detachPipes = [this] { process->setTerminationHandler(nullptr); };
            return execution;
        };
    }
};

class RecordingScheduler : public SystemCommandDeadlineScheduling {
public:
    struct Entry : SystemCommandScheduledAction {
        void cancel() override {}
    };
    std::shared_ptr<SystemCommandScheduledAction> schedule(double seconds,
                                                           std::function<void()>) override {
        delays.push_back(seconds);
        return std::make_shared<Entry>();
    }
    std::vector<double> delays;
};

struct Harness {
    explicit Harness(QString alias = QStringLiteral("box"), std::optional<int> port = {}) {
        SystemSSHConnection::Options options;
        options.commandExecutionFactory = commands.factory();
        options.uploadExecutionFactory = uploads.factory();
        options.commandScheduler = scheduler;
        options.commandQuarantineObserver = [this](SystemCommandQuarantineReason reason) {
            quarantines.push_back(reason);
        };
        options.commandControlMasterTeardown = [this] { ++teardowns; };
        options.terminalLaunch.controlDirectory = [] { return QString(); };
        connection = std::make_shared<SystemSSHConnection>(alias, port, options);
    }

    Scripted commands;
    Scripted uploads;
    std::shared_ptr<RecordingScheduler> scheduler = std::make_shared<RecordingScheduler>();
    std::vector<SystemCommandQuarantineReason> quarantines;
    int teardowns = 0;
    std::shared_ptr<SystemSSHConnection> connection;
};

template <typename Body> SSHError sshErrorOf(Body body) {
    try {
        body();
    } catch (const SSHError& error) {
        return error;
    }
    ADD_FAILURE() << "no SSHError";
    return SSHError::other(QString());
}

} // namespace

TEST(SystemSSHConnection, CommandArgumentsAreExactlyTheListWithSharingOnlyForAFolder) {
    EXPECT_EQ(SystemSSHConnection::commandArguments("box", std::nullopt, QString(), "ls -a"),
              (baseOptions + QStringList{"box", "ls -a"}));
    EXPECT_EQ(SystemSSHConnection::commandArguments("box", 22, "/tmp/pl-ssh-7", "ls"),
              (baseOptions + sharingOptions + QStringList{"box", "ls"}));
    EXPECT_EQ(SystemSSHConnection::commandArguments("box", 2222, "/tmp/pl-ssh-7", "ls"),
              (baseOptions + sharingOptions + QStringList{"-p", "2222", "box", "ls"}));
    EXPECT_EQ(
        SystemSSHConnection::buildSCPUploadArguments("/tmp/a b", "/srv/x", "box", 2222, QString()),
        (QStringList{"-P", "2222", "/tmp/a b", "box:/srv/x"}));
    EXPECT_EQ(
        SystemSSHConnection::buildSCPUploadArguments("/tmp/a", "x", "box", 22, "/tmp/pl-ssh-7"),
        (sharingOptions + QStringList{"/tmp/a", "box:x"}));
    EXPECT_EQ(
        SystemSSHConnection::controlMasterExitArguments("box", 2222, "/tmp/pl-ssh-7"),
        (QStringList{"-o", "ControlPath=/tmp/pl-ssh-7/cm-%C", "-O", "exit", "-p", "2222", "box"}));
}

// Another lane is another master connection of the same alias: its own control socket for
// commands, uploads, terminals and the request that ends it.
TEST(SystemSSHConnection, EachLaneSharesAMasterConnectionOfItsOwn) {
    Scripted commands;
    Scripted uploads;
    SystemSSHConnection::Options options;
    options.commandExecutionFactory = commands.factory();
    options.uploadExecutionFactory = uploads.factory();
    options.terminalLaunch.controlDirectory = [] { return QStringLiteral("/tmp/pl-ssh-7"); };
    const auto first = std::make_shared<SystemSSHConnection>("box", std::nullopt, options);
    const std::shared_ptr<SSHConnection> second = first->onLane(2);
    runTask(first->runCommand("true"));
    runTask(second->runCommand("true"));
    runTask(second->uploadFile("/tmp/a", "x"));
    ASSERT_EQ(commands.arguments.size(), 2);
    EXPECT_TRUE(commands.arguments[0].contains("ControlPath=/tmp/pl-ssh-7/cm-%C"));
    EXPECT_TRUE(commands.arguments[1].contains("ControlPath=/tmp/pl-ssh-7/cm-%C-2"));
    ASSERT_EQ(uploads.arguments.size(), 1);
    EXPECT_TRUE(uploads.arguments[0].contains("ControlPath=/tmp/pl-ssh-7/cm-%C-2"));
    EXPECT_TRUE(SystemSSHTerminalChannel::terminalArguments("box", std::nullopt, "/tmp/pl-ssh-7", 2)
                    .contains("ControlPath=/tmp/pl-ssh-7/cm-%C-2"));
    EXPECT_EQ(
        SystemSSHConnection::controlMasterExitArguments("box", std::nullopt, "/tmp/pl-ssh-7", 2),
        (QStringList{"-o", "ControlPath=/tmp/pl-ssh-7/cm-%C-2", "-O", "exit", "box"}));
}

TEST(SystemSSHConnection, TerminalArgumentsAndEnvironment) {
    EXPECT_EQ(SystemSSHTerminalChannel::terminalArguments("box", std::nullopt, QString()),
              (QStringList{"-tt", "-o", "StrictHostKeyChecking=accept-new", "-o",
                           "ConnectTimeout=8", "-o", "ServerAliveInterval=5", "-o",
                           "ServerAliveCountMax=3", "-o", "SendEnv=TERM", "box"}));
    EXPECT_EQ(SystemSSHTerminalChannel::terminalArguments("box", 2222, "/tmp/pl-ssh-7").mid(11),
              (sharingOptions + QStringList{"-p", "2222", "box"}));
    EXPECT_EQ(SystemSSHTerminalChannel::terminalEnvironment({"HOME=/root", "TERM=dumb"}),
              (QStringList{"HOME=/root", "TERM=xterm-256color", "LANG=en_US.UTF-8",
                           "COLORTERM=truecolor"}));
    EXPECT_TRUE(SystemSSHTerminalChannel::terminalEnvironment({"LANG=de_DE.UTF-8"})
                    .contains("LANG=de_DE.UTF-8"));
}

TEST(SystemSSHConnection, FailureBannerNamesTheAliasAndStatus) {
    const QString dropped = SystemSSHConnection::connectionFailureMessage("box", 255);
    EXPECT_TRUE(dropped.startsWith("\r\n[Pelicarte] Couldn't connect to box — ssh exited with "
                                   "status 255. The reason from ssh is shown just above this "
                                   "line. Common causes:"));
    EXPECT_TRUE(dropped.endsWith("If this was a temporary drop, Pelicarte will keep trying; use "
                                 "Reconnect if it stays here. \r\n"));
    EXPECT_TRUE(SystemSSHConnection::connectionFailureMessage("box", 1).endsWith(
        "Use Reconnect once you can reach the server. \r\n"));
}

TEST(SystemSSHConnection, ExitStatusesBecomeOutputOrRemoteCommandFailed) {
    struct Case {
        int status;
        QString out;
        QString err;
        std::optional<QString> expectedOutput;
        QString expectedStderr;
        int teardowns;
    };
    const Case cases[] = {
        {0, "result\n", "warning\n", "result\n", {}, 0},
        {1, "only stdout\n", "", std::nullopt, "only stdout\n", 0},
        {2, "out", " err \n", std::nullopt, " err \n", 0},
        {255, "", "ssh: connect refused\n", std::nullopt, "ssh: connect refused\n", 1},
    };
    for (const Case& c : cases) {
        Harness harness(QStringLiteral("box"), 2222);
        harness.commands.output = {c.status, c.out, c.err};
        if (c.expectedOutput) {
            EXPECT_EQ(runTask(harness.connection->runCommand("ls")), *c.expectedOutput);
        } else {
            const SSHError error =
                sshErrorOf([&] { runTask(harness.connection->runCommand("ls")); });
            EXPECT_EQ(error, SSHError::remoteCommandFailed(c.status, c.expectedStderr));
        }
        EXPECT_EQ(harness.teardowns, c.teardowns) << c.status;
        EXPECT_EQ(
            harness.commands.arguments.value(0),
            (baseOptions + QStringList{"-p", "2222", "box", RemoteCommandGroup::wrapped("ls")}));
        EXPECT_EQ(harness.scheduler->delays, std::vector<double>{});
    }
}

TEST(SystemSSHConnection, UploadsTrimStandardErrorAndNeverTearDown) {
    Harness harness;
    harness.uploads.output = {255, "ignored", "  lost connection\n"};
    EXPECT_EQ(sshErrorOf([&] { runTask(harness.connection->uploadFile("/tmp/a", "b")); }),
              SSHError::remoteCommandFailed(255, "lost connection"));
    EXPECT_EQ(harness.teardowns, 0);
    harness.uploads.output = {0, "", ""};
    EXPECT_NO_THROW(runTask(harness.connection->uploadFile("/tmp/a", "b")));

    harness.uploads.process->launchFails = true;
    EXPECT_EQ(sshErrorOf([&] { runTask(harness.connection->uploadFile("/tmp/a", "b")); }),
              SSHError::other("Couldn't start the file upload: cannot start"));
    harness.commands.process->launchFails = true;
    EXPECT_EQ(sshErrorOf([&] { runTask(harness.connection->runCommand("ls")); }),
              SSHError::unreachable("box", 0, "cannot start"));
}

TEST(SystemSSHConnection, CancelledCommandExitingWith255AnswersCancellationWithoutTeardown) {
    Harness harness;
    harness.commands.process->exitOnTerm = true;
    harness.commands.output = {255, "", "killed"};
    CancellationToken token;
    auto task = harness.connection->runCommand("sleep 60", token);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [token] { token.cancel(); }, Qt::QueuedConnection);
    EXPECT_THROW(runTask(std::move(task)), CancellationError);
    EXPECT_EQ(harness.teardowns, 0);
    EXPECT_EQ(harness.scheduler->delays, std::vector<double>{2.0});
}

TEST(SystemSSHConnection, QuarantineIsLoggedAndReported) {
    Harness harness;
    harness.commands.process->exitOnTerm = true;
    harness.commands.process->onTerm = SystemCommandSignalResult::failed(EPERM);
    CancellationToken token;
    auto task = harness.connection->runCommand("sleep 60", token);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [token, &harness] {
            token.cancel();
            // The backstop would abandon the run after 30 s; end it through the exit instead.
            harness.commands.process->terminationHandler();
        },
        Qt::QueuedConnection);
    EXPECT_THROW(runTask(std::move(task)), CancellationError);
    EXPECT_EQ(harness.quarantines,
              (std::vector<SystemCommandQuarantineReason>{
                  {SystemCommandQuarantineReason::Kind::terminateSignalFailed, EPERM}}));
    EXPECT_EQ(harness.scheduler->delays, std::vector<double>{30.0});
    const QList<DiagnosticEntry> entries = DiagnosticLog::shared().snapshot();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.last().category, "system-ssh");
    EXPECT_EQ(entries.last().message,
              "Cancelled command child entered quarantine before exit was observed; exact "
              "ownership was retained until observation (terminateSignalFailed(1)).");
}

TEST(SystemSSHConnection, OptionLikeAliasIsRefusedAndCommandsAfterACloseStillRun) {
    Harness refused(QStringLiteral("-oProxyCommand=touch /tmp/x"));
    EXPECT_EQ(sshErrorOf([&] { runTask(refused.connection->runCommand("ls")); }).kind(),
              SSHError::Kind::other);
    EXPECT_THROW(runTask(refused.connection->uploadFile("/tmp/a", "b")), SSHError);
    EXPECT_THROW(runTask(refused.connection->openTerminal(80, 24)), SSHError);
    EXPECT_TRUE(refused.commands.arguments.isEmpty());
    EXPECT_TRUE(refused.uploads.arguments.isEmpty());

    Harness harness;
    harness.commands.output = {0, "still runs", ""};
    runTask(harness.connection->close());
    EXPECT_EQ(runTask(harness.connection->runCommand("ls")), "still runs");
    EXPECT_EQ(harness.connection->endpointKey(), std::nullopt);
}
