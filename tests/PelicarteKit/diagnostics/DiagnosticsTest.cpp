#include "PelicarteKit/diagnostics/Diagnostics.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/livedebug/LiveDebugSupport.h"
#include "PelicarteKit/livedebug/views/DiagnosticsUploader.h"
#include "PelicarteKit/livedebug/views/ProblemReportIntake.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/services/LiveDebugResponder.h"

#include "fakes/FakeProblemReportIntake.h"
#include "support/RunTask.h"
#include "support/model/AppModelFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::fakes::FakeProblemReportIntake;
using pelicarte::testing::runTask;

namespace diagnostics_test {

// Secrets of every shape a report must never carry, each with the part that must not survive.
struct SeededSecret {
    QString text;
    QString secret;
};

QList<SeededSecret> seededSecrets(const QString& gatewayKey, const QString& cookie) {
    return {
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAAed25519body\n"
         "-----END OPENSSH PRIVATE KEY-----",
         "b3BlbnNzaC1rZXktdjEAAAAAed25519body"},
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEArsabody\n-----END RSA PRIVATE KEY-----",
         "MIIEpAIBAAKCAQEArsabody"},
        {"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.payload.sig", "eyJhbGciOiJIUzI1NiJ9"},
        {"clone https://deploy:hunter2@git.example.com/repo.git", "hunter2"},
        {"Cookie: norvanta_session=cookieValue123456", "cookieValue123456"},
        {"X-API-Key: apikeyvalue987654321", "apikeyvalue987654321"},
        {"aws AKIAIOSFODNN7EXAMPLE wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
         "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
        {"aws AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPLE"},
        {"token ghp_abcdefghijklmnopqrstuvwxyz0123", "ghp_abcdefghijklmnopqrstuvwxyz0123"},
        {"key sk-proj-abcdefghijklmnopqrst", "sk-proj-abcdefghijklmnopqrst"},
        {"password=correcthorsebattery", "correcthorsebattery"},
        // This installation's own secrets, bare, where no pattern would know them.
        {"saw " + gatewayKey + " in a reply", gatewayKey},
        {"value " + cookie + " echoed", cookie},
    };
}

class ReportRig {
public:
    ReportRig() {
        fixture.dependencies.problemReportUpload =
            std::make_shared<ProblemReportIntake>(network, intake.url());
        model = &fixture.make();
        fixture.gateway.signIn(gatewayKey, cookie);
    }

    QString gatewayKey = QStringLiteral("gwkey-OWN-5f2a9c1e7b3d");
    QString cookie = QStringLiteral("owncookie-8d7e6f5a4b3c");
    FakeProblemReportIntake intake;
    QNetworkAccessManager network;
    pelicarte::testing::AppModelFixture fixture;
    AppModel* model = nullptr;
};

TEST(Diagnostics, NoSeededSecretLeavesInTheReportTheNoteOrALiveDebugAnswer) {
    ReportRig rig;
    const QList<SeededSecret> secrets = seededSecrets(rig.gatewayKey, rig.cookie);
    QStringList note;
    Server config = pelicarte::testing::namedServer(QStringLiteral("Config"));
    config.authMethod = ServerAuthMethod::systemSSHConfig(QStringLiteral("work"));
    Server keyed = pelicarte::testing::namedServer(QStringLiteral("Keyed"));
    keyed.authMethod = ServerAuthMethod::password(QStringLiteral("keychain-account-xyz"));
    for (const SeededSecret& seed : secrets) {
        rig.fixture.log.warning(QStringLiteral("test"), seed.text);
        note.append(seed.text);
    }
    keyed.displayName = QStringLiteral("Keyed ") + rig.gatewayKey;
    rig.model->savedServersService().addServer(config);
    rig.model->savedServersService().addServer(keyed);

    EXPECT_EQ(runTask(rig.model->diagnostics().sendDiagnosticsBundle(note.join(QLatin1Char('\n')))),
              "R1");
    ASSERT_EQ(rig.intake.requests().size(), 1);
    const QByteArray sent = rig.intake.requests()[0].body;
    const QJsonObject body = QJsonDocument::fromJson(sent).object();
    const QString details = body.value("technical_details").toString();
    const AppStateSnapshot snapshot = rig.model->liveDebugSupport().liveDebugSnapshot();
    QString answers;
    for (const char* query : {"get_recent_log", "get_diagnostics_bundle"}) {
        LiveDebugRequest request;
        request.v = 1;
        request.session = QStringLiteral("s");
        request.id = QStringLiteral("q");
        request.query = QLatin1String(query);
        answers += QString::fromUtf8(
            QJsonDocument(LiveDebugResponder::respond(request, snapshot).toJson()).toJson());
    }
    for (const SeededSecret& seed : secrets) {
        SCOPED_TRACE(seed.text.toStdString());
        EXPECT_FALSE(QString::fromUtf8(sent).contains(seed.secret));
        EXPECT_FALSE(details.contains(seed.secret));
        EXPECT_FALSE(answers.contains(seed.secret));
    }
    EXPECT_TRUE(details.contains("SSH config (work)"));
    EXPECT_FALSE(details.contains("keychain-account-xyz"));
    EXPECT_LE(details.toUtf8().size(), 9000);
    EXPECT_EQ(body.value("app_name"), "Pelicarte");
    EXPECT_EQ(body.value("task_description"), "Connecting to a server");
}

TEST(Diagnostics, ABlankNoteNamesTheComputer) {
    ReportRig rig;
    runTask(rig.model->diagnostics().sendDiagnosticsBundle(QStringLiteral(" \n\t ")));
    ASSERT_EQ(rig.intake.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(rig.intake.requests()[0].body).object();
    EXPECT_EQ(body.value("problem_description").toString(),
              "Pelicarte diagnostics report from " + Diagnostics::deviceName());
    EXPECT_FALSE(Diagnostics::deviceName().isEmpty());
}

TEST(Diagnostics, TheVersionTextNamesVersionAndBuild) {
    EXPECT_EQ(Diagnostics::appVersionString(
                  {{"CFBundleShortVersionString", "2.4"}, {"CFBundleVersion", "117"}}),
              "2.4 (117)");
    EXPECT_EQ(Diagnostics::appVersionString({{"CFBundleShortVersionString", "2.4"}}), "2.4 (?)");
    EXPECT_EQ(Diagnostics::appVersionString({{"CFBundleShortVersionString", 2.4}}), "? (?)")
        << "not a string";
    EXPECT_EQ(Diagnostics::appVersionString({}), "? (?)");
}

} // namespace diagnostics_test
