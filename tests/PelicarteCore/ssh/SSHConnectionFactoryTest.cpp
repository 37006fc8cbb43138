#include "PelicarteCore/ssh/SSHConnectionFactory.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/ssh/StandardSSHTransports.h"
#include "PelicarteCore/ssh/SystemSSHConnection.h"
#include "support/RunTask.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pelicarte;
using pelicarte::testing::runTask;

namespace {

class NullConnection : public SSHConnection {
protected:
    QCoro::Task<QString> doRunCommand(QString, CancellationToken) override { co_return {}; }
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>> doOpenTerminal(int, int) override {
        throw SSHError::channelClosed();
    }
    QCoro::Task<void> doClose() override { co_return; }
};

// Records each in-process open and answers it with a connection, or with the test's error; the
// system's ssh is the real one.
class RecordingTransports final : public StandardSSHTransports {
public:
    RecordingTransports(std::vector<SSHConnectionParameters>& opened,
                        const std::exception_ptr& error)
        : m_opened(opened), m_error(error) {}

    QCoro::Task<std::shared_ptr<SSHConnection>>
    openInProcess(SSHConnectionParameters parameters,
                  std::shared_ptr<KnownHostsStoring>) const override {
        m_opened.push_back(parameters);
        if (m_error)
            std::rethrow_exception(m_error);
        co_return std::make_shared<NullConnection>();
    }

private:
    std::vector<SSHConnectionParameters>& m_opened;
    const std::exception_ptr& m_error;
};

class RecordingSink : public ConnectionTelemetrySink {
public:
    void post(const TelemetryEvent& event,
              const std::optional<TelemetrySensitiveIdentity>& identity) override {
        events.push_back(event);
        identities.push_back(identity);
    }
    std::vector<TelemetryEvent> events;
    std::vector<std::optional<TelemetrySensitiveIdentity>> identities;
};

class BrokenKnownHosts : public KnownHostsStoring {
public:
    std::optional<QString> fingerprint(const QString&, int) override {
        throw std::runtime_error("known-hosts.json could not be decoded");
    }
    void trust(const QString&, int, const QString&) override {}
    void revoke(const QString&, int) override {}
};

Server server(ServerAuthMethod method) {
    Server result;
    result.displayName = QStringLiteral("Box");
    result.hostname = QStringLiteral("box.example.com");
    result.port = 2222;
    result.username = QStringLiteral("dev");
    result.authMethod = method;
    return result;
}

const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());

class FixedClock final : public Clock {
public:
    QDateTime now() const override { return ::now; }
};

class SSHConnectionFactoryTest : public ::testing::Test {
protected:
    SSHConnectionFactory factory(bool appStoreBuild = false,
                                 std::shared_ptr<KnownHostsStoring> hosts = nullptr) {
        SSHConnectionFactory::Dependencies dependencies;
        dependencies.transports = std::make_shared<RecordingTransports>(opened, openError);
        dependencies.telemetry = sink;
        dependencies.clock = std::make_shared<FixedClock>();
        return SSHConnectionFactory(secretStore, hosts ? hosts : knownHosts, appStoreBuild,
                                    dependencies);
    }
    // Log lines this test added.
    QStringList newLogLines() const {
        QStringList lines;
        const QList<DiagnosticEntry> entries = DiagnosticLog::shared().snapshot();
        for (qsizetype i = logStart; i < entries.size(); ++i)
            lines << DiagnosticEntry::levelName(entries[i].level) + " " + entries[i].category +
                         ": " + entries[i].message;
        return lines;
    }

    std::shared_ptr<InMemorySecretStore> secretStore = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<InMemoryKnownHostsStore> knownHosts =
        std::make_shared<InMemoryKnownHostsStore>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::vector<SSHConnectionParameters> opened;
    std::exception_ptr openError;
    qsizetype logStart = DiagnosticLog::shared().snapshot().size();
};

template <typename Body> std::exception_ptr errorOf(Body body) {
    try {
        body();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

TEST_F(SSHConnectionFactoryTest, KeyLoginIsLoggedPostedAndOpenedWithThePinnedFingerprint) {
    secretStore->save("key-bytes", "acct");
    knownHosts->trust("box.example.com", 2222, "SHA256:abc");
    runTask(factory().connect(server(ServerAuthMethod::importedKey("acct"))));
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0], (SSHConnectionParameters{
                             "box.example.com", 2222, "dev",
                             SSHConnectionParameters::PrivateKeyBytes{"key-bytes", std::nullopt},
                             "SHA256:abc"}));
    EXPECT_EQ(newLogLines(),
              (QStringList{"info connection: Connecting to dev@box.example.com:2222 via key",
                           "info connection: Connected to box.example.com:2222"}));
    ASSERT_EQ(sink->events.size(), 1U);
    EXPECT_EQ(sink->events[0],
              TelemetryEvent::make(TelemetryEvent::EventType::connectAttempt, "connection",
                                   "connect attempt via key", std::nullopt, "unknown",
                                   {{"auth_method", "key"}, {"port", "2222"}}, now));
    EXPECT_EQ(sink->identities[0], (TelemetrySensitiveIdentity{"box.example.com", "dev"}));
}

TEST_F(SSHConnectionFactoryTest, MissingSecretsFailBeforeAnyLogOrTelemetry) {
    struct Case {
        ServerAuthMethod method;
        std::optional<QByteArray> stored;
        const char* message;
    };
    const Case cases[] = {
        {ServerAuthMethod::deviceKey("gone"), std::nullopt,
         SSHConnectionFactory::missingKeyMessage},
        {ServerAuthMethod::password("pw"), std::nullopt,
         SSHConnectionFactory::missingPasswordMessage},
        {ServerAuthMethod::password("pw"), QByteArray("\xff\xfe"),
         SSHConnectionFactory::missingPasswordMessage},
    };
    for (const Case& c : cases) {
        if (c.stored)
            secretStore->save(*c.stored, c.method.payload);
        const std::exception_ptr error =
            errorOf([&] { runTask(factory().connect(server(c.method))); });
        try {
            std::rethrow_exception(error);
        } catch (const SSHError& ssh) {
            EXPECT_EQ(ssh, SSHError::authenticationFailed(QString::fromUtf8(c.message)));
        }
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(newLogLines().isEmpty());
    EXPECT_TRUE(sink->events.empty());

    // A store that cannot be read fails the same way: unchanged, unlogged.
    const std::exception_ptr broken = errorOf([&] {
        runTask(factory(false, std::make_shared<BrokenKnownHosts>())
                    .connect(server(ServerAuthMethod::systemSSHConfig("box"))));
    });
    EXPECT_THROW(std::rethrow_exception(broken), std::runtime_error);
    EXPECT_TRUE(newLogLines().isEmpty());
}

TEST_F(SSHConnectionFactoryTest, StoreBuildRefusesTheSshConfigAfterLoggingTheAttempt) {
    const std::exception_ptr error = errorOf(
        [&] { runTask(factory(true).connect(server(ServerAuthMethod::systemSSHConfig("jump")))); });
    EXPECT_THROW(std::rethrow_exception(error), SSHError);
    const QStringList lines = newLogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "info connection: Connecting to dev@box.example.com:2222 via system SSH "
                        "config (jump)");
    EXPECT_TRUE(lines[1].startsWith("error connection: Connect to box.example.com:2222 failed: "
                                    "other(\"The App Store version of Pelicarte can\\'t use"));
    ASSERT_EQ(sink->events.size(), 2U);
    EXPECT_EQ(sink->events[1].eventType, "connect_failure");
    EXPECT_EQ(sink->events[1].surface, "unknown");
    EXPECT_EQ(sink->events[1].context,
              (TelemetryContext{{"auth_method", "system_ssh_config"},
                                {"error_code", "PelicarteCore.SSHError#6"}}));
    EXPECT_EQ(sink->events[1].technicalDetail, lines[1].mid(lines[1].indexOf("other(")));
}

TEST_F(SSHConnectionFactoryTest, OpenFailureIsTranslatedPostedAndRethrownUnchanged) {
    secretStore->save("secret", "pw");
    openError = std::make_exception_ptr(SSHError::authenticationFailed("Permission denied"));
    const std::exception_ptr error = errorOf(
        [&] { runTask(factory().connect(server(ServerAuthMethod::password("pw")), "settings")); });
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& ssh) {
        EXPECT_EQ(ssh, SSHError::authenticationFailed("Permission denied"));
    }
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].authentication,
              SSHConnectionParameters::Authentication(SSHConnectionParameters::Password{"secret"}));
    ASSERT_EQ(sink->events.size(), 2U);
    EXPECT_EQ(sink->events[0].surface, "settings");
    EXPECT_EQ(sink->events[1].category, "authentication_failed");
    EXPECT_EQ(sink->events[1].context.value("error_code"), "PelicarteCore.SSHError#1");
}

TEST_F(SSHConnectionFactoryTest, SshConfigServersGetASystemConnectionWithoutAPort) {
    const std::shared_ptr<SSHConnection> connection =
        runTask(factory().connect(server(ServerAuthMethod::systemSSHConfig("box"))));
    const auto* system = dynamic_cast<const SystemSSHConnection*>(connection.get());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->hostAlias(), "box");
    EXPECT_EQ(system->port(), std::nullopt);
    EXPECT_EQ(connection->endpointKey(), std::nullopt);
    EXPECT_TRUE(opened.empty());
}
