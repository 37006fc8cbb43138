#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/RunTask.h"
#include "support/SshServerSuite.h"
#include "support/SystemSshTestConnection.h"
#include "support/WaitUntil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

enum class Transport { inProcess, systemSsh };

// The peak resident size of this process in bytes, and a way to start measuring it afresh.
qint64 peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

void resetPeakResidentBytes() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");
}

// A server whose tmux is a stand-in that answers every call with the given shell text, over
// both transports: the app must keep no more of the answer than its ceiling.
class TmuxReplyCeiling : public pelicarte::testing::SshServerSuite,
                         public ::testing::WithParamInterface<Transport> {
protected:
    void SetUp() override {
        // The listing asks each socket's server; a socket file is all the loop needs to call
        // the stand-in.
        server->runAsKeyUser(QStringLiteral("mkdir -p \"$HOME/bin\" \"$TMUX_TMPDIR/tmux-$(id -u)\" "
                                            "&& touch \"$TMUX_TMPDIR/tmux-$(id -u)/stand-in\""));
        connection = GetParam() == Transport::systemSsh ? systemSsh() : inProcess();
    }
    void TearDown() override {
        runTask(connection->close());
        server->runAsKeyUser(
            QStringLiteral("rm -f \"$HOME/bin/tmux\" \"$TMUX_TMPDIR/tmux-$(id -u)/stand-in\""));
    }

    std::shared_ptr<SSHConnection> systemSsh() {
        return pelicarte::testing::systemSshConnection(*server);
    }
    std::shared_ptr<SSHConnection> inProcess() {
        const SSHConnectionParameters login{
            server->host(), server->port(), server->keyUser(),
            SSHConnectionParameters::PrivateKeyBytes{server->clientPrivateKey(), std::nullopt},
            std::nullopt};
        return runTask(InProcessSSHConnection::open(login, knownHosts));
    }

    static void standInTmux(const QString& body) {
        server->runAsKeyUser(
            QStringLiteral("printf '#!/bin/sh\\n%s\\n' '") + body +
            QStringLiteral("' > \"$HOME/bin/tmux\" && chmod +x \"$HOME/bin/tmux\""));
    }

    // Lists the sessions against the stand-in; expects the ceiling's error and returns the
    // process's peak growth meanwhile.
    qint64 growthWhileListingPastTheCeiling() {
        resetPeakResidentBytes();
        const qint64 before = peakResidentBytes();
        const TmuxService service(connection);
        try {
            runTask(service.listSessions());
            ADD_FAILURE() << "the listing passed its ceiling without an error";
        } catch (const SSHError& error) {
            EXPECT_EQ(error, SSHConnection::outputCeilingExceeded(TmuxService::listingCeiling));
        }
        const QList<DiagnosticEntry> log = DiagnosticLog::shared().snapshot();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const DiagnosticEntry& entry) {
            return entry.level == DiagnosticEntry::Level::error &&
                   entry.message.contains(QStringLiteral("printed more than %1 bytes")
                                              .arg(TmuxService::listingCeiling));
        }));
        return peakResidentBytes() - before;
    }

    std::shared_ptr<InMemoryKnownHostsStore> knownHosts =
        std::make_shared<InMemoryKnownHostsStore>();
    std::shared_ptr<SSHConnection> connection;
};

const char* transportName(Transport transport) {
    return transport == Transport::systemSsh ? "system ssh" : "in-process";
}

// Far past the ceiling the app keeps a few times the ceiling at most (the bytes, their text and
// the chunk being read), whatever the server sends.
constexpr qint64 boundedGrowth = 6 * TmuxService::listingCeiling;

} // namespace

TEST_P(TmuxReplyCeiling, AHugeOrEndlessListingEndsAtTheCeiling) {
    for (const QString& answer : {QStringLiteral("head -c 300000000 /dev/zero | tr \"\\\\000\" x"),
                                  QStringLiteral("exec yes \"\\$1 endless\"")}) {
        SCOPED_TRACE(answer.toStdString());
        standInTmux(answer);
        const qint64 growth = growthWhileListingPastTheCeiling();
        std::cout << transportName(GetParam()) << ", " << answer.toStdString() << ": peak grew by "
                  << growth / 1024 << " KiB\n";
        EXPECT_LT(growth, boundedGrowth);
        // The connection still serves the next command.
        EXPECT_EQ(runTask(connection->runCommand(QStringLiteral("echo still here"))),
                  "still here\n");
    }
}

TEST_P(TmuxReplyCeiling, RandomBytesListNoSessions) {
    standInTmux(QStringLiteral("head -c 4194304 /dev/urandom"));
    const TmuxService service(connection);
    EXPECT_TRUE(runTask(service.listSessions()).isEmpty());
}

// Nine programs that each set a mebibyte's pane title (tmux keeps that much) leave the listing
// and the sweep whole, with every title cut on the server.
TEST_P(TmuxReplyCeiling, HugePaneTitlesHideNoSession) {
    const QString titler = server->directory() + QStringLiteral("/huge-title.sh");
    QFile script(titler);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("t=$(head -c 1048000 /dev/zero | tr '\\000' x)\nprintf '\\033]2;%s\\007' "
                 "\"$t\"\nexec sleep 600\n");
    script.close();
    // tmux wants its socket folder private; the fixture's stand-in socket is no server's.
    server->runAsKeyUser(QStringLiteral("cd \"$TMUX_TMPDIR/tmux-$(id -u)\" && chmod 700 . && "
                                        "rm -f stand-in && for i in 1 2 3 4 5 6 7 8 9; do tmux "
                                        "-L titles new-session -d -s huge$i sh ") +
                         titler + QStringLiteral("; done"));
    struct EndServer {
        ~EndServer() { server->runAsKeyUser(QStringLiteral("tmux -L titles kill-server")); }
    } const endServer;
    const auto titlesSet = [] {
        return server
                   ->runAsKeyUser(
                       QStringLiteral("tmux -L titles list-panes -a -F '#{pane_title}' | wc -c"))
                   .trimmed()
                   .toLongLong() > 9 * 1048000;
    };
    EXPECT_TRUE(pelicarte::testing::waitUntil(titlesSet)) << "the programs never set their titles";
    const TmuxService service(connection);
    const QList<TmuxSession> sessions = runTask(service.listSessions());
    EXPECT_EQ(sessions.size(), 9);
    for (const TmuxSession& session : sessions)
        EXPECT_EQ(session.title, QString(256, QLatin1Char('x'))) << session.name.toStdString();
    const QList<PaneTail> panes = runTask(service.sampleAllPaneTails());
    EXPECT_EQ(panes.size(), 9);
    for (const PaneTail& pane : panes)
        EXPECT_EQ(pane.paneTitle, QString(256, QLatin1Char('x'))) << pane.sessionName.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, TmuxReplyCeiling,
                         ::testing::Values(Transport::inProcess, Transport::systemSsh),
                         [](const ::testing::TestParamInfo<Transport>& parameter) {
                             return parameter.param == Transport::systemSsh ? "SystemSsh"
                                                                            : "InProcess";
                         });
