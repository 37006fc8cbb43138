/*
 * Runs the routing client against a local fake gateway and checks both what is sent and how each
 * outcome is reported. The helper sends one fixed request and turns a gateway error into a value,
 * so a test can inspect its kind, status and text. Transfer errors and cancellation are left to
 * escape as exceptions. The tests cover the exact request, the key, the reply statuses, redirects
 * and broken or cancelled calls.
 */
#include "PelicarteCore/dispatch/DispatchGatewayClient.h"
#include "PelicarteCore/dispatch/GatewayTransferError.h"

#include "fakes/FakeAIGateway.h"
#include "support/JsonText.h"
#include "support/RunTask.h"
#include "support/SelfSignedCertificate.h"

#include <QJsonDocument>
#include <QSslConfiguration>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelicarte;
using fakes::FakeAIGateway;
using fakes::HttpReply;

namespace {

// Holds the result of one call. Exactly one member is set, the text on success or the error on
// failure.
struct DispatchCall {
    std::optional<QString> text;
    std::optional<DispatchGatewayError> error;
};

// Runs the call to its end before returning. Only DispatchGatewayError is caught, so a
// GatewayTransferError or a CancellationError reaches the caller, which the transport test relies
// on.
DispatchCall callRouter(QNetworkAccessManager& session, const QUrl& endpoint,
                        const QString& key = "key-1", CancellationToken cancellation = {}) {
    const DispatchGatewayClient client(key, {.endpoint = endpoint, .session = &session});
    try {
        return {pelicarte::testing::runTask(
                    client.complete("You route.", "REQUEST (dictated):\nfix it", cancellation)),
                std::nullopt};
    } catch (const DispatchGatewayError& error) {
        return {std::nullopt, error};
    }
}

// Trusts a certificate in this process until the end of the scope.
class TrustedCertificate {
public:
    explicit TrustedCertificate(const QSslCertificate& certificate)
        : m_saved(QSslConfiguration::defaultConfiguration()) {
        // Starts from a copy of the default configuration, so the authorities already known are
        // kept and one is added.
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // The default is shared by the whole process, so it must be put back or later tests would
    // accept this certificate too.
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    const QSslConfiguration m_saved;
};

} // namespace

TEST(DispatchGatewayClient, PostsExactlyFourMembersWithTheKeyOverHttpsAndReturnsTheTextAsIs) {
    const auto made = pelicarte::testing::SelfSignedCertificate::forAddress("127.0.0.1");
    // Must come before the call: the certificate is self-signed, and without this the TLS
    // handshake would be refused.
    const TrustedCertificate trust(made.certificate);
    QNetworkAccessManager session;
    FakeAIGateway gateway(made.certificate, made.key);
    // The reply text has blanks at both ends, quotes and a line break. It must come back without
    // trimming or parsing, and the usage member is ignored.
    gateway.script({{HttpReply{200, {}, R"({"text": "  {\"a\": 1} \n", "usage": {"in": 3}})"}}});
    EXPECT_EQ(callRouter(session, gateway.callURL()).text, "  {\"a\": 1} \n");

    ASSERT_EQ(gateway.requests().size(), 1);
    const fakes::HttpRequest& received = gateway.requests().first();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/api/public/ai-config/call");
    EXPECT_EQ(received.headers.value("content-type"), "application/json");
    EXPECT_EQ(received.headers.value("x-api-key"), "key-1");
    // Comparing parsed objects leaves the member order free, while an additional or missing member
    // still fails.
    EXPECT_EQ(QJsonDocument::fromJson(received.body).object(), pelicarte::testing::objectFrom(R"({
        "use_case": "light", "system_prompt": "You route.",
        "user_content": "REQUEST (dictated):\nfix it",
        "cost_tags": {"product": "pelicarte", "feature": "dispatch"}})"));
    // The line break inside the user content is escaped in JSON, so a raw one could only come from
    // indented output.
    EXPECT_FALSE(received.body.contains('\n')) << "serialised compactly";

    // Builds the request without sending it, because timeout and redirect policy cannot be seen
    // from the server side.
    const QNetworkRequest http =
        DispatchGatewayClient::httpRequest(QUrl("https://gateway.example/x"), "k");
    EXPECT_EQ(http.transferTimeout(), 30000);
    // With the manual policy Qt hands back the redirect reply itself and does not follow it.
    EXPECT_EQ(http.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              QNetworkRequest::ManualRedirectPolicy);
}

TEST(DispatchGatewayClient, AnEmptyKeySendsNothingButBlanksAreAKey) {
    QNetworkAccessManager session;
    FakeAIGateway gateway;
    // The empty key is caught before any traffic, which the empty request list below confirms.
    const DispatchCall empty = callRouter(session, gateway.callURL(), "");
    ASSERT_TRUE(empty.error);
    EXPECT_EQ(empty.error->kind(), DispatchGatewayError::Kind::notSignedIn);
    EXPECT_EQ(empty.error->description(), "Sign in to Norvanta first \u2014 the router needs your "
                                          "account to run the model.");
    EXPECT_TRUE(gateway.requests().isEmpty());

    // Two blanks are not trimmed to an empty key, so this call does reach the gateway. With no
    // script set, the fake answers "ok".
    EXPECT_EQ(callRouter(session, gateway.callURL(), "  ").text, "ok");
    EXPECT_EQ(gateway.requests().size(), 1);
}

TEST(DispatchGatewayClient, StatusesOutsideTheTwoHundredsAndUnreadableRepliesThrow) {
    using Kind = DispatchGatewayError::Kind;
    // One flag is a single visible character but four UTF-16 units. The long body of 1000 flags
    // must be cut to 300 flags; counting units would leave only 75.
    const QString flag = QStringLiteral("🇫🇷");
    const QString malformed = QStringLiteral("The routing model returned something unexpected.");
    // A row without a kind expects success. The rows 299 and 300 sit on either side of the success
    // limit, an empty text is a valid answer, and a body that is not UTF-8 adds nothing to the
    // message.
    const struct {
        const char* name;
        HttpReply reply;
        std::optional<QString> text;
        std::optional<Kind> kind;
        std::optional<int> status;
        QString description;
    } cases[] = {
        {"299", {299, {}, R"({"text": "edge"})"}, "edge", {}, {}, {}},
        {"empty text", {200, {}, R"({"text": ""})"}, "", {}, {}, {}},
        {"300",
         {300, {}, R"({"text": "no"})"},
         {},
         Kind::http,
         300,
         R"(The routing model couldn't be reached (HTTP 300). {"text": "no"})"},
        {"502 empty",
         {502, {}, ""},
         {},
         Kind::http,
         502,
         "The routing model couldn't be reached (HTTP 502). "},
        {"401",
         {401, {}, "expired"},
         {},
         Kind::http,
         401,
         "The routing model couldn't be reached (HTTP 401). expired"},
        {"long body",
         {500, {}, flag.repeated(1000).toUtf8()},
         {},
         Kind::http,
         500,
         "The routing model couldn't be reached (HTTP 500). " + flag.repeated(300)},
        {"not UTF-8",
         {503, {}, "\xff\xfe bad"},
         {},
         Kind::http,
         503,
         "The routing model couldn't be reached (HTTP 503). "},
        {"text a number", {200, {}, R"({"text": 5})"}, {}, Kind::malformedResponse, {}, malformed},
        {"array", {200, {}, R"(["text"])"}, {}, Kind::malformedResponse, {}, malformed},
        {"not JSON", {200, {}, "text"}, {}, Kind::malformedResponse, {}, malformed},
        {"no text", {200, {}, R"({"reply": "x"})"}, {}, Kind::malformedResponse, {}, malformed},
    };
    for (const auto& c : cases) {
        QNetworkAccessManager session;
        FakeAIGateway gateway;
        gateway.script({{c.reply}});
        const DispatchCall call = callRouter(session, gateway.callURL());
        EXPECT_EQ(call.text, c.text) << c.name;
        // Failures count too: one call makes one request, even after a 500 or a 503.
        EXPECT_EQ(gateway.requests().size(), 1) << c.name << ": never retried";
        if (!c.kind) {
            EXPECT_FALSE(call.error) << c.name;
            continue;
        }
        // The assertion ends the test here, since the lines below read the error.
        ASSERT_TRUE(call.error) << c.name;
        EXPECT_EQ(call.error->kind(), *c.kind) << c.name;
        EXPECT_EQ(call.error->status(), c.status) << c.name;
        EXPECT_EQ(call.error->description(), c.description) << c.name;
    }
}

TEST(DispatchGatewayClient, ARedirectIsAnHttpErrorAndTheKeyNeverLeaves) {
    QNetworkAccessManager session;
    FakeAIGateway gateway;
    // Serves as the redirect target, so a followed redirect would show up as a request here.
    FakeAIGateway elsewhere;
    // 307 and 308 tell a client to repeat the same method and body, so following one would send
    // the POST again.
    for (const int status : {301, 302, 307, 308}) {
        gateway.script(
            {{HttpReply{status, {{"Location", elsewhere.callURL().toEncoded()}}, "moved"}}});
        const DispatchCall call = callRouter(session, gateway.callURL());
        ASSERT_TRUE(call.error) << status;
        EXPECT_EQ(call.error->kind(), DispatchGatewayError::Kind::http) << status;
        EXPECT_EQ(call.error->status(), status);
        EXPECT_EQ(call.error->text(), "moved");
    }
    // The gateway is shared by the loop, so its count is one request for each of the four
    // statuses.
    EXPECT_EQ(gateway.requests().size(), 4);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(DispatchGatewayClient, TransportFailuresAndCancellationPassThroughUnchanged) {
    QNetworkAccessManager session;
    {
        FakeAIGateway gateway;
        // The gateway drops the request without answering, so there is no status to report and the
        // error is one of transfer.
        gateway.script({{.reply = {}, .drop = true}});
        EXPECT_THROW(callRouter(session, gateway.callURL()), GatewayTransferError);
    }
    // The key goes only over HTTPS, or plain HTTP to this computer.
    EXPECT_THROW(callRouter(session, QUrl("http://gateway.example/api/public/ai-config/call")),
                 GatewayTransferError);
    // An empty address has no scheme or host and fails in the same way.
    EXPECT_THROW(callRouter(session, QUrl()), GatewayTransferError);

    FakeAIGateway slow;
    // The delay of 20 seconds is below the 30 second timeout and far longer than the cancellation
    // needs, so neither a reply nor a timeout ends the call first.
    slow.script({{.reply = FakeAIGateway::textReply("late"), .delay = std::chrono::seconds(20)}});
    const CancellationToken cancellation;
    // Cancels only once the request has arrived, so the call is surely under way. The lambda and
    // the call hold copies of the token, and cancelling one copy must reach the other.
    QObject::connect(&slow, &FakeAIGateway::requestReceived, &session,
                     [cancellation] { cancellation.cancel(); });
    EXPECT_THROW(callRouter(session, slow.callURL(), "key-1", cancellation), CancellationError);
    EXPECT_EQ(slow.requests().size(), 1);
}
