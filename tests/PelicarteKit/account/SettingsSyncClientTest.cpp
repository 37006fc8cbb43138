/*
 * Checks how SettingsSyncClient turns fetch and push calls into requests, and replies into
 * snapshots, versions or a SettingsSyncError. The fixture wires one client to a fake service that
 * keeps the requests it received and answers with scripted replies. Successful calls run through
 * runTask, expected failures through failureOf, which hands back the error for inspection. The
 * tables pair a raw reply with the exact outcome, so they also record which odd replies are
 * tolerated and which are errors.
 */
#include "PelicarteKit/account/SettingsSyncClient.h"

#include "PelicarteCore/model/SettingsSyncError.h"
#include "PelicarteKit/account/SessionExpiry.h"

#include "fakes/FakeSettingsSyncService.h"
#include "support/RunTask.h"
#include "support/model/IdentityServiceAt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::fakes::FakeSettingsSyncService;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::runTask;

namespace settings_sync_client_test {

class SettingsSyncClientTest : public ::testing::Test {
protected:
    // Clients made here share the fixture's network manager but get an identity service of their
    // own, so a test can add a second one with a shorter timeout against the same fake.
    SettingsSyncClient clientOf(const FakeSettingsSyncService& service, int timeout = 30000) {
        return SettingsSyncClient(
            std::make_shared<pelicarte::testing::IdentityServiceAt>(network, service.address()),
            QStringLiteral("pelicarte"), timeout);
    }

    // Runs a call that must fail and returns its error. Other exception types are not caught and
    // fail the test by themselves.
    template <typename T> static SettingsSyncError failureOf(QCoro::Task<T>&& task) {
        try {
            runTask(std::move(task));
        } catch (const SettingsSyncError& error) {
            return error;
        }
        // FAIL can't be used in a function that returns a value, so the failure is recorded
        // without leaving. The error returned next just satisfies the return type; where
        // notSignedIn is the expected kind, this line is what exposes a call that succeeded.
        ADD_FAILURE() << "the call succeeded";
        return SettingsSyncError::notSignedIn();
    }

    static HttpReply json(int status, const QByteArray& body) {
        return {status, {{"Content-Type", "application/json"}}, body};
    }

    // The client's initialiser uses the network and the fake, so both are declared above it.
    QNetworkAccessManager network;
    FakeSettingsSyncService fake;
    SettingsSyncClient client = clientOf(fake);
};

TEST_F(SettingsSyncClientTest, EmptyKeySendsNothing) {
    EXPECT_EQ(failureOf(client.fetch(QString())).kind(), SettingsSyncErrorKind::notSignedIn);
    EXPECT_EQ(failureOf(client.push({}, 3, QString())).kind(), SettingsSyncErrorKind::notSignedIn);
    // An empty key is refused before the network is touched, for reading and writing alike.
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_EQ(SettingsSyncError::notSignedIn().description(),
              "Sign in to your Norvanta account first (Settings > Account).");
}

TEST_F(SettingsSyncClientTest, WritesCarryDataAndTheExpectedVersionOnlyWhenGiven) {
    SettingsSyncPayload payload;
    payload.steeringModelName = QStringLiteral("m");
    EXPECT_EQ(runTask(client.push(payload, std::nullopt, QStringLiteral("key-1"))), 1);
    // The fake's version is set to the one the next push expects. An accepted write answers with
    // the next number, so 7 gives 8.
    fake.version = 7;
    EXPECT_EQ(runTask(client.push(payload, 7, QStringLiteral("key-1"))), 8);

    ASSERT_EQ(fake.requests().size(), 2);
    for (const auto& request : fake.requests()) {
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.path, "/api/v1/me/app-preferences/pelicarte");
        EXPECT_EQ(request.headers.value("x-api-key"), "key-1");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_FALSE(request.body.contains('\n'));
    }
    const QList<QJsonObject> bodies = fake.pushedBodies();
    // Without an expected version the member is left out altogether, not sent as null.
    EXPECT_EQ(bodies[0].keys(), QStringList({"data"}));
    EXPECT_EQ(bodies[0]["data"].toObject(), payload.asJSONObject());
    EXPECT_EQ(bodies[1].keys(), QStringList({"data", "expected_version"}));
    EXPECT_EQ(bodies[1]["expected_version"].toInteger(), 7);
    // Written straight to bytes, yet byte for byte what Qt writes for the same tree.
    EXPECT_EQ(fake.requests()[1].body, QJsonDocument(bodies[1]).toJson(QJsonDocument::Compact));

    runTask(client.fetch(QStringLiteral("key-1")));
    EXPECT_EQ(fake.requests().last().method, "GET");
    EXPECT_TRUE(fake.requests().last().body.isEmpty());
}

TEST_F(SettingsSyncClientTest, RepliesAreReadMemberByMember) {
    // Two cases write this instant differently: 08:15 in UTC and 10:15 at +02:00. QDateTime
    // compares moments, so both must equal it.
    const QDateTime instant(QDate(2025, 3, 1), QTime(8, 15), QTimeZone::utc());
    struct Case {
        const char* body;
        bool payload;
        qint64 version;
        std::optional<QDateTime> updatedAt;
    };
    // A payload exists where data is an object with content; an empty object, null, text or no
    // member all read as none. A version that is missing or is a string reads as 0, and a time
    // that is a number or has fractions of a second as no time. None of these makes the fetch
    // fail.
    const Case cases[] = {
        {R"({"version": 3, "data": {}})", false, 3, std::nullopt},
        {R"({"version": 3, "data": null})", false, 3, std::nullopt},
        {R"({"version": 3})", false, 3, std::nullopt},
        {R"({"version": 3, "data": "text"})", false, 3, std::nullopt},
        {R"({"data": {"tags": []}})", true, 0, std::nullopt},
        {R"({"version": 2, "updated_at": "2025-03-01T08:15:00Z"})", false, 2, instant},
        {R"({"version": 2, "updated_at": "2025-03-01T10:15:00+02:00"})", false, 2, instant},
        {R"({"version": 2, "updated_at": "2025-03-01T08:15:00.123Z"})", false, 2, std::nullopt},
        {R"({"version": "4", "updated_at": 5})", false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        fake.script({json(200, c.body)});
        const SettingsSyncSnapshot snapshot = runTask(client.fetch(QStringLiteral("k")));
        EXPECT_EQ(snapshot.payload.has_value(), c.payload);
        EXPECT_EQ(snapshot.version, c.version);
        EXPECT_EQ(snapshot.updatedAt, c.updatedAt);
    }
    // A push reads the version by the same rule, so a reply without one gives 0.
    fake.script({json(200, R"({"data": {"tags": []}})")});
    EXPECT_EQ(runTask(client.push({}, std::nullopt, QStringLiteral("k"))), 0);
}

TEST_F(SettingsSyncClientTest, FailuresKeepTheirKindAndSentence) {
    // Longer than the part of a reply that reaches the error sentence: of these 400 characters the
    // description keeps 160.
    const QByteArray longBody(400, 'x');
    struct Case {
        const char* name;
        HttpReply reply;
        SettingsSyncErrorKind kind;
        std::optional<int> status;
        qint64 currentVersion;
        QString description;
    };
    // Just 200 counts as success, so 201 and 204 are bad responses. A 409 is a conflict whatever
    // its body; the version comes from detail.current_version, 12 in the example, and is 0 when
    // the detail is text or the body is HTML. Data of the wrong inner type, such as tags being 3,
    // is a decoding error, unlike data that isn't an object.
    const Case cases[] = {
        {"array", json(200, "[1]"), SettingsSyncErrorKind::decoding, std::nullopt, 0,
         "Couldn't read the settings from your account: response was not a JSON object"},
        {"not JSON", json(200, "<html>"), SettingsSyncErrorKind::decoding, std::nullopt, 0,
         "Couldn't read the settings from your account: response was not a JSON object"},
        {"conflict", json(409, R"({"detail": {"current_version": 12}})"),
         SettingsSyncErrorKind::conflict, std::nullopt, 12,
         "Your settings were changed on another device. Restore them first, then back up "
         "again."},
        {"text detail",
         json(409, R"({"detail": "stale"})"),
         SettingsSyncErrorKind::conflict,
         std::nullopt,
         0,
         {}},
        {"HTML conflict",
         {409, {{"Content-Type", "text/html"}}, "<html>409</html>"},
         SettingsSyncErrorKind::conflict,
         std::nullopt,
         0,
         {}},
        {"404", json(404, R"({"detail":"none"})"), SettingsSyncErrorKind::badResponse, 404, 0,
         R"(Your account service returned an error (404). {"detail":"none"})"},
        {"201", json(201, R"({"version": 1})"), SettingsSyncErrorKind::badResponse, 201, 0, {}},
        {"204", {204, {}, {}}, SettingsSyncErrorKind::badResponse, 204, 0, {}},
        {"500",
         {500, {}, longBody},
         SettingsSyncErrorKind::badResponse,
         500,
         0,
         "Your account service returned an error (500). " + QString(160, u'x')},
        {"401", json(401, "{}"), SettingsSyncErrorKind::badResponse, 401, 0, {}},
        {"bad data",
         json(200, R"({"version": 5, "data": {"tags": 3}})"),
         SettingsSyncErrorKind::decoding,
         std::nullopt,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.script({c.reply});
        const SettingsSyncError error =
            failureOf(client.push({}, std::nullopt, QStringLiteral("k")));
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.status(), c.status);
        // The current version is compared for conflicts alone; the zero in the other rows is a
        // filler.
        if (c.kind == SettingsSyncErrorKind::conflict) {
            EXPECT_EQ(error.currentVersion(), c.currentVersion);
        }
        // An empty description in the table means that the sentence isn't checked for that row.
        if (!c.description.isEmpty()) {
            EXPECT_EQ(error.description(), c.description);
        }
        // The status used to judge session expiry must match the error's own: 401 comes through as
        // 401, while decoding errors and conflicts give none.
        EXPECT_EQ(httpStatusForSessionExpiry(std::make_exception_ptr(error)), c.status);
    }
}

TEST_F(SettingsSyncClientTest, NoRedirectIsFollowedAndSilenceIsATransportFailure) {
    // A second service stands at the redirect target. Had the client followed the 307, the request
    // and its key would show up there.
    FakeSettingsSyncService elsewhere;
    fake.script(
        {{307,
          {{"Location", (elsewhere.address() + "/api/v1/me/app-preferences/pelicarte").toUtf8()}},
          {}}});
    const SettingsSyncError redirected = failureOf(client.fetch(QStringLiteral("secret")));
    EXPECT_EQ(redirected.kind(), SettingsSyncErrorKind::badResponse);
    EXPECT_EQ(redirected.status(), 307);
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // The short timeout lets the unanswered request fail soon, where the default would keep the
    // test waiting.
    SettingsSyncClient impatient = clientOf(fake, 200);
    fake.stayQuietOnce();
    const SettingsSyncError silent = failureOf(impatient.fetch(QStringLiteral("k")));
    EXPECT_EQ(silent.kind(), SettingsSyncErrorKind::transport);
    // Just the start of the sentence is fixed here; what follows the colon is left unchecked.
    EXPECT_TRUE(silent.description().startsWith("Couldn't reach your Norvanta account: "));
}

} // namespace settings_sync_client_test
