/*
 * Drives the gateway chat client against a fake gateway on this machine and checks both ends: the
 * text or error the caller gets, and the requests that really arrived. A test scripts the
 * gateway's answers first, then makes the call through one helper, which turns a thrown error into
 * a value, and last reads the recorded requests. Counting those requests is how the tests show
 * that nothing was retried, redirected or sent when it should not be. The remaining tests cover
 * the stored gateway address and the wording of errors.
 */
#include "PelicarteCore/dispatch/GatewayChatClient.h"
#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"

#include "fakes/FakeAIGateway.h"
#include "support/JsonText.h"
#include "support/RunTask.h"
#include "support/SelfSignedCertificate.h"

#include <QJsonDocument>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using fakes::FakeAIGateway;
using fakes::HttpReply;

namespace {

// The baseline that tests alter. Neither model nor requireJSON shows up in the expected bodies
// below; a model name reaches the gateway through modelOverride. The 25 seconds lie below the
// client's 30-second floor.
OpenAIChatRequest chatRequest() {
    return {.model = "gpt-test",
            .systemPrompt = "Be brief.",
            .userContent = "Say hi.",
            .requireJSON = true,
            .timeoutSeconds = 25,
            .modelOverride = std::nullopt,
            .reasoningEffort = std::nullopt,
            .useCaseOverride = std::nullopt};
}

// The outcome of one call: callGateway fills exactly one of the two fields.
struct GatewayCall {
    std::optional<QString> text;
    std::optional<OpenAIChatError> error;
};

// The session is borrowed and must outlive the call, while the client lives just for this
// function, so runTask has to finish the send before returning. OpenAIChatError alone is caught;
// another exception type would escape and fail the test.
GatewayCall callGateway(QNetworkAccessManager& session, const QUrl& endpoint,
                        const OpenAIChatRequest& request, const QString& key = "key-1") {
    GatewayChatClient client({.endpoint = endpoint,
                              .session = &session,
                              .useCase = "pelicarte_steering",
                              .featureTag = "pelicarte.steering"});
    try {
        return {pelicarte::testing::runTask(client.send(request, key)), std::nullopt};
    } catch (const OpenAIChatError& error) {
        return {std::nullopt, error};
    }
}

// A body that is not a JSON object yields an empty object, so a malformed request shows up as a
// failed comparison.
QJsonObject bodyOf(const fakes::HttpRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Trusts a certificate in this process until the end of the scope.
class TrustedForThisProcess {
public:
    // The default SSL configuration is shared by the whole process. The old one is copied before
    // it is changed, so that the destructor can put it back and later tests do not trust this
    // certificate.
    explicit TrustedForThisProcess(const QSslCertificate& certificate)
        : m_saved(QSslConfiguration::defaultConfiguration()) {
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustedForThisProcess() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    const QSslConfiguration m_saved;
};

// An address of this machine that is not the loopback interface.
std::optional<QHostAddress> outsideAddress() {
    // Looks for IPv4 alone because the test that uses the address listens on the IPv4 wildcard. A
    // machine with nothing but loopback gives no address, and that test then fails with a message
    // saying so.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    }
    return std::nullopt;
}

} // namespace

TEST(GatewayChatClient, PostsTheTableMembersAndHeadersAndReturnsTheTextUnchanged) {
    QNetworkAccessManager session;
    FakeAIGateway gateway;
    gateway.script({{FakeAIGateway::textReply("  hi there \n")}});

    // All three overrides are set: the first replaces the configured use case, and the other two
    // add members that are absent by default.
    OpenAIChatRequest request = chatRequest();
    request.useCaseOverride = "heavy";
    request.modelOverride = "gpt-big";
    request.reasoningEffort = "high";
    const GatewayCall call = callGateway(session, gateway.callURL(), request);
    ASSERT_FALSE(call.error) << call.error->description().toStdString();
    EXPECT_EQ(call.text, "  hi there \n");

    // Stops the test if nothing arrived, since taking the first element of an empty list is
    // invalid.
    ASSERT_EQ(gateway.requests().size(), 1);
    const fakes::HttpRequest& received = gateway.requests().first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/api/public/ai-config/call");
    EXPECT_EQ(received.headers.value("content-type"), "application/json");
    EXPECT_EQ(received.headers.value("x-api-key"), "key-1");
    // Compares the whole object, so an unexpected extra member fails as well as a wrong one.
    EXPECT_EQ(bodyOf(received), pelicarte::testing::objectFrom(R"({
        "use_case": "heavy", "system_prompt": "Be brief.", "user_content": "Say hi.",
        "cost_tags": {"product": "pelicarte", "feature": "pelicarte.steering"},
        "model_override": "gpt-big", "reasoning_effort_override": "high"})"));
}

TEST(GatewayChatClient, ReachesAnHttpsGatewayOnce) {
    // The certificate is issued for the very address the fake listens on, because TLS checks the
    // host name too. Trust has to be in place before the first call and last through the second.
    const auto made = pelicarte::testing::SelfSignedCertificate::forAddress("127.0.0.1");
    const TrustedForThisProcess trust(made.certificate);
    QNetworkAccessManager session;
    FakeAIGateway gateway(made.certificate, made.key);
    // The first call is answered and the second is dropped. Two recorded requests in total prove
    // that the dropped one was not sent again on the same session.
    gateway.script({{FakeAIGateway::textReply("secure")}, {.reply = {}, .drop = true}});
    ASSERT_TRUE(gateway.address().startsWith("https://127.0.0.1:"));
    EXPECT_EQ(callGateway(session, gateway.callURL(), chatRequest()).text, "secure");
    const GatewayCall dropped = callGateway(session, gateway.callURL(), chatRequest());
    ASSERT_TRUE(dropped.error);
    EXPECT_EQ(dropped.error->kind(), OpenAIChatError::Kind::transport);
    ASSERT_EQ(gateway.requests().size(), 2);
    EXPECT_EQ(gateway.requests().last().headers.value("x-api-key"), "key-1");
    // No override was given, so the use case comes from the client's own configuration in
    // callGateway.
    EXPECT_EQ(bodyOf(gateway.requests().last()).value("use_case"), "pelicarte_steering");
}

TEST(GatewayChatClient, RequestBodyLeavesOutEmptyOverrides) {
    const GatewayChatClient::BodyLabels labels{.configuredUseCase = "standard",
                                               .featureTag = "pelicarte.organizing"};
    const QJsonObject base = pelicarte::testing::objectFrom(R"({
        "use_case": "standard", "system_prompt": "Be brief.", "user_content": "Say hi.",
        "cost_tags": {"product": "pelicarte", "feature": "pelicarte.organizing"}})");
    // An empty override must act like an absent one; otherwise the gateway would receive a blank
    // model or use case in place of its default.
    OpenAIChatRequest empties = chatRequest();
    empties.useCaseOverride = "";
    empties.modelOverride = "";
    empties.reasoningEffort = "";
    EXPECT_EQ(GatewayChatClient::requestBody(chatRequest(), labels), base);
    EXPECT_EQ(GatewayChatClient::requestBody(empties, labels), base);
    // One override adds just its own member and leaves the rest of the body as it was.
    OpenAIChatRequest effortOnly = chatRequest();
    effortOnly.reasoningEffort = "low";
    QJsonObject withEffort = base;
    withEffort.insert("reasoning_effort_override", "low");
    EXPECT_EQ(GatewayChatClient::requestBody(effortOnly, labels), withEffort);
}

TEST(GatewayChatClient, HttpRequestTimeoutAndRedirectPolicy) {
    // Timeouts are raised to at least 30 seconds and then turned into milliseconds: 25 gives
    // 30000, while 30.5 keeps its fraction and gives 30500. The floor also covers 0, which Qt
    // would take as no timeout at all.
    const struct {
        double asked;
        int timeoutMilliseconds;
    } cases[] = {{25, 30000}, {45, 45000}, {30, 30000}, {0, 30000}, {-5, 30000}, {30.5, 30500}};
    for (const auto& c : cases) {
        OpenAIChatRequest request = chatRequest();
        request.timeoutSeconds = c.asked;
        const QNetworkRequest http =
            GatewayChatClient::httpRequest(QUrl("https://gateway.example/x"), request, "k");
        EXPECT_EQ(http.transferTimeout(), c.timeoutMilliseconds) << c.asked;
        // Qt 6 follows redirects by default, so the manual policy has to be set on the request
        // itself.
        EXPECT_EQ(http.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                  QNetworkRequest::ManualRedirectPolicy);
        // An exact list: a further raw header, or a different order, fails.
        EXPECT_EQ(http.rawHeaderList(), (QList<QByteArray>{"Content-Type", "X-API-Key"}));
    }
}

TEST(GatewayChatClient, FailuresAreOneOfFourKindsAndNeverRetried) {
    using Kind = OpenAIChatError::Kind;
    // Longer than the 200 characters a description quotes. The 500 row checks that the description
    // is cut while text() keeps all 1000.
    const QByteArray longBody = QByteArray("x").repeated(1000);
    const QString noText =
        QStringLiteral("Could not parse the AI reply: gateway response had no `text` field");
    // Status is judged before the body: 201 fails even with a well-formed text member. Once the
    // status is 200, a body without a string under "text" is a decoding failure, which carries no
    // status; the number 5 is not converted. Bytes that are not UTF-8 leave the quoted body empty,
    // but the status is still reported.
    const struct {
        const char* name;
        FakeAIGateway::Answer answer;
        Kind kind;
        std::optional<int> status;
        QString text;
        QString description;
    } cases[] = {
        {"201",
         {HttpReply{201, {}, R"({"text": "fine"})"}},
         Kind::badResponse,
         201,
         R"({"text": "fine"})",
         R"(The AI gateway returned HTTP 201. {"text": "fine"})"},
        {"500",
         {HttpReply{500, {}, longBody}},
         Kind::badResponse,
         500,
         QString(longBody),
         "The AI gateway returned HTTP 500. " + QString(longBody.left(200))},
        {"401",
         {HttpReply{401, {}, "expired"}},
         Kind::badResponse,
         401,
         "expired",
         "The AI gateway returned HTTP 401. expired"},
        {"not UTF-8",
         {HttpReply{502, {}, "\xff\xfe bad"}},
         Kind::badResponse,
         502,
         "",
         "The AI gateway returned HTTP 502. "},
        {"text a number",
         {HttpReply{200, {}, R"({"text": 5})"}},
         Kind::decodingFailed,
         {},
         "gateway response had no `text` field",
         noText},
        {"no text",
         {HttpReply{200, {}, R"({"reply": "hi"})"}},
         Kind::decodingFailed,
         {},
         "gateway response had no `text` field",
         noText},
        {"array",
         {HttpReply{200, {}, R"(["hi"])"}},
         Kind::decodingFailed,
         {},
         "gateway response had no `text` field",
         noText},
        {"not JSON",
         {HttpReply{200, {}, "hi"}},
         Kind::decodingFailed,
         {},
         "gateway response had no `text` field",
         noText},
    };
    // Each row gets its own session and gateway, so the request count at the end belongs to that
    // row alone.
    for (const auto& c : cases) {
        QNetworkAccessManager session;
        FakeAIGateway gateway;
        gateway.script({c.answer});
        const GatewayCall call = callGateway(session, gateway.callURL(), chatRequest());
        // Stops the whole test, not just this row, because the lines below dereference the error.
        ASSERT_TRUE(call.error) << c.name;
        EXPECT_EQ(call.error->kind(), c.kind) << c.name;
        EXPECT_EQ(call.error->status(), c.status) << c.name;
        EXPECT_EQ(call.error->text(), c.text) << c.name;
        if (!c.description.isEmpty()) {
            EXPECT_EQ(call.error->description(), c.description) << c.name;
        }
        // One request per row shows that server errors such as 500 and 502 are not retried either.
        EXPECT_EQ(gateway.requests().size(), 1) << c.name;
    }
}

TEST(GatewayChatClient, EmptyTextIsAReply) {
    QNetworkAccessManager session;
    FakeAIGateway gateway;
    gateway.script({{FakeAIGateway::textReply("")}});
    // An empty string is a present value. Had the call failed, the optional would hold nothing and
    // differ from "".
    EXPECT_EQ(callGateway(session, gateway.callURL(), chatRequest()).text, "");
}

TEST(GatewayChatClient, AnEmptyKeyFailsBeforeAnythingIsSent) {
    QNetworkAccessManager session;
    FakeAIGateway gateway;
    const GatewayCall call = callGateway(session, gateway.callURL(), chatRequest(), "");
    ASSERT_TRUE(call.error);
    EXPECT_EQ(call.error->kind(), OpenAIChatError::Kind::missingAPIKey);
    // The message tells the user what to do, so its full wording is pinned. The check after it
    // shows that the key is tested before a connection is used.
    EXPECT_EQ(call.error->description(),
              "No Norvanta gateway key is saved. Sign in before using steering.");
    EXPECT_TRUE(gateway.requests().isEmpty());
}

TEST(GatewayChatClient, DroppedAndCancelledCallsAreTransportFailures) {
    const QString prefix = QStringLiteral("Network problem talking to the AI gateway: ");
    {
        QNetworkAccessManager session;
        FakeAIGateway gateway;
        gateway.script({{.reply = {}, .drop = true}});
        const GatewayCall call = callGateway(session, gateway.callURL(), chatRequest());
        // The text is dereferenced only if the assertion fails, and then the call succeeded and
        // the text is set.
        ASSERT_TRUE(call.error) << call.text->toStdString() << gateway.requests().size();
        EXPECT_EQ(call.error->kind(), OpenAIChatError::Kind::transport);
        EXPECT_TRUE(call.error->description().startsWith(prefix));
        // Some detail must follow the prefix. Its wording is left open, since it depends on how
        // the connection broke.
        EXPECT_GT(call.error->description().size(), prefix.size());
        EXPECT_EQ(gateway.requests().size(), 1);
    }
    {
        QNetworkAccessManager session;
        FakeAIGateway gateway;
        // The delay of 20 seconds is shorter than the client's 30-second timeout. If the abort
        // below did not work, "late" would arrive as an ordinary reply and the test would fail.
        gateway.script(
            {{.reply = FakeAIGateway::textReply("late"), .delay = std::chrono::seconds(20)}});
        // Connected before the call, because callGateway does not return until the call ends.
        // Aborting when the request has reached the gateway cancels it in mid-flight; the reply is
        // found as a child of the session that made it.
        QObject::connect(&gateway, &FakeAIGateway::requestReceived, &session, [&session] {
            for (QNetworkReply* reply : session.findChildren<QNetworkReply*>())
                reply->abort();
        });
        const GatewayCall call = callGateway(session, gateway.callURL(), chatRequest());
        ASSERT_TRUE(call.error);
        EXPECT_EQ(call.error->kind(), OpenAIChatError::Kind::transport);
        EXPECT_TRUE(call.error->description().startsWith(prefix));
        EXPECT_EQ(gateway.requests().size(), 1);
    }
}

TEST(GatewayChatClient, FollowsNoRedirectSoTheKeyStaysWithTheGateway) {
    QNetworkAccessManager session;
    FakeAIGateway gateway;
    FakeAIGateway elsewhere;
    // A 307 asks the client to repeat the same POST elsewhere, which would hand the key to the
    // second listener. It is a real gateway that records requests, so its empty list shows the
    // redirect was not followed.
    gateway.script({{HttpReply{307, {{"Location", elsewhere.callURL().toEncoded()}}, "moved"}}});
    const GatewayCall call = callGateway(session, gateway.callURL(), chatRequest());
    ASSERT_TRUE(call.error);
    EXPECT_EQ(call.error->kind(), OpenAIChatError::Kind::badResponse);
    EXPECT_EQ(call.error->status(), 307);
    EXPECT_EQ(gateway.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(GatewayChatClient, PlainHttpGoesOnlyToThisComputer) {
    const std::optional<QHostAddress> outside = outsideAddress();
    ASSERT_TRUE(outside) << "the test needs a network interface besides loopback";
    QNetworkAccessManager session;
    // Listens on all IPv4 interfaces, so the outside address does lead here. The refusal must
    // therefore come from the client, not from a closed port.
    FakeAIGateway gateway(QHostAddress::AnyIPv4);
    QUrl plain = gateway.callURL();
    plain.setHost(outside->toString());
    // The second endpoint is an empty URL, as an unset address would give; it ends in the same
    // kind of error.
    for (const QUrl& endpoint : {plain, QUrl()}) {
        const GatewayCall call = callGateway(session, endpoint, chatRequest());
        ASSERT_TRUE(call.error) << endpoint.toString().toStdString();
        EXPECT_EQ(call.error->kind(), OpenAIChatError::Kind::transport);
    }
    EXPECT_TRUE(gateway.requests().isEmpty());

    // The same listener through the loopback address is reached.
    QUrl loopback = plain;
    loopback.setHost("127.0.0.1");
    // This gateway was given no script and answers "ok" by default. The count of one that follows
    // is this call's, so the two refused ones left no trace.
    EXPECT_EQ(callGateway(session, loopback, chatRequest()).text, "ok");
    EXPECT_EQ(gateway.requests().size(), 1);
}

TEST(GatewayAddress, OneSettingForEveryGatewayClient) {
    // A temporary settings file keeps the user's own settings out of the test. The directory is
    // declared first so that it outlives the settings object, which may still write when
    // destroyed.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    const QString path = GatewayAddress::chatCallPath;
    EXPECT_TRUE(GatewayAddress::configuredURL(settings, path).isEmpty());
    // Scheme, host, port and user info are kept, while the path and query are replaced by the call
    // path: ":8443/other?q=1" keeps just the port. Outer spaces are trimmed and the scheme is
    // lowered. The last column is true for https and for http to a loopback host; user info turns
    // it false even with https, and text that is no URL gives an empty one.
    const struct {
        const char* address;
        const char* url;
        bool safe;
    } cases[] = {
        {"https://gateway.example", "https://gateway.example/api/public/ai-config/call", true},
        {" HTTPS://gateway.example:8443/other?q=1 ",
         "https://gateway.example:8443/api/public/ai-config/call", true},
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000/api/public/ai-config/call", true},
        {"http://localhost", "http://localhost/api/public/ai-config/call", true},
        {"http://[::1]:80", "http://[::1]:80/api/public/ai-config/call", true},
        {"http://gateway.example", "http://gateway.example/api/public/ai-config/call", false},
        {"http://192.0.2.7", "http://192.0.2.7/api/public/ai-config/call", false},
        {"https://user:pw@gateway.example",
         "https://user:pw@gateway.example/api/public/ai-config/call", false},
        {"ftp://gateway.example", "ftp://gateway.example/api/public/ai-config/call", false},
        {"not a url", "", false},
    };
    for (const auto& c : cases) {
        settings.setValue(GatewayAddress::settingKey, c.address);
        const QUrl url = GatewayAddress::configuredURL(settings, path);
        EXPECT_EQ(url.toString(), c.url) << c.address;
        EXPECT_EQ(GatewayAddress::carriesKeySafely(url), c.safe) << c.address;
    }
}

TEST(OpenAIChatError, DescriptionsCutTheBodyAtTwoHundredCharacters) {
    // A flag is one visible character made of two code points, or four UTF-16 units. Cutting by
    // QString length would keep 50 flags; the expected 200 show that the cut counts whole
    // characters and never splits one.
    const QString flags = QString("🇫🇷").repeated(250);
    const struct {
        OpenAIChatError error;
        QString description;
    } cases[] = {
        {OpenAIChatError::badResponse(503, flags),
         "The AI gateway returned HTTP 503. " + QString("🇫🇷").repeated(200)},
        {OpenAIChatError::badResponse(404, ""), "The AI gateway returned HTTP 404. "},
        {OpenAIChatError::decodingFailed("bad"), "Could not parse the AI reply: bad"},
        {OpenAIChatError::transport("Connection refused"),
         "Network problem talking to the AI gateway: Connection refused"},
        {OpenAIChatError::missingAPIKey(),
         "No Norvanta gateway key is saved. Sign in before using steering."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.description(), c.description);
    // The cut applies to the description; the error itself keeps the full body.
    EXPECT_EQ(OpenAIChatError::badResponse(503, flags).text(), flags);
}
