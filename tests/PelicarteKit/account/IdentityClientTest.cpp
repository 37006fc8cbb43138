/*
 * Checks the identity service calls by running them to their end against a scripted local service
 * and comparing the requests sent and the results or errors that come back. Minting is a chain of
 * two requests, the user lookup and then the key rotation, and an error in the first ends it.
 * Failures arrive as typed errors that separate a refused session, an unusable body, a status from
 * the server and a failed transfer. The last tests need no service: they cover avatar data carried
 * inside a URL, and the rules for service addresses and cookie domains.
 */
#include "PelicarteKit/account/IdentityClient.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/account/IdentityTransferError.h"

#include "fakes/FakeIdentityService.h"
#include "support/RunTask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace pelicarte {
namespace {

using AuthError = IdentityClient::AuthError;
using ProfileError = IdentityProfileClient::ProfileError;
using fakes::HttpReply;
using testing::runTask;

// Leaving out the body is how the cases reach the "(no body)" text.
HttpReply reply(int status, const QByteArray& body = {}) {
    return {status, {}, body};
}

// The connection takes the address of network and the address the service listens on, so both must
// be declared before it.
class IdentityClientTest : public ::testing::Test {
protected:
    fakes::FakeIdentityService service;
    QNetworkAccessManager network;
    IdentityServiceConnection connection{&network,
                                         IdentityServiceAddress::parse(service.address())};

    // The values reappear in the rotation body: desk becomes "Pelicarte on desk", pelicarte-abc
    // the client instance id and 7 its generation.
    IdentityClient::RotateRequest rotation(std::optional<QString> previousKeyId = {}) {
        return {"cookie-1", "desk", "pelicarte-abc", 7, std::move(previousKeyId)};
    }
    // Needs at least one request to have been made. A body that isn't a JSON object reads as an
    // empty object, so a lookup in it finds nothing.
    QJsonObject lastBody() const {
        return QJsonDocument::fromJson(service.requests().last().body).object();
    }
    // Runs the task to its end and hands back the AuthError it threw. An exception of another type
    // isn't caught here and fails the test through the test framework.
    template <typename T> AuthError authErrorOf(QCoro::Task<T>&& task) {
        try {
            runTask(std::move(task));
        } catch (const AuthError& error) {
            return error;
        }
        // A task that ends without an error has failed the test by now; the value returned next
        // only satisfies the return type.
        ADD_FAILURE() << "no AuthError";
        return AuthError::unauthorized();
    }
};

TEST_F(IdentityClientTest, MintAsksForTheUserThenRotatesWithTheTokenAndBody) {
    const auto result = runTask(IdentityClient::rotateGatewayKey(rotation(), connection));

    EXPECT_EQ(result, (IdentityClient::MintResult{"key-1", "kid-1", "user-1"}));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].method + " " + service.requests()[0].path,
              "GET /api/v1/auth/me");
    EXPECT_EQ(service.requests()[1].method + " " + service.requests()[1].path,
              "POST /api/v1/auth/me/personal-keys/rotate");
    // Both requests carry the token, since each is authorized on its own.
    for (const auto& request : service.requests())
        EXPECT_EQ(request.headers.value("x-session-token"), "cookie-1");
    EXPECT_EQ(service.requests()[1].headers.value("content-type"), "application/json");
    // Compared as parsed objects, so the order of keys doesn't matter, but an extra field would
    // fail. That also proves previous_key_id is left out when there is no earlier key.
    EXPECT_EQ(lastBody(), QJsonDocument::fromJson(R"({"name":"Pelicarte on desk",
        "scopes":["ai_gateway"],"ttl_days":365,"client_instance_id":"pelicarte-abc",
        "client_instance_generation":7})")
                              .object());

    runTask(IdentityClient::rotateGatewayKey(rotation(""), connection));
    EXPECT_FALSE(lastBody().contains("previous_key_id"));
    runTask(IdentityClient::rotateGatewayKey(rotation("kid-1"), connection));
    EXPECT_EQ(lastBody().value("previous_key_id"), "kid-1");
}

TEST_F(IdentityClientTest, RefusedSessionStopsBeforeTheRotation) {
    // The refusal comes from the user lookup, the first of the two requests, so the rotation must
    // never be sent.
    service.script("auth/me", {reply(401)});
    EXPECT_EQ(authErrorOf(IdentityClient::rotateGatewayKey(rotation(), connection)),
              AuthError::unauthorized());
    EXPECT_EQ(service.countOf("POST", "/api/v1/auth/me/personal-keys/rotate"), 0);
}

TEST_F(IdentityClientTest, RepliesAreJudgedByStatusThenBody) {
    const QByteArray me = "auth/me";
    const QByteArray rotate = "auth/me/personal-keys/rotate";
    // Some rows are less plain than they look. A numeric id fails the lookup even though user_id
    // is a string, and a JSON array counts as "not JSON" because an object is needed. The 302 is
    // reported as a server error and not followed, while the 201 passes as a success and fails
    // only on its body.
    const struct {
        QByteArray path;
        HttpReply scripted;
        AuthError expected;
    } cases[] = {
        {me, reply(200, R"({"id":5,"user_id":"u"})"),
         AuthError::invalidResponse("auth/me missing user id")},
        {me, reply(200, R"([1])"), AuthError::invalidResponse("auth/me not JSON")},
        {me, reply(302, {}), AuthError::server(302, "(no body)")},
        {rotate, reply(201, R"({"api_key":"k","key":"kid"})"),
         AuthError::invalidResponse("missing fields in mint response")},
        {rotate, reply(500, R"({"detail":"db down"})"), AuthError::server(500, "db down")},
        {rotate, reply(500), AuthError::server(500, "(no body)")},
    };
    // Each row scripts one reply and uses it up in the same pass, so the next starts from normal
    // answers. For the rotate rows the user lookup before them succeeds in the normal way.
    for (const auto& c : cases) {
        service.script(c.path, {c.scripted});
        EXPECT_EQ(authErrorOf(IdentityClient::rotateGatewayKey(rotation(), connection)), c.expected)
            << c.scripted.status << " " << c.scripted.body.constData();
    }
    // The detail field of an error body becomes the message, and the description puts the status
    // in front of it.
    EXPECT_EQ(AuthError::server(500, "db down").errorDescription(),
              "Identity returned an error (500): db down");
    // Here user_id stands alone and is accepted, so the failing row above is due to the unusable
    // id beside it.
    service.script(me, {reply(200, R"({"user_id":"u-2"})")});
    EXPECT_EQ(runTask(IdentityClient::fetchUserId("c", connection)), "u-2");
}

TEST_F(IdentityClientTest, RevocationsTreatAGoneKeyAsRevokedButNotAGoneInstance) {
    // The key id k/1 holds a slash, which must be sent as %2F; unescaped, it would split into two
    // path segments and address something else.
    service.script("auth/me/personal-keys/k%2F1/revoke", {reply(404)});
    // A 404 means the key no longer exists, which is what revoking was to achieve, so the task
    // ends without an error.
    runTask(IdentityClient::revokeKey({"k/1", "c"}, connection));
    EXPECT_EQ(service.requests().last().path, "/api/v1/auth/me/personal-keys/k%2F1/revoke");
    EXPECT_TRUE(service.requests().last().body.isEmpty());

    // For a client instance the same 404 is passed on as an error, so the caller can't take the
    // revocation as done.
    service.script("auth/me/personal-key-client-instances/pelicarte-a/revoke", {reply(404)});
    EXPECT_EQ(
        authErrorOf(IdentityClient::revokeClientInstance({"pelicarte-a", 3, "c"}, connection)),
        AuthError::server(404, "(no body)"));
    // This call sends the generation in its body, while revoking a single key sends no body at
    // all.
    EXPECT_EQ(lastBody(), QJsonObject({{"client_instance_generation", 3}}));
}

TEST_F(IdentityClientTest, UnreachableServiceIsANetworkError) {
    // Listening on port 0 makes the system pick a free port; closing the server again leaves an
    // address where the connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    // The port has to be read before close(), after which serverPort() gives 0.
    const auto address = IdentityServiceAddress::parse(
        QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    const AuthError error = authErrorOf(IdentityClient::fetchUserId("c", {&network, address}));
    EXPECT_EQ(error.kind(), AuthError::Kind::network);
    EXPECT_TRUE(error.errorDescription().startsWith("Couldn't reach Norvanta Identity: "))
        << error.errorDescription().toStdString();
    EXPECT_FALSE(error.message().isEmpty());
}

TEST_F(IdentityClientTest, ANetworkAccessClosedUnderARequestEndsItAsANetworkError) {
    service.hold("auth/me");
    // A manager of its own, so it can be destroyed during the request while the fixture's stays
    // usable.
    auto closing = std::make_unique<QNetworkAccessManager>();
    // Shared between the test and the coroutine, so the result has a place to go even if one of
    // them ends first.
    const auto kind = std::make_shared<std::optional<AuthError::Kind>>();
    // The task and the result are passed as parameters because a coroutine keeps those in its own
    // frame. Captures would live in the lambda object, a temporary that is gone at the end of this
    // statement while the coroutine is still suspended.
    [](QCoro::Task<QString> request,
       std::shared_ptr<std::optional<AuthError::Kind>> ended) -> QCoro::Task<void> {
        try {
            co_await std::move(request);
        } catch (const AuthError& error) {
            *ended = error.kind();
        }
    }(IdentityClient::fetchUserId("c", {closing.get(), connection.address}), kind);
    // The manager may go only once the request has reached the service; otherwise the test
    // wouldn't cover a reply cut off midway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.requests().isEmpty(); }, 5000));
    closing.reset();
    // The point is that the awaiting coroutine is resumed at all: a request whose manager is gone
    // must end with an error and not hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return kind->has_value(); }, 5000));
    EXPECT_EQ(*kind, AuthError::Kind::network);
    service.release();
}

TEST_F(IdentityClientTest, OversizedAndBrokenOffRepliesAreTransferFailures) {
    // Makes valid JSON of exactly the given size: the head takes 24 bytes and the closing quote
    // and brace 2, so 1048576 bytes need 1048550 spaces between them.
    const auto padded = [](qsizetype size) {
        const QByteArray head = R"({"user_id":"u-9","pad":")";
        return head + QByteArray(size - head.size() - 2, ' ') + "\"}";
    };
    // Exactly at the limit the reply is still accepted; one byte more, in the cases below, is
    // refused.
    const QByteArray whole = padded(IdentityServiceRequest::maxReplyBytes);
    service.script("auth/me", {reply(200, whole)});
    EXPECT_EQ(runTask(IdentityClient::fetchUserId("c", connection)), "u-9");

    HttpReply brokenOff = reply(200, R"({"user_id":"u-9"})");
    // The body is 17 bytes long and only 8 are sent, so the connection ends in the middle of the
    // reply.
    brokenOff.sentBodyBytes = 8;
    const struct {
        HttpReply scripted;
        const char* description;
    } cases[] = {
        {reply(200, padded(IdentityServiceRequest::maxReplyBytes + 1)), "over 1048576 bytes"},
        {brokenOff, "Couldn't reach Norvanta Identity"},
    };
    for (const auto& c : cases) {
        service.script("auth/me", {c.scripted});
        const AuthError error = authErrorOf(IdentityClient::fetchUserId("c", connection));
        EXPECT_EQ(error.kind(), AuthError::Kind::network) << error.errorDescription().toStdString();
        EXPECT_TRUE(error.errorDescription().contains(c.description))
            << error.errorDescription().toStdString();
    }
    // The log is shared by the whole process and may hold entries from other tests, so the message
    // is looked for anywhere in it.
    const auto logged = DiagnosticLog::shared().snapshot();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const DiagnosticEntry& entry) {
        return entry.message == "refused the reply to auth/me: over 1048576 bytes";
    }));

    // The profile calls share the bound; their transfer failures pass through.
    service.script("images/avatars/u1", {reply(200, QByteArray(3 * 1024 * 1024, 'p'))});
    EXPECT_THROW(runTask(IdentityProfileClient::fetchAvatarPNG("u1", connection)),
                 IdentityTransferError);
}

TEST_F(IdentityClientTest, ProfileCalls) {
    EXPECT_THROW(runTask(IdentityProfileClient::fetchProfile("", connection)), ProfileError);
    // The call above is turned down locally, before a request is made.
    EXPECT_TRUE(service.requests().isEmpty());

    // The three replies are used in order by the three fetches that follow: a profile, then a 204
    // with nothing to read, then a 403.
    service.script("me", {reply(200, R"({"user":{"id":"u1","organization_id":"o1"}})"), reply(204),
                          reply(403)});
    const IdentityProfile profile = runTask(IdentityProfileClient::fetchProfile("t", connection));
    EXPECT_EQ(profile.organizationId, "o1");
    EXPECT_EQ(service.requests().last().headers.value("accept"), "application/json");
    // If nothing is thrown this gives notSignedIn, which matches neither expected error, so a
    // wrongly successful fetch still fails the comparison.
    const auto profileError = [&] {
        try {
            runTask(IdentityProfileClient::fetchProfile("t", connection));
        } catch (const ProfileError& error) {
            return error;
        }
        return ProfileError::notSignedIn();
    };
    EXPECT_EQ(profileError(), ProfileError::badResponse());
    EXPECT_EQ(profileError(), ProfileError::http(403));

    // No value means the fetch succeeded. Each call scripts its own reply, so the cases don't
    // depend on one another.
    const auto avatarError = [&](HttpReply scripted) -> std::optional<ProfileError> {
        service.script("images/avatars/u1", {scripted});
        try {
            runTask(IdentityProfileClient::fetchAvatarPNG("u1", connection));
        } catch (const ProfileError& error) {
            return error;
        }
        return std::nullopt;
    };
    // A 200 without image bytes is treated like a 404: both mean the user has no avatar, not that
    // the service failed.
    EXPECT_EQ(avatarError(reply(200)), ProfileError::noAvatar());
    EXPECT_EQ(avatarError(reply(404)), ProfileError::noAvatar());
    EXPECT_EQ(avatarError(reply(500)), ProfileError::http(500));
    EXPECT_EQ(avatarError(reply(200, "PNG")), std::nullopt);
    // Pictures are fetched without the session token, so it isn't sent where it isn't needed.
    EXPECT_FALSE(service.requests().last().headers.contains("x-session-token"));

    // The count is taken first to show that the update below is refused without a request going
    // out.
    const int sent = static_cast<int>(service.requests().size());
    EXPECT_THROW(runTask(IdentityProfileClient::updateAvatar({"u1", "", "t", "png"}, connection)),
                 ProfileError);
    EXPECT_EQ(service.requests().size(), sent);
    service.script("users/u1", {reply(200)});
    runTask(IdentityProfileClient::updateAvatar({"u1", "o1", "t", "png"}, connection));
    EXPECT_EQ(service.requests().last().method, "PATCH");
    EXPECT_EQ(service.requests().last().headers.value("x-organization-id"), "o1");
    // The image travels inside the JSON body as a data URL; cG5n is the base64 form of the three
    // bytes "png".
    EXPECT_EQ(lastBody().value("avatar_url"), "data:image/png;base64,cG5n");
}

// Only a data URL with a payload yields bytes. An ordinary link and a data URL without the comma
// both give no value, so they aren't mistaken for an image.
TEST(IdentityProfileClientTest, InlineAvatarData) {
    const auto inlineOf = [](const char* url) {
        IdentityProfile profile{"u", {}, {}, {}, QString::fromLatin1(url)};
        return IdentityProfileClient::inlineAvatarData(profile);
    };
    EXPECT_EQ(inlineOf("data:image/png;base64,cG5n"), "png");
    EXPECT_EQ(inlineOf("https://example.com/a.png"), std::nullopt);
    EXPECT_EQ(inlineOf("data:image/png"), std::nullopt);
}

TEST(IdentityServiceAddressTest, OnlyHttpsOrLocalHttpAndPathsStayInOneSegment) {
    EXPECT_TRUE(IdentityServiceAddress::parse("https://id.example.com"));
    EXPECT_TRUE(IdentityServiceAddress::parse("http://127.0.0.1:8080"));
    // Plain http is accepted for the local machine only, since the session token would otherwise
    // cross the network unencrypted.
    EXPECT_FALSE(IdentityServiceAddress::parse("http://id.example.com"));
    EXPECT_FALSE(IdentityServiceAddress::parse("ftp://id.example.com"));
    // Only the origin is kept: the path and query given here appear in neither of the URLs built
    // below.
    const auto address = *IdentityServiceAddress::parse("https://id.example.com/ignored?x=1");
    EXPECT_EQ(address.loginPageURL().toString(), "https://id.example.com/login?embedded=1");
    // Each list element is encoded separately, so the slash in "a/b c" becomes %2F and can't open
    // a new path segment.
    EXPECT_EQ(address.apiURL({"users", "a/b c"}).toString(QUrl::FullyEncoded),
              "https://id.example.com/api/v1/users/a%2Fb%20c");
    EXPECT_TRUE(address.hostReceivesCookieDomain(".example.com"));
    EXPECT_TRUE(address.hostReceivesCookieDomain("id.example.com"));
    EXPECT_FALSE(address.hostReceivesCookieDomain("evil.com"));
    // The text ends in id.example.com, but it names a different host.
    EXPECT_FALSE(address.hostReceivesCookieDomain("xid.example.com"));
}

TEST(IdentityServiceAddressTest, CookieDomainsMatchOnlyAtADotBoundary) {
    const auto address = *IdentityServiceAddress::parse("https://id.norvanta.example");
    // A domain matches if it equals the host or is a parent of it cut at a dot, ignoring case and
    // one leading dot. So norvanta.example matches, while ta.example, though also the end of the
    // host's text, starts inside a label and doesn't. A name below the host, such as
    // sub.id.norvanta.example, is no match either.
    const struct {
        const char* domain;
        bool received;
    } cases[] = {
        {"id.norvanta.example", true},
        {".norvanta.example", true},
        {"NORVANTA.example", true},
        {"a.example", false},
        {"ta.example", false},
        {"d.norvanta.example", false},
        {".d.norvanta.example", false},
        {"sub.id.norvanta.example", false},
        {".", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(address.hostReceivesCookieDomain(c.domain), c.received) << c.domain;
}

} // namespace
} // namespace pelicarte
