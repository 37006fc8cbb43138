/*
 * Runs whole update checks over HTTPS on the loopback address, from the request to the decision.
 * The fixture installs a default TLS configuration that accepts the servers' certificate, and puts
 * the earlier one back after each test. Each test scripts replies by path, runs the check as
 * version 1.4.2 build 119, and compares the outcome and, where it matters, the paths requested.
 */
#include "PelicarteCore/services/UpdateChecker.h"
#include "fakes/FakeUpdateServer.h"
#include "support/RunTask.h"
#include "support/SelfSignedCertificate.h"

#include <QSslConfiguration>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace pelicarte;
using fakes::FakeUpdateServer;

namespace {

const QByteArray manifestPath = "/installers/pelicarte-latest.json";
const QString unreachable =
    "Couldn't reach the update server. Check your internet connection and try again.";

// Two servers on two ports (two origins) with a certificate made for 127.0.0.1 and trusted
// by this process alone.
class UpdateServers : public ::testing::Test {
protected:
    void SetUp() override {
        const auto made = pelicarte::testing::SelfSignedCertificate::forAddress("127.0.0.1");
        ASSERT_FALSE(made.certificate.isNull());
        ASSERT_FALSE(made.key.isNull());
        // The default configuration belongs to the whole process, so it is kept here for TearDown
        // to restore; otherwise later tests would go on accepting this certificate.
        m_saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(made.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        m_server = std::make_unique<FakeUpdateServer>(made.certificate, made.key);
        m_other = std::make_unique<FakeUpdateServer>(made.certificate, made.key);
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_saved); }

    // An empty address means the first server. The manifest path is appended here, so an address
    // passed in must be an origin without a path.
    UpdateCheckOutcome check(const QString& address = {}) {
        const UpdateChecker checker(
            QUrl((address.isEmpty() ? m_server->address() : address) + manifestPath), 10);
        return pelicarte::testing::runTask(checker.check("1.4.2", "119"));
    }

    QSslConfiguration m_saved;
    std::unique_ptr<FakeUpdateServer> m_server;
    std::unique_ptr<FakeUpdateServer> m_other;
};

} // namespace

TEST_F(UpdateServers, ManifestOverHttpsAndStatusErrors) {
    m_server->script(manifestPath,
                     {200, R"({"version":"1.5.0","url":"https://dl.example/p"})", {}});
    const auto outcome = check();
    // Must be fatal on failure, as the manifest is dereferenced just below.
    ASSERT_EQ(outcome.kind, UpdateCheckOutcome::Kind::updateAvailable)
        << outcome.reason.toStdString();
    EXPECT_EQ(outcome.manifest->version, "1.5.0");
    EXPECT_EQ(m_server->requestedPaths(), QList<QByteArray>{manifestPath});

    m_server->script(manifestPath, {404, "gone", {}});
    EXPECT_EQ(check(), UpdateCheckOutcome::failed(
                           "The update server returned an unexpected response (404)."));
}

// The other server offers 9.0, so a followed redirect would show up as an update. The check
// reports the server as unreachable instead, and the other server has seen no request.
TEST_F(UpdateServers, RedirectsStayWithinTheOrigin) {
    m_other->script(manifestPath, {200, R"({"version":"9.0","url":"https://evil.example/p"})", {}});
    m_server->script(manifestPath,
                     {302, {}, {{"Location", (m_other->address() + manifestPath).toUtf8()}}});
    EXPECT_EQ(check(), UpdateCheckOutcome::failed(unreachable));
    EXPECT_TRUE(m_other->requestedPaths().isEmpty());

    // A relative Location keeps the scheme, host and port, so this redirect is followed; the
    // manifest there names the running version, hence up to date.
    m_server->script(manifestPath, {301, {}, {{"Location", "/moved.json"}}});
    m_server->script("/moved.json",
                     {200, R"({"version":"1.4.2","url":"https://dl.example/p"})", {}});
    EXPECT_EQ(check(), UpdateCheckOutcome::upToDate("1.4.2"));
}

TEST_F(UpdateServers, OversizedManifestAndUnreachableServer) {
    // The body is ten bytes over the limit.
    m_server->script(manifestPath,
                     {200, QByteArray(UpdateChecker::maxManifestBytes + 10, ' '), {}});
    EXPECT_EQ(check(),
              UpdateCheckOutcome::failed("The update information was in an unexpected format."));

    // Port 0 lets the system pick a free port; once the listener is closed, a connection to that
    // port is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    // Read before closing, because a server that is not listening reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(check(QStringLiteral("https://127.0.0.1:%1").arg(port)),
              UpdateCheckOutcome::failed(unreachable));
}
