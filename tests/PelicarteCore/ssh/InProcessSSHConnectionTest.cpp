#include "PelicarteCore/ssh/InProcessSSHConnection.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"

#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

// Ends early when its token is cancelled, as a real command does, so no frame outlives the test.
QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int value,
                             CancellationToken cancellation) {
    co_await cancellableSleep(delay, cancellation);
    co_return value;
}

SSHError otherError(const char* text) {
    return SSHError::other(QString::fromUtf8(text));
}

const char* unsupportedSentence =
    "This private key type isn't supported. Please use an ed25519 key: ssh-keygen -t ed25519 "
    "(RSA and ECDSA keys aren't supported).";

} // namespace

TEST(InProcessSSHConnection, TimeoutNamesWholeSecondsAndCancelsTheBody) {
    CancellationToken seenByBody;
    try {
        runTask(InProcessSSHConnection::withCommandTimeout<int>(
            0.05, QStringLiteral("h"), 22, [&seenByBody](CancellationToken token) {
                seenByBody = token;
                return answerAfter(std::chrono::milliseconds(2000), 1, token);
            }));
        FAIL() << "the bound should expire";
    } catch (const SSHError& error) {
        EXPECT_EQ(error, SSHError::unreachable(QStringLiteral("h"), 22,
                                               QStringLiteral("No response from the server for "
                                                              "0s; the connection appears to "
                                                              "have dropped.")));
    }
    EXPECT_TRUE(seenByBody.isCancelled());

    // A body that finishes first wins, whatever the bound.
    EXPECT_EQ(runTask(InProcessSSHConnection::withCommandTimeout<int>(
                  2.9, QStringLiteral("h"), 22,
                  [](CancellationToken token) {
                      return answerAfter(std::chrono::milliseconds(1), 7, token);
                  })),
              7);
}

TEST(InProcessSSHConnection, TimeoutTextTruncatesAndCallerCancellationWins) {
    CancellationToken caller;
    QTimer::singleShot(10, [caller] { caller.cancel(); });
    EXPECT_THROW(
        runTask(InProcessSSHConnection::withCommandTimeout<int>(
            2.9, QStringLiteral("h"), 22,
            [](CancellationToken token) { return answerAfter(std::chrono::seconds(5), 1, token); },
            caller)),
        CancellationError);

    EXPECT_EQ(InProcessSSHConnection::noResponseError(QStringLiteral("h"), 22, 2.9).underlying(),
              QStringLiteral("No response from the server for 2s; the connection appears to have "
                             "dropped."));

    const auto translated = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(InProcessSSHConnection::translatedRunCommandError(error));
        } catch (const SSHError& ssh) {
            return ssh.textForm();
        } catch (const CancellationError&) {
            return QStringLiteral("cancelled");
        }
        return QString();
    };
    EXPECT_EQ(translated(std::make_exception_ptr(CancellationError())), "cancelled");
    EXPECT_EQ(translated(std::make_exception_ptr(std::runtime_error("boom"))),
              QStringLiteral("other(\"boom\")"));
    EXPECT_EQ(translated(std::make_exception_ptr(SSHError::channelClosed())),
              QStringLiteral("channelClosed"));
}

TEST(InProcessSSHConnection, KeyBytesThatAreNotAUsableKeyGetTheirSentences) {
    EXPECT_NE(InProcessSSHConnection::parsePrivateKey(QByteArray(32, 'p')), nullptr);

    DiagnosticLog::shared().clear();
    struct Case {
        QByteArray bytes;
        SSHError expected;
    };
    const QList<Case> cases = {
        {QByteArray(33, '\xff'),
         otherError("The private key couldn't be read. Please use an ed25519 key (make one with: "
                    "ssh-keygen -t ed25519).")},
        {QByteArray(), otherError(unsupportedSentence)},
        {QByteArray("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n"),
         otherError(unsupportedSentence)},
        {QByteArray("-----BEGIN OPENSSH PRIVATE KEY-----\ngarbage\n"),
         otherError(unsupportedSentence)},
    };
    for (const Case& c : cases) {
        try {
            InProcessSSHConnection::parsePrivateKey(c.bytes);
            ADD_FAILURE() << "accepted " << c.bytes.toHex().constData();
        } catch (const SSHError& error) {
            EXPECT_EQ(error, c.expected) << error.textForm().toStdString();
        }
    }
    bool loggedEmpty = false;
    for (const DiagnosticEntry& entry : DiagnosticLog::shared().snapshot())
        loggedEmpty |= entry.message == QStringLiteral("parsePrivateKey could not read 0-byte key");
    EXPECT_TRUE(loggedEmpty);
}

TEST(InProcessSSHConnection, RefusesUnusableParametersBeforeConnecting) {
    auto store = std::make_shared<InMemoryKnownHostsStore>();
    const auto openWith = [&](QString host, QString user,
                              SSHConnectionParameters::Authentication authentication) {
        return runTask(InProcessSSHConnection::open(
            SSHConnectionParameters{std::move(host), 1, std::move(user), std::move(authentication),
                                    std::nullopt},
            store));
    };
    const SSHConnectionParameters::Password password{QStringLiteral("pw")};
    for (const char* host : {"-oProxyCommand=touch x", "host name", "host\nname", "ho\x01st"})
        EXPECT_THROW(openWith(QString::fromUtf8(host), QStringLiteral("u"), password), SSHError)
            << host;
    for (const char* user : {"-l", "a b", "a\tb", "a\x7f"})
        EXPECT_THROW(openWith(QStringLiteral("127.0.0.1"), QString::fromUtf8(user), password),
                     SSHError)
            << user;
    try {
        openWith(QStringLiteral("127.0.0.1"), QStringLiteral("u"),
                 SSHConnectionParameters::SystemSSH{QStringLiteral("alias")});
        FAIL();
    } catch (const SSHError& error) {
        EXPECT_EQ(error.rawMessage(), QStringLiteral("InProcessSSHConnection does not handle "
                                                     "systemSSH authentication."));
    }
    EXPECT_EQ(store->fingerprint(QStringLiteral("127.0.0.1"), 1), std::nullopt);
}
