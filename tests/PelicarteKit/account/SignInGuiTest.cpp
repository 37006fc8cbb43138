/*
 * Opens the real sign-in window with its web view and checks what a user sees while a session
 * signs in, expires or can't reach the server. The first two tests let the page talk to a fake
 * identity service over the network; the failure card test replaces the session with an isolated
 * one whose key issuer is scripted; the last starts with a port where nothing listens. The window
 * controller is shared by the whole process, so each test closes its window, or sees it close, and
 * waits until it is gone.
 */
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteKit/account/GatewayKeyStore.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/LoginWebView.h"
#include "PelicarteKit/account/LoginWindow.h"
#include "PelicarteKit/account/LoginWindowController.h"
#include "PelicarteKit/account/OverlayCard.h"

#include "PelicarteKit/account/AccountTestSettings.h"
#include "fakes/FakeIdentityService.h"
#include "support/model/IsolatedGatewaySession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "support/RunTask.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QByteArray loginPath = "/login?embedded=1";

// The sessions keep their credential record in memory, beside settings in a temporary folder.
class SignInGuiTest : public ::testing::Test {
protected:
    // Declared first, so the test settings are in place by the time the store below opens its
    // QSettings.
    testing::AccountTestSettings settings;
    fakes::FakeIdentityService service;
    std::shared_ptr<GatewayKeyStore> store = std::make_shared<GatewayKeyStore>(
        std::make_shared<InMemorySecretStore>(),
        std::make_shared<QSettings>(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte")));
};

// Counts by type and visibility, so a window that is hidden but not yet deleted doesn't count. The
// cast gives null for other widgets, which adds zero.
int openLoginWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<LoginWindow*>(widget) && widget->isVisible();
    return count;
}

TEST_F(SignInGuiTest, SigningInOnThePageMintsStoresAndClosesTheWindow) {
    settings.setIdentityAddress(service.address());
    GatewaySession session(store);

    // The second call must bring back the same window, which the count of one confirms.
    LoginWindowController::shared().show(session);
    LoginWindowController::shared().show(session);
    EXPECT_EQ(openLoginWindows(), 1);
    // A QPointer turns null when its window is deleted, which is how these tests notice that
    // closing has finished.
    const QPointer<LoginWindow> window = LoginWindowController::shared().window();
    // The browser comes from its module; the test reaches the engine's view through the widgets.
    auto* const view = window->page()->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    // The spy can be attached after the window is shown because no events are processed in
    // between, so the load can't have finished unseen.
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 30000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(service.countOf("GET", loginPath), 1);
    EXPECT_EQ(window->footer()->text(), "Sign in to enable steering and AI features");

    // Submitting the form signs in on the page. The session then picks up the new cookie and
    // trades it for a key, with no further help from the test.
    view->page()->runJavaScript("document.forms[0].submit()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.apiKey().get().has_value(); }, 30000));
    QElapsedTimer sinceKey;
    // The clock starts when the wait notices the key, a little after it really arrived, so the
    // measured time can be shorter than the true delay. The lower bound further down leaves room
    // for that.
    sinceKey.start();
    EXPECT_EQ(session.apiKey().get(), "key-1");
    EXPECT_EQ(service.countOf("POST", "/api/v1/auth/me/personal-keys/rotate"), 1);
    const GatewayCredentialRecord stored = store->loadCredentialRecord();
    EXPECT_EQ(stored.apiKey, "key-1");
    EXPECT_EQ(stored.sessionCookie, "session-token-1");

    // Long enough for the footer to change, short enough that the window is still open to read it.
    QTest::qWait(100);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->footer()->text(), "Signed in.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    EXPECT_GE(sinceKey.elapsed(), 650);
    EXPECT_EQ(openLoginWindows(), 0);
}

TEST_F(SignInGuiTest, PageStartsWithTheStoredSessionAndAFreshSignInClearsIt) {
    settings.setIdentityAddress(service.address());
    // The record has to be stored before the session restores its state, so that the page can open
    // with this cookie.
    ASSERT_TRUE(store->persistCredentialRecord(
        {1, "key-0", "kid-0", "user-1", "stored-session", "pelicarte-a", 3, {}}));
    GatewaySession session(store);
    testing::runTask(session.restoreStoredState());
    ASSERT_TRUE(session.isSignedIn());

    LoginWindowController::shared().show(session);
    const QPointer<LoginWindow> window = LoginWindowController::shared().window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.countOf("GET", loginPath) == 1; }, 30000));
    EXPECT_EQ(service.requests().last().headers.value("cookie"), "norvanta_session=stored-session");

    session.startFreshSignInAfterExpiredSession();
    // Starting afresh reloads the page by itself; the second request must carry no cookie, or the
    // page would continue the old session.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.countOf("GET", loginPath) == 2; }, 30000));
    EXPECT_FALSE(service.requests().last().headers.contains("cookie"));
    EXPECT_EQ(service.countOf("POST", "/api/v1/"), 0); // the same session never re-minted
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
}

TEST_F(SignInGuiTest, MintFailureCardOffersTheRightRecovery) {
    settings.setIdentityAddress(service.address());
    const testing::IsolatedGatewaySession isolated;
    GatewaySession& session = *isolated;
    // Signed in once, that session since expired.
    isolated.signIn();
    isolated.expire();
    LoginWindowController::shared().show(session);
    const QPointer<LoginWindow> window = LoginWindowController::shared().window();
    // The card exists from the start and is shown or hidden as the mint succeeds or fails, so one
    // pointer serves the whole test.
    OverlayCard* card = window->mintFailureCard();
    EXPECT_FALSE(card->isVisible());

    isolated.failSignIn();
    // Gives the window time to react to the changed session before the card is read.
    QTest::qWait(50);
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->message(), QStringLiteral("Sign-in couldn't be completed: Couldn't reach "
                                              "Norvanta Identity: ") +
                                   testing::FakeGatewayKeyIssuer::unreachable);
    EXPECT_EQ(card->button()->text(), "Try again");

    // The issuer now refuses the session instead of being unreachable. Repeating the attempt can't
    // help with a dead session, so the card's button changes from trying again to signing in
    // again.
    isolated.identity().refusing = true;
    session.retryMint();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return card->message() ==
                   "Your Norvanta Identity session expired. Sign in again to continue.";
        },
        5000))
        << card->message().toStdString();
    EXPECT_EQ(card->button()->text(), "Sign in again");
    EXPECT_EQ(window->footer()->text(), "Your session expired — sign in again to continue.");
    // The click must hide the card and begin a fresh sign-in, which the session's status message
    // confirms.
    QTest::mouseClick(card->button(), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(session.statusMessage().get(), "Sign in again to continue.");

    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));

    // Opened while signed in, a key going away keeps the window open.
    LoginWindowController::shared().show(session);
    const QPointer<LoginWindow> signedInWindow = LoginWindowController::shared().window();
    isolated.signOut();
    // Waits past the delay after which a completed sign-in closes the window, so a close started
    // by mistake would have happened by now.
    QTest::qWait(LoginWindow::closeDelayMilliseconds + 300);
    ASSERT_TRUE(signedInWindow);
    signedInWindow->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedInWindow.isNull(); }, 5000));
}

TEST_F(SignInGuiTest, DeadIdentityHostShowsTheCardAndTryAgainReloads) {
    // Listening on port 0 makes the system choose a free port. Closing the socket leaves an
    // address where connections fail, and the number is kept for the service that appears there
    // later.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    settings.setIdentityAddress(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const testing::IsolatedGatewaySession isolated;
    GatewaySession& session = *isolated;

    LoginWindowController::shared().show(session);
    const QPointer<LoginWindow> window = LoginWindowController::shared().window();
    LoginWebView* page = window->page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->failureMessage().get().has_value(); }, 30000));
    EXPECT_EQ(page->failureMessage().get(),
              "Couldn't connect to the Norvanta sign-in server. It may be briefly unavailable, "
              "or a firewall or proxy is blocking it. Try Again in a moment.");
    EXPECT_TRUE(page->failureCard()->isVisible());

    // The fake takes over the very port that failed, so reloading the unchanged address now
    // succeeds.
    fakes::FakeIdentityService revived(port);
    QTest::mouseClick(page->failureCard()->button(), Qt::LeftButton);
    // The card goes away on the click itself, before the page has answered.
    EXPECT_FALSE(page->failureCard()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return revived.countOf("GET", loginPath) == 1; }, 30000));
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
}

} // namespace
} // namespace pelicarte
