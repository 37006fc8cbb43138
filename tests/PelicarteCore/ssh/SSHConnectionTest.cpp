#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/WithSSHConnection.h"

#include <QCoro/QCoroTask>

#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

// A connection that answers from a script: each command either returns its text or throws.
class ScriptedConnection : public SSHConnection {
public:
    std::function<QString(const QString&)> answer = [](const QString& c) { return c; };
    QStringList sent;
    int closeCount = 0;

protected:
    QCoro::Task<QString> doRunCommand(QString command, CancellationToken cancellation) override {
        cancellation.throwIfCancelled();
        sent.append(command);
        co_return answer(command);
    }
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int, int) override {
        throw SSHError::other(QStringLiteral("no terminal"));
        co_return std::shared_ptr<SSHTerminalChannel>();
    }
    QCoro::Task<void> doClose() override {
        ++closeCount;
        co_return;
    }
};

class EndpointConnection : public ScriptedConnection, public SSHConnectionEndpointReporting {
public:
    std::optional<QString> reportedEndpointKey() const override { return QStringLiteral("h:22"); }
};

AppModelCommandHandler refusing(const QString& refusedSite, QStringList* seen) {
    return [refusedSite, seen](QString site) -> QCoro::Task<void> {
        seen->append(site);
        if (site == refusedSite)
            throw std::runtime_error("refused by hook");
        co_return;
    };
}

} // namespace

TEST(SSHConnection, InterceptionSeesEveryTagAndVetoesOnlyItsOwn) {
    ScriptedConnection connection;
    QStringList seen;
    const AppModelTaskScope scope =
        AppModelTaskScope().withInterception(refusing(QStringLiteral("createSession#02"), &seen));

    EXPECT_EQ(runTask(connection.runCommand(QStringLiteral("createSession#01"),
                                            QStringLiteral("echo a"), scope)),
              QStringLiteral("echo a"));
    EXPECT_THROW(runTask(connection.runCommand(QStringLiteral("createSession#02"),
                                               QStringLiteral("echo b"), scope)),
                 std::runtime_error);
    EXPECT_EQ(connection.sent, QStringList{QStringLiteral("echo a")});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("createSession#01"),
                                 QStringLiteral("createSession#02")}));

    // Unbound: the same as the plain form.
    EXPECT_EQ(runTask(connection.runCommand(QStringLiteral("x#01"), QStringLiteral("c"),
                                            AppModelTaskScope())),
              QStringLiteral("c"));
}

TEST(SSHConnection, OptionalFormsSwallowFailuresButNotCancellation) {
    ScriptedConnection connection;
    connection.answer = [](const QString&) -> QString {
        throw SSHError::remoteCommandFailed(1,
                                            QStringLiteral("Remote command exited with status 1."));
    };
    EXPECT_EQ(runTask(connection.runCommandOptional(QStringLiteral("false"))), std::nullopt);

    QStringList seen;
    const AppModelTaskScope vetoing =
        AppModelTaskScope().withInterception(refusing(QStringLiteral("a#01"), &seen));
    EXPECT_EQ(runTask(connection.runCommandOptional(QStringLiteral("a#01"), QStringLiteral("true"),
                                                    vetoing)),
              std::nullopt);

    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(runTask(connection.runCommandOptional(QStringLiteral("true"), cancelled)),
                 CancellationError);
    EXPECT_THROW(
        runTask(connection.runCommandOptional(QStringLiteral("a#02"), QStringLiteral("true"),
                                              AppModelTaskScope().withCancellation(cancelled))),
        CancellationError);
}

TEST(SSHConnection, SuccessPublicationChecksCancellationAroundTheHook) {
    QStringList seen;
    const AppModelTaskScope scope =
        AppModelTaskScope().withSuccessPublication(refusing(QStringLiteral("publish#02"), &seen));
    runTask(AppModelCommandSuccessPublication::check(scope, QStringLiteral("publish#01")));
    EXPECT_THROW(
        runTask(AppModelCommandSuccessPublication::check(scope, QStringLiteral("publish#02"))),
        std::runtime_error);

    // A hook that cancels its own operation is caught by the second check.
    CancellationToken token;
    const AppModelTaskScope cancelling =
        AppModelTaskScope().withCancellation(token).withSuccessPublication(
            [token](QString) -> QCoro::Task<void> {
                token.cancel();
                co_return;
            });
    EXPECT_THROW(runTask(AppModelCommandSuccessPublication::check(cancelling, QStringLiteral("p"))),
                 CancellationError);
}

TEST(SSHConnection, WithSSHConnectionClosesOnceAfterBodyAndNeverWhenConnectFails) {
    auto connection = std::make_shared<ScriptedConnection>();
    const auto connect = [connection]() -> QCoro::Task<std::shared_ptr<SSHConnection>> {
        co_return connection;
    };
    const int result = runTask(withSSHConnection<int>(
        connect, [](std::shared_ptr<SSHConnection>) -> QCoro::Task<int> { co_return 7; }));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(connection->closeCount, 1);

    EXPECT_THROW(
        runTask(withSSHConnection<void>(connect,
                                        [](std::shared_ptr<SSHConnection>) -> QCoro::Task<void> {
                                            throw SSHError::channelClosed();
                                            co_return;
                                        })),
        SSHError);
    EXPECT_EQ(connection->closeCount, 2);

    bool bodyRan = false;
    EXPECT_THROW(runTask(withSSHConnection<void>(
                     []() -> QCoro::Task<std::shared_ptr<SSHConnection>> {
                         throw SSHError::authenticationFailed(QStringLiteral("no"));
                         co_return std::shared_ptr<SSHConnection>();
                     },
                     [&bodyRan](std::shared_ptr<SSHConnection>) -> QCoro::Task<void> {
                         bodyRan = true;
                         co_return;
                     })),
                 SSHError);
    EXPECT_FALSE(bodyRan);
}

TEST(SSHConnection, CapabilitiesFallBackWhenAbsent) {
    ScriptedConnection plain;
    EndpointConnection reporting;
    EXPECT_EQ(plain.endpointKey(), std::nullopt);
    EXPECT_EQ(reporting.endpointKey(), QStringLiteral("h:22"));

    try {
        runTask(plain.uploadFile(QStringLiteral("/a"), QStringLiteral("/b")));
        FAIL() << "upload should fail";
    } catch (const SSHError& error) {
        EXPECT_EQ(error, SSHError::other(
                             QStringLiteral("This connection type can't upload files over SFTP.")));
    }
    // Without the capability the flag is ignored and the plain open runs.
    EXPECT_THROW(runTask(plain.openTerminal(80, 24, true)), SSHError);
}
