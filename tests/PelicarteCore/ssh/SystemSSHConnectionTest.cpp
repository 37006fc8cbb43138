#include "PelicarteCore/ssh/SystemSSHConnection.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>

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

    SystemCommandExecution make(const QStringList& args) {
        arguments << args;
        SystemCommandExecution execution;
        execution.process = process;
        execution.reapOutput = [this] {
            process->setTerminationHandler(nullptr);
            return output;
        };
        execution.detachPipes = [this] { process->setTerminationHandler(nullptr); };
        return execution;
    }
};

// Starts every child as the script says.
struct ScriptedExecutions final : SystemCommandExecutionMaking {
    explicit ScriptedExecutions(Scripted& script) : scripted(script) {}
    SystemCommandExecution execution(const QStringList& arguments) const override {
        return scripted.make(arguments);
    }
    Scripted& scripted;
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

// The connection with a stand-in for ssh: a local sh that writes the arguments it was given to a
// file, one a line, then does what the test says; "exec sh" answers as a server's shell would.
struct Harness {
    explicit Harness(QString alias = QStringLiteral("box"), std::optional<int> port = {},
                     const QString& ssh = QStringLiteral("exec sh"),
                     QString controlFolder = QString()) {
        SystemSSHConnection::Options options;
        options.uploadExecutions = std::make_shared<ScriptedExecutions>(uploads);
        options.commandScheduler = scheduler;
        options.commandQuarantineObserver = [this](SystemCommandQuarantineReason reason) {
            quarantines.push_back(reason);
        };
        options.commandControlMasterTeardown = [this] { ++teardowns; };
        options.terminalLaunch.executable = QStringLiteral("/bin/sh");
        options.terminalLaunch.leadingArguments = {
            QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$@\" >>\"$0\"; ") + ssh,
            folder.filePath(QStringLiteral("arguments"))};
        options.terminalLaunch.controlDirectory = [controlFolder] { return controlFolder; };
        connection = std::make_shared<SystemSSHConnection>(alias, port, options);
    }

    // The argument lists of the ssh children started, in order.
    QList<QStringList> sshArguments() const {
        QFile file(folder.filePath(QStringLiteral("arguments")));
        QList<QStringList> lists;
        if (!file.open(QIODevice::ReadOnly))
            return lists;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (lists.isEmpty() || lists.last().endsWith(QStringLiteral("exec sh")))
                lists.append(QStringList());
            if (!line.isEmpty())
                lists.last().append(QString::fromUtf8(line));
        }
        if (!lists.isEmpty() && lists.last().isEmpty())
            lists.removeLast();
        return lists;
    }

    QTemporaryDir folder;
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
    Harness harness(QStringLiteral("box"), std::nullopt, QStringLiteral("exec sh"),
                    QStringLiteral("/tmp/pl-ssh-7"));
    const std::shared_ptr<SSHConnection> second = harness.connection->onLane(2);
    runTask(harness.connection->runCommand("true"));
    runTask(second->runCommand("true"));
    runTask(second->uploadFile("/tmp/a", "x"));
    const QList<QStringList> commands = harness.sshArguments();
    ASSERT_EQ(commands.size(), 2);
    EXPECT_TRUE(commands[0].contains("ControlPath=/tmp/pl-ssh-7/cm-%C"));
    EXPECT_TRUE(commands[1].contains("ControlPath=/tmp/pl-ssh-7/cm-%C-2"));
    ASSERT_EQ(harness.uploads.arguments.size(), 1);
    EXPECT_TRUE(harness.uploads.arguments[0].contains("ControlPath=/tmp/pl-ssh-7/cm-%C-2"));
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

// The commands run one after another on one shell, which ssh starts with "exec sh" as the
// remote command; a status other than 0 is the command's failure, and ssh's own failure (255)
// or the master's refusal of a session ends the shell with ssh's words.
TEST(SystemSSHConnection, CommandsRunOnOneShellAndSshsFailuresSayWhy) {
    Harness harness(QStringLiteral("box"), 2222);
    EXPECT_EQ(runTask(harness.connection->runCommand("echo result; echo warning >&2")),
              "result\nwarning\n");
    EXPECT_EQ(sshErrorOf([&] { runTask(harness.connection->runCommand("echo out; exit 2")); }),
              SSHError::remoteCommandFailed(2, "Remote command exited with status 2."));
    EXPECT_EQ(runTask(harness.connection->runCommand("echo again")), "again\n");
    EXPECT_EQ(harness.sshArguments(),
              (QList<QStringList>{baseOptions + QStringList{"-p", "2222", "box", "exec sh"}}));
    EXPECT_EQ(harness.teardowns, 0);

    struct Case {
        QString ssh;
        SSHError error;
        int teardowns;
    };
    const Case cases[] = {
        {"echo 'ssh: connect refused' >&2; exit 255",
         SSHError::remoteCommandFailed(255, "ssh: connect refused\n"), 1},
        {"echo 'not allowed' >&2; exit 1", SSHError::remoteCommandFailed(1, "not allowed\n"), 0},
        {"echo 'mux_client_request_session: session request failed: Session open refused by "
         "peer' >&2; exec sleep 30",
         SSHConnection::channelRefused(SystemSSHConnection::masterRefusal), 0},
        {"exit 0", SSHConnection::closedUnderTheCommand(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssh.toStdString());
        Harness failing(QStringLiteral("box"), std::nullopt, c.ssh);
        EXPECT_EQ(sshErrorOf([&] { runTask(failing.connection->runCommand("ls")); }), c.error);
        EXPECT_EQ(failing.teardowns, c.teardowns);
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

    SystemSSHConnection::Options options;
    options.terminalLaunch.executable = QStringLiteral("/nonexistent/ssh");
    options.terminalLaunch.controlDirectory = [] { return QString(); };
    const auto missing = std::make_shared<SystemSSHConnection>("box", std::nullopt, options);
    const SSHError error = sshErrorOf([&] { runTask(missing->runCommand("ls")); });
    EXPECT_EQ(error.kind(), SSHError::Kind::unreachable);
    EXPECT_EQ(error.host(), "box");
}

// Only a close ends an upload; its child that cannot be signalled is held in quarantine.
TEST(SystemSSHConnection, QuarantineIsLoggedAndReported) {
    Harness harness;
    harness.uploads.process->exitOnTerm = true;
    harness.uploads.process->onTerm = SystemCommandSignalResult::failed(EPERM);
    auto task = harness.connection->uploadFile("/tmp/a", "b");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&harness] {
            runTask(harness.connection->close());
            // The backstop would abandon the run after 30 s; end it through the exit instead.
            harness.uploads.process->terminationHandler();
        },
        Qt::QueuedConnection);
    EXPECT_EQ(sshErrorOf([&] { runTask(std::move(task)); }),
              SSHConnection::closedUnderTheCommand());
    EXPECT_EQ(harness.quarantines,
              (std::vector<SystemCommandQuarantineReason>{
                  {SystemCommandQuarantineReason::Kind::terminateSignalFailed, EPERM}}));
    EXPECT_EQ(harness.scheduler->delays, std::vector<double>{30.0});
    const QList<DiagnosticEntry> entries = DiagnosticLog::shared().snapshot();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.last().category, "system-scp");
}

TEST(SystemSSHConnection, OptionLikeAliasIsRefusedAndCommandsAfterACloseStillRun) {
    Harness refused(QStringLiteral("-oProxyCommand=touch /tmp/x"));
    EXPECT_EQ(sshErrorOf([&] { runTask(refused.connection->runCommand("ls")); }).kind(),
              SSHError::Kind::other);
    EXPECT_THROW(runTask(refused.connection->uploadFile("/tmp/a", "b")), SSHError);
    EXPECT_THROW(runTask(refused.connection->openTerminal(80, 24)), SSHError);
    EXPECT_TRUE(refused.sshArguments().isEmpty());
    EXPECT_TRUE(refused.uploads.arguments.isEmpty());

    Harness harness;
    EXPECT_EQ(runTask(harness.connection->runCommand("echo before")), "before\n");
    runTask(harness.connection->close());
    EXPECT_EQ(runTask(harness.connection->runCommand("echo still runs")), "still runs\n");
    EXPECT_EQ(harness.sshArguments().size(), 2);
    EXPECT_EQ(harness.connection->endpointKey(), std::nullopt);
}
