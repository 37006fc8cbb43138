/*
 * Pins the account screens' wording and the small decisions behind it: which load failures are
 * shown, which cookie counts as the session, and which errors mean an expired sign-in. The
 * functions are called directly with made-up values, without a server or a window. Most tests go
 * from an error or code to a classification and then to the exact sentence the user reads.
 */
#include "PelicarteCore/dispatch/DispatchGatewayError.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/model/SettingsSyncError.h"
#include "PelicarteKit/account/AccountDisplayState.h"
#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/account/IdentitySessionCookie.h"
#include "PelicarteKit/account/IdentityTransferError.h"
#include "PelicarteKit/account/LoginPageFailure.h"
#include "PelicarteKit/account/LoginWindowTexts.h"
#include "PelicarteKit/account/SessionExpiry.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The four expected sentences are shared by the tests that start from classic codes and those that
// start from engine codes, so both routes have to end in the same text.
const QString offline =
    "You appear to be offline. Check your internet connection, then tap Try Again.";
const QString secure = "Couldn't make a secure connection to the sign-in server — a proxy or "
                       "network filter may be interfering. Try Again, ideally on a different "
                       "network.";
const QString unreachable = "Couldn't connect to the Norvanta sign-in server. It may be briefly "
                            "unavailable, or a firewall or proxy is blocking it. Try Again in a "
                            "moment.";
const QString bare = "Couldn't load the Norvanta sign-in page. Check your internet connection or "
                     "VPN, then tap Try Again.";

TEST(LoginPageFailureTest, CodesSelectTheirTexts) {
    using D = LoginPageFailure::Domain;
    // -1200 and -1204 get the secure-connection text, while their outer neighbours -1199 and -1205
    // fall back to the general one. That text includes the description if there is one ("boom")
    // and drops the colon if it is empty. The code -1009 means offline only in the urlLoading
    // domain.
    const struct {
        LoginPageFailure failure;
        QString text;
    } cases[] = {
        {{D::urlLoading, -1009, "x"}, offline},
        {{D::urlLoading, -1200, "x"}, secure},
        {{D::urlLoading, -1204, "x"}, secure},
        {{D::urlLoading, -1005, "x"}, unreachable},
        {{D::urlLoading, -1199, "boom"},
         "Couldn't load the Norvanta sign-in page: boom. Check your internet connection or VPN, "
         "then tap Try Again."},
        {{D::urlLoading, -1205, ""}, bare},
        {{D::urlLoading, 102, ""}, bare},
        {{D::other, -1009, ""}, bare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loginPageFailureMessage(c.failure), c.text) << c.failure.code;
}

TEST(LoginPageFailureTest, EngineErrorsMapOntoTheClassicCodes) {
    // Takes both steps at once, from engine code to failure to text. The optional is dereferenced
    // unchecked, so this suits only codes that do yield a failure.
    const auto mapped = [](int engineCode) {
        return loginPageFailureMessage(*LoginPageFailure::fromEngineError(false, engineCode, "d"));
    };
    EXPECT_EQ(mapped(-102), unreachable); // connection refused
    EXPECT_EQ(mapped(-106), offline);
    EXPECT_EQ(mapped(-202), secure);
    EXPECT_EQ(mapped(-215), secure); // any other certificate error
    // A code without a text of its own keeps the engine's description, here "d".
    EXPECT_EQ(mapped(-150), "Couldn't load the Norvanta sign-in page: d. Check your internet "
                            "connection or VPN, then tap Try Again.");
}

TEST(LoginPageFailureTest, CancelledLoadsAndHttpStatusesShowNothing) {
    // There are two filters: a cancelled load still becomes a failure and is then held back, while
    // an HTTP status gives no failure at all.
    EXPECT_FALSE(shouldShowLoginPageFailure(*LoginPageFailure::fromEngineError(false, -3, "")));
    EXPECT_FALSE(LoginPageFailure::fromEngineError(true, 404, "Not Found"));
    EXPECT_TRUE(shouldShowLoginPageFailure({LoginPageFailure::Domain::urlLoading, 102, ""}));
}

// A domain with a leading dot also covers its subdomains; the parent cookie below depends on that.
QNetworkCookie cookie(const char* name, const char* value, const char* domain) {
    QNetworkCookie result(name, value);
    result.setDomain(domain);
    return result;
}

TEST(IdentitySessionCookieTest, FirstExactlyNamedCookieThatTheIdentityHostReceives) {
    const auto address = *IdentityServiceAddress::parse("https://id.norvanta.example");
    // The order matters. The first two miss the name by case and by length, the third has the name
    // but a foreign host, the fourth reaches the identity host through its parent domain, and the
    // fifth fits too but comes later.
    const QList<QNetworkCookie> cookies{
        cookie("Norvanta_session", "case", "id.norvanta.example"),
        cookie("norvanta_session_x", "longer", "id.norvanta.example"),
        cookie("norvanta_session", "elsewhere", "tracker.example"),
        cookie("norvanta_session", "parent", ".norvanta.example"),
        cookie("norvanta_session", "second", "id.norvanta.example"),
    };
    // valueIn looks at the name alone and so takes the foreign cookie; valueFor also asks whether
    // the address would receive it.
    EXPECT_EQ(IdentitySessionCookie::valueIn(cookies), "elsewhere");
    EXPECT_EQ(IdentitySessionCookie::valueFor(address, cookies), "parent");
    // The first three cookies hold none that has both the right name and a fitting host.
    EXPECT_EQ(IdentitySessionCookie::valueFor(address, cookies.mid(0, 3)), std::nullopt);
    EXPECT_EQ(IdentitySessionCookie::valueIn({}), std::nullopt);
}

TEST(LoginWindowTextsTest, FooterCardAndButton) {
    // An expired session overrides the message, even a cheerful one.
    EXPECT_EQ(loginWindowFooterText("Signed in.", true),
              "Your session expired — sign in again to continue.");
    EXPECT_EQ(loginWindowFooterText("", false), "Sign in to enable steering and AI features");
    // Only a truly empty message gets the default; blanks are kept, unlike in the overlay below,
    // which trims.
    EXPECT_EQ(loginWindowFooterText("   ", false), "   ");

    const QString fallback =
        "You signed in, but we couldn't finish connecting your account. Tap Try again.";
    // Progress and success texts say nothing about what failed, so after trimming they count as no
    // message, just like blanks.
    EXPECT_EQ(mintFailureOverlayMessage(" Signing in…\n", false), fallback);
    EXPECT_EQ(mintFailureOverlayMessage("Signed in.", false), fallback);
    EXPECT_EQ(mintFailureOverlayMessage("  \n", false), fallback);
    EXPECT_EQ(mintFailureOverlayMessage("\n Boom. ", false), "Boom.");
    // Expiry wins over a concrete message here as well, and the button changes with it.
    EXPECT_EQ(mintFailureOverlayMessage("Boom.", true),
              "Your Norvanta Identity session expired. Sign in again to continue.");
    EXPECT_EQ(mintFailureButtonTitle(true), "Sign in again");
    EXPECT_EQ(mintFailureButtonTitle(false), "Try again");
}

TEST(SessionExpiryTest, OnlyTheStatusCarryingCasesCount) {
    using Profile = IdentityProfileClient::ProfileError;
    // The status is what can be read out of each error. conflict(401) carries a number that is not
    // an HTTP status, so it must not pass for an expired session.
    const struct {
        std::exception_ptr error;
        std::optional<int> status;
    } cases[] = {
        {std::make_exception_ptr(OpenAIChatError::badResponse(401, "x")), 401},
        {std::make_exception_ptr(OpenAIChatError::badResponse(500, "x")), 500},
        {std::make_exception_ptr(OpenAIChatError::missingAPIKey()), std::nullopt},
        {std::make_exception_ptr(DispatchGatewayError::http(401, "")), 401},
        {std::make_exception_ptr(SettingsSyncError::badResponse(403, "")), 403},
        {std::make_exception_ptr(SettingsSyncError::conflict(401)), std::nullopt},
        {std::make_exception_ptr(Profile::http(401)), 401},
        {std::make_exception_ptr(Profile::noAvatar()), std::nullopt},
        {std::make_exception_ptr(
             IdentityTransferError(QNetworkReply::ConnectionRefusedError, "refused")),
         std::nullopt},
    };
    const QString sentence = "Your Norvanta sign-in has expired. Sign in again on the Account tab "
                             "to keep using AI features.";
    for (const auto& c : cases) {
        EXPECT_EQ(httpStatusForSessionExpiry(c.error), c.status);
        // A 403 or a 500 does have a status but gives no sentence; only 401 means that signing in
        // again helps.
        EXPECT_EQ(sessionExpiredMessage(c.error),
                  c.status == 401 ? std::optional(sentence) : std::nullopt);
    }
}

TEST(SessionExpiryTest, AccountDisplayState) {
    // Being signed out comes first: an expiry flag without a sign-in changes nothing.
    EXPECT_EQ(accountDisplayState(false, true), AccountDisplayState::signedOut);
    EXPECT_EQ(accountDisplayState(true, true), AccountDisplayState::sessionExpired);
    EXPECT_EQ(accountDisplayState(true, false), AccountDisplayState::signedIn);
}

} // namespace
} // namespace pelicarte
