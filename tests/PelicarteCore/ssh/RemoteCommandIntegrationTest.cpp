#include "PelicarteCore/ssh/FileKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include "support/RunTask.h"
#include "support/SshServerSuite.h"
#include "support/SystemSshTestConnection.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <unistd.h>

using namespace pelicarte;
using pelicarte::testing::runTask;
using pelicarte::testing::SshServer;
using pelicarte::testing::SshServerSuite;
using pelicarte::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

enum class Transport { inProcess, systemSsh };

// Commands on both transports: their ceilings and deadlines, and what is left on the server of
// a command the app gave up on (nothing, however busy or chatty it was).
class RemoteCommand : public SshServerSuite, public ::testing::WithParamInterface<Transport> {
protected:
    void SetUp() override {
        QDir().mkpath(binDirectory());
        connection = connect();
    }

    void TearDown() override {
        runTask(connection->close());
        QFile::remove(binDirectory() + QStringLiteral("/tmux"));
    }

    // A connection of the test's transport, its commands bounded as given or by default.
    std::shared_ptr<SSHConnection> connect(std::optional<double> commandTimeoutSeconds = {}) {
        if (GetParam() == Transport::systemSsh) {
            SystemSSHConnection::Options options;
            options.commandTimeoutSeconds = commandTimeoutSeconds;
            return pelicarte::testing::systemSshConnection(*server, options);
        }
        InProcessSSHConnection::Options options;
        if (commandTimeoutSeconds)
            options.commandTimeoutSeconds = *commandTimeoutSeconds;
        const SSHConnectionParameters login{
            server->host(), server->port(), server->keyUser(),
            SSHConnectionParameters::PrivateKeyBytes{server->clientPrivateKey(), std::nullopt},
            std::nullopt};
        const auto knownHosts = std::make_shared<FileKnownHostsStore>(
            knownHostsFolder.filePath(QStringLiteral("known_hosts.json")));
        return runTask(InProcessSSHConnection::open(login, knownHosts, options));
    }

    static QString binDirectory() { return server->keyUserHome() + QStringLiteral("/bin"); }

    // A stand-in tmux, first on the account's PATH, that answers every call with the body.
    static void installTmux(const QByteArray& body) {
        const QString path = binDirectory() + QStringLiteral("/tmux");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A socket in the account's tmux folder, so that the listing asks tmux about it.
    static void addSocket() {
        const QString folder =
            server->tmuxDirectory() + QStringLiteral("/tmux-") + QString::number(getuid());
        QDir().mkpath(folder);
        QFile socket(folder + QStringLiteral("/default"));
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }

    // The processes the server runs for the account's commands, found by the account's HOME in
    // their environment, and the local ssh children naming it; sshd's own are not counted.
    static QStringList commandProcesses() {
        const QByteArray home = "HOME=" + server->keyUserHome().toUtf8();
        QStringList found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numeric = false;
            const int pid = entry.toInt(&numeric);
            if (!numeric || pid == getpid())
                continue;
            const QString base = QStringLiteral("/proc/") + entry;
            const QByteArray command = readProcFile(base + QStringLiteral("/cmdline"));
            if (command.startsWith("sshd"))
                continue;
            const QList<QByteArray> environment =
                readProcFile(base + QStringLiteral("/environ")).split('\0');
            if (environment.contains(home))
                found << QString::number(pid) + QLatin1Char(' ') +
                             QString::fromUtf8(command).replace(QLatin1Char('\0'), u' ').left(80);
        }
        return found;
    }

    // The processes of this machine whose command line holds the text: the local ssh of a
    // command over system ssh names it, as the server's shell does (counted apart above).
    static QStringList localProcessesNaming(const QByteArray& text) {
        const QByteArray home = "HOME=" + server->keyUserHome().toUtf8();
        QStringList found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numeric = false;
            const int pid = entry.toInt(&numeric);
            const QString base = QStringLiteral("/proc/") + entry;
            const QByteArray command = readProcFile(base + QStringLiteral("/cmdline"));
            if (!numeric || pid == getpid() || !command.contains(text) ||
                readProcFile(base + QStringLiteral("/environ")).split('\0').contains(home))
                continue;
            found << QString::number(pid) + QLatin1Char(' ') +
                         QString::fromUtf8(command).replace(QLatin1Char('\0'), u' ').left(80);
        }
        return found;
    }

    // The ssh programs this process started and that still run; the master connection of the
    // system ssh transport detaches itself and is not one of them.
    static QStringList localSshChildren() {
        QStringList found;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QString base = QStringLiteral("/proc/") + entry;
            const QList<QByteArray> status =
                readProcFile(base + QStringLiteral("/stat")).split(' ');
            const QByteArray command = readProcFile(base + QStringLiteral("/cmdline"));
            if (status.size() > 3 && status[3].toInt() == getpid() && status[2] != "Z" &&
                command.startsWith(SystemSSHConnection::sshExecutable))
                found << entry + QLatin1Char(' ') +
                             QString::fromUtf8(command).replace(QLatin1Char('\0'), u' ').left(80);
        }
        return found;
    }

    static QByteArray readProcFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    enum class Cancel { never, onceRunning };

    // Runs call(token) to its end, cancelling the token once the server runs the command when
    // asked to, or when the call has not ended in time (the test then fails); then waits for all
    // that the server ran of it to be gone. What the call threw.
    template <typename Call>
    static std::exception_ptr failureOf(Call call, Cancel cancel = Cancel::never) {
        CancellationToken token;
        std::exception_ptr failure;
        bool done = false;
        auto watching = [](auto inner, std::exception_ptr* out, bool* ended) -> QCoro::Task<> {
            try {
                co_await std::move(inner);
            } catch (...) {
                *out = std::current_exception();
            }
            *ended = true;
        }(call(token), &failure, &done);
        if (cancel == Cancel::onceRunning) {
            EXPECT_TRUE(waitUntil([] { return !commandProcesses().isEmpty(); }))
                << "the command never started";
            token.cancel();
        }
        EXPECT_TRUE(waitUntil([&] { return done; }, 30000)) << "the call never ended";
        token.cancel();
        runTask(std::move(watching));
        EXPECT_TRUE(waitUntil([] { return commandProcesses().isEmpty(); }, 2000))
            << commandProcesses().join(QLatin1Char('\n')).toStdString();
        return failure;
    }

    static bool isCancellation(const std::exception_ptr& failure) {
        if (!failure)
            return false;
        try {
            std::rethrow_exception(failure);
        } catch (const CancellationError&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    static QString messageOf(const std::exception_ptr& failure) {
        if (!failure)
            return QStringLiteral("no failure");
        try {
            std::rethrow_exception(failure);
        } catch (const SSHError& error) {
            return error.rawMessage();
        } catch (const TmuxService::RecoverError& error) {
            return error.text();
        } catch (...) {
            return QStringLiteral("not an SSHError");
        }
    }

    QTemporaryDir knownHostsFolder;
    std::shared_ptr<SSHConnection> connection;
};

TEST_P(RemoteCommand, aCancelledBusyLoopStopsOnTheServer) {
    const auto failure = failureOf(
        [&](CancellationToken token) {
            return connection->runCommand(QStringLiteral("while :; do :; done"), token);
        },
        Cancel::onceRunning);
    EXPECT_TRUE(isCancellation(failure));
}

TEST_P(RemoteCommand, aListingPastItsCeilingStopsOnTheServer) {
    addSocket();
    installTmux("yes '$1:x' | head -c 300000000");
    const TmuxService service(connection);
    const auto failure =
        failureOf([&](CancellationToken token) { return service.listSessionsWithFailures(token); });
    EXPECT_EQ(messageOf(failure),
              SSHConnection::outputCeilingExceeded(TmuxService::listingCeiling).rawMessage());
}

// The capture first looks the session's id up in an endless listing that never names it.
TEST_P(RemoteCommand, aCancelledLookupInAnEndlessListingStopsOnTheServer) {
    installTmux("yes '$1:someone-else'");
    const TmuxService service(connection);
    const auto failure = failureOf(
        [&](CancellationToken token) {
            return service.captureScrollbackPlain(QStringLiteral("wanted"), std::nullopt, 10,
                                                  token);
        },
        Cancel::onceRunning);
    EXPECT_TRUE(isCancellation(failure));
}

// Busy or silent, a command past the bound took too long: the connection still answers.
TEST_P(RemoteCommand, aCommandPastItsConnectionsBoundStopsOnTheServer) {
    const std::shared_ptr<SSHConnection> bounded = connect(0.5);
    for (const QString& command :
         {QStringLiteral("while :; do :; done"), QStringLiteral("exec sleep 617.5")}) {
        SCOPED_TRACE(command.toStdString());
        const auto failure =
            failureOf([&](CancellationToken token) { return bounded->runCommand(command, token); });
        EXPECT_EQ(messageOf(failure), QStringLiteral("The command took longer than 0.5 s."));
    }
    EXPECT_EQ(runTask(bounded->runCommand(QStringLiteral("echo still here"))), "still here\n");
    runTask(bounded->close());
}

// A close that nobody cancelled ends, on both sides, what the connection started: a command
// still running and an open terminal running a busy loop.
TEST_P(RemoteCommand, closingTheConnectionEndsWhatItStartedOnBothSides) {
    enum class Started { command, terminal };
    for (const Started started : {Started::command, Started::terminal}) {
        SCOPED_TRACE(started == Started::command ? "a command" : "a terminal");
        const std::shared_ptr<SSHConnection> closing = connect();
        // A first command sets the shared master up, so that only the work below names the loop.
        EXPECT_EQ(runTask(closing->runCommand(QStringLiteral("echo up"))), "up\n");
        const QByteArray loop = "while :; do :; done # closed-" + QByteArray::number(getpid());
        // Ends the command once the checks are done, should the close not have.
        const CancellationToken giveUp;
        std::exception_ptr failure;
        bool ended = true;
        std::optional<QCoro::Task<>> watching;
        std::shared_ptr<SSHTerminalChannel> terminal;
        if (started == Started::command) {
            ended = false;
            watching = [](QCoro::Task<QString> running, std::exception_ptr* out,
                          bool* done) -> QCoro::Task<> {
                try {
                    co_await std::move(running);
                } catch (...) {
                    *out = std::current_exception();
                }
                *done = true;
            }(closing->runCommand(QString::fromUtf8(loop), giveUp), &failure, &ended);
        } else {
            terminal = runTask(closing->openTerminal(80, 24));
            runTask(terminal->send("exec sh -c '" + loop + "'\n"));
        }
        ASSERT_TRUE(waitUntil([] { return !commandProcesses().isEmpty(); }))
            << "the server never ran the loop";
        runTask(closing->close());
        EXPECT_TRUE(waitUntil([] { return commandProcesses().isEmpty(); }, 2000))
            << commandProcesses().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(waitUntil([&] { return localProcessesNaming(loop).isEmpty(); }, 2000))
            << localProcessesNaming(loop).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(waitUntil([] { return localSshChildren().isEmpty(); }, 2000))
            << localSshChildren().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(waitUntil([&] { return ended; }, 2000)) << "the command never ended";
        giveUp.cancel();
        if (watching)
            runTask(std::move(*watching));
        if (started == Started::command) {
            EXPECT_EQ(messageOf(failure), SSHConnection::closedUnderTheCommand().rawMessage());
        }
        if (terminal)
            runTask(terminal->close());
    }
}

// A tmux client that hangs (stopped) holds the listing up to its deadline, not the connection's.
TEST_P(RemoteCommand, aHungListingFailsByItsDeadlineNamingIt) {
    addSocket();
    installTmux("kill -STOP $$");
    TmuxService::Timing timing;
    timing.commandDeadlines.listing = 500ms;
    const TmuxService service(connection, timing);
    const auto failure =
        failureOf([&](CancellationToken token) { return service.listSessionsWithFailures(token); });
    EXPECT_EQ(messageOf(failure), QStringLiteral("The session listing took longer than 0.5 s."));
}

// A tmux server on a socket of its own, stopped (SIGSTOP) until the test ends, so that every
// tmux client waits on it. It runs with another HOME, so commandProcesses leaves it out.
class StoppedTmux {
public:
    explicit StoppedTmux(const SshServer& server) : m_server(server) {
        const QByteArray pid = m_server.runAsKeyUser(QStringLiteral(
            "mkdir -p \"$TMUX_TMPDIR/tmux-$(id -u)\" && chmod 700 \"$TMUX_TMPDIR/tmux-$(id -u)\" "
            "&& HOME=/ tmux -L stopped new-session -d -s held && tmux -L stopped display-message "
            "-p '#{pid}'"));
        m_pid = pid.trimmed().toInt();
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    ~StoppedTmux() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGCONT);
        m_server.runAsKeyUser(QStringLiteral("tmux -L stopped kill-server"));
    }
    StoppedTmux(const StoppedTmux&) = delete;
    StoppedTmux& operator=(const StoppedTmux&) = delete;

    bool stopped() const { return m_pid > 0; }

private:
    const SshServer& m_server;
    int m_pid = 0;
};

// Each kind of tmux command, run against a stopped tmux server, ends by its own deadline (the
// deadlines all differ) and leaves nothing running on the server. The account's login profile
// asks tmux for its sessions, as many do, so the transcript read, which reads files through a
// login shell, waits on the stopped server too.
TEST_P(RemoteCommand, eachKindOfCommandEndsByItsOwnDeadline) {
    const QString profile = server->keyUserHome() + QStringLiteral("/.bash_profile");
    struct RemoveProfile {
        QString path;
        ~RemoveProfile() { QFile::remove(path); }
    } const removeProfile{profile};
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tmux -L stopped ls >/dev/null 2>&1\n");
    file.close();
    const StoppedTmux tmux(*server);
    ASSERT_TRUE(tmux.stopped());
    TmuxService::Timing timing;
    TmuxService::CommandDeadlines& deadlines = timing.commandDeadlines;
    deadlines = {300ms, 400ms, 500ms, 600ms, 700ms, 800ms};
    const TmuxService service(connection, timing);
    using Call = std::function<QCoro::Task<>(CancellationToken)>;
    const auto done = [](auto running) -> QCoro::Task<> { co_await std::move(running); };
    const std::optional<QString> socket = QStringLiteral("stopped");
    struct Row {
        std::chrono::milliseconds deadline;
        QString message;
        Call call;
    };
    const std::vector<Row> rows{
        {deadlines.probe, QStringLiteral("The tmux check took longer than 0.3 s."),
         [&](CancellationToken token) {
             return done(service.sessionExists(QStringLiteral("held"), socket, token));
         }},
        {deadlines.listing, QStringLiteral("The session listing took longer than 0.4 s."),
         [&](CancellationToken token) { return done(service.listSessionsWithFailures(token)); }},
        {deadlines.discovery, QStringLiteral("The agent discovery took longer than 0.5 s."),
         [&](CancellationToken token) { return done(service.discoverSidecarTitles(token)); }},
        {deadlines.capture, QStringLiteral("The pane capture took longer than 0.6 s."),
         [&](CancellationToken token) {
             return done(service.captureScrollbackPlain(QStringLiteral("held"), socket, 10, token));
         }},
        {deadlines.sweep, QStringLiteral("The pane sweep took longer than 0.7 s."),
         [&](CancellationToken token) { return done(service.sampleAllPaneTails(token)); }},
        {deadlines.transcriptRead, QStringLiteral("The transcript read took longer than 0.8 s."),
         [&](CancellationToken token) {
             return done(service.readDetachedConversationTranscript(QStringLiteral("0123-abcd"),
                                                                    std::nullopt, token));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        QElapsedTimer clock;
        clock.start();
        const auto failure = failureOf(row.call);
        EXPECT_EQ(messageOf(failure).toStdString(), row.message.toStdString());
        EXPECT_GE(clock.elapsed(), row.deadline.count());
    }
}

// Both count the bytes as sent, whatever they encode: invalid UTF-8 becomes U+FFFD once read.
TEST_P(RemoteCommand, theOutputCeilingCountsBytes) {
    constexpr qint64 mebibytes4 = 4 * 1024 * 1024;
    struct Case {
        qint64 bytes;
        qint64 ceiling;
        bool exceeds;
    };
    for (const Case& c :
         {Case{mebibytes4, 2 * mebibytes4, false}, Case{mebibytes4, mebibytes4, false},
          Case{mebibytes4 + 1, mebibytes4, true}}) {
        const QString command =
            QStringLiteral("head -c %1 /dev/zero | tr '\\000' '\\377'").arg(c.bytes);
        try {
            const QString output =
                runTask(connection->runCommandWithOutputCeiling(command, c.ceiling));
            EXPECT_FALSE(c.exceeds) << c.bytes;
            EXPECT_EQ(output.size(), c.bytes);
            EXPECT_EQ(output.count(QChar::ReplacementCharacter), c.bytes);
        } catch (const SSHError& error) {
            EXPECT_TRUE(c.exceeds) << c.bytes << " " << error.rawMessage().toStdString();
            EXPECT_EQ(error, SSHConnection::outputCeilingExceeded(c.ceiling));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, RemoteCommand,
                         ::testing::Values(Transport::inProcess, Transport::systemSsh),
                         [](const ::testing::TestParamInfo<Transport>& tested) {
                             return tested.param == Transport::inProcess ? "inProcess"
                                                                         : "systemSsh";
                         });

} // namespace
