#include "PelicarteCore/telemetry/TelemetryUploader.h"

#include "PelicarteCore/telemetry/TelemetryTuning.h"
#include "fakes/FakeTelemetryIntake.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace pelicarte;
using fakes::FakeTelemetryIntake;

namespace {

QUrl endpointOf(const FakeTelemetryIntake& intake) {
    return QUrl(intake.address() + TelemetryTuning::intakePath);
}

TelemetryUploadOutcome uploadOnce(const QUrl& url,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    TelemetryUploader uploader(url, timeout);
    return QCoro::waitFor(uploader.upload("{\"events\":[]}"));
}

} // namespace

TEST(TelemetryUploader, OutcomeOfEveryStatus) {
    using enum TelemetryUploadOutcome;
    const struct {
        int status;
        TelemetryUploadOutcome outcome;
    } cases[] = {{200, delivered},           {204, delivered},           {299, delivered},
                 {400, permanentlyRejected}, {403, permanentlyRejected}, {413, payloadTooLarge},
                 {408, transientFailure},    {429, transientFailure},    {500, transientFailure},
                 {503, transientFailure},    {302, transientFailure},    {101, transientFailure},
                 {0, transientFailure}};
    for (const auto& c : cases)
        EXPECT_EQ(TelemetryUploader::outcomeForStatus(c.status), c.outcome) << c.status;
}

TEST(TelemetryUploader, PostsTheBodyWithItsHeaders) {
    FakeTelemetryIntake intake;
    intake.scriptStatuses({204});
    EXPECT_EQ(uploadOnce(endpointOf(intake)), TelemetryUploadOutcome::delivered);
    ASSERT_EQ(intake.requests().size(), 1);
    const auto& request = intake.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/v1/public/telemetry");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("x-pelicarte-client"), "Pelicarte");
    EXPECT_EQ(request.body, "{\"events\":[]}");
}

TEST(TelemetryUploader, NeverFollowsARedirect) {
    FakeTelemetryIntake intake;
    FakeTelemetryIntake elsewhere;
    intake.script({{307, {{"Location", (endpointOf(elsewhere).toString()).toUtf8()}}, {}}});
    EXPECT_EQ(uploadOnce(endpointOf(intake)), TelemetryUploadOutcome::transientFailure);
    EXPECT_EQ(intake.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(TelemetryUploader, FailuresToSendAreTransient) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
    closed.close();
    EXPECT_EQ(uploadOnce(refused), TelemetryUploadOutcome::transientFailure);

    // Accepts the connection and never answers.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    const QUrl silentURL(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()));
    EXPECT_EQ(uploadOnce(silentURL, std::chrono::milliseconds(100)),
              TelemetryUploadOutcome::transientFailure);

    EXPECT_EQ(uploadOnce(QUrl()), TelemetryUploadOutcome::transientFailure);
}

TEST(TelemetryTuning, EndpointFromTheSetting) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    EXPECT_EQ(TelemetryTuning::endpoint(settings).toString(),
              "https://telemetry.norvanta.com/api/v1/public/telemetry");
    const struct {
        const char* address;
        const char* expected;
    } cases[] = {
        {"https://intake.example:8443", "https://intake.example:8443/api/v1/public/telemetry"},
        {"https://intake.example/other/path?q=1", "https://intake.example/api/v1/public/telemetry"},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000/api/v1/public/telemetry"},
        {"http://intake.example", ""},
        {"https://user:pw@intake.example", ""},
        {"ftp://intake.example", ""},
        {"not a url", ""},
    };
    for (const auto& c : cases) {
        settings.setValue(TelemetryTuning::intakeAddressKey, c.address);
        EXPECT_EQ(TelemetryTuning::endpoint(settings).toString(), c.expected) << c.address;
    }
}
