/*
 * Checks the notices a session list can show: failed connections, paused sign-in retries, an old
 * snapshot and an empty list. Most tests call the static functions that choose texts, symbols and
 * sections, or build one widget without showing it and click its buttons with counting callbacks.
 * The last test stacks the widgets in one shown window, keeps a screenshot and runs the
 * accessibility audit over it.
 */
#include "PelicarteKit/screens/sessions/AuthRetriesPausedBanner.h"
#include "PelicarteKit/screens/sessions/ConnectionFailureBanner.h"
#include "PelicarteKit/screens/sessions/EmptySessionsView.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"

#include "support/AccessibilityAudit.h"
#include "support/OnboardingScreenshots.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Collects the texts in the order of the widget tree, hidden buttons included. A text missing from
// the list therefore means that the button does not exist, not that it is merely out of sight.
QStringList connectionBannerButtons(const QWidget& banner) {
    QStringList texts;
    for (const QPushButton* button : banner.findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

TEST(ConnectionFailureBanner, SymbolPerCategory) {
    using C = ConnectionFailureCategory;
    // Four categories have a symbol of their own; the other three share the plain exclamation
    // mark.
    const QList<QPair<C, QString>> cases{
        {C::unreachable, "wifi.exclamationmark"},
        {C::authenticationFailed, "key.slash"},
        {C::hostKeyMismatch, "exclamationmark.shield"},
        {C::hostKeyUnknown, "questionmark.diamond"},
        {C::timeoutDuringHandshake, "exclamationmark.circle"},
        {C::remoteCommandFailed, "exclamationmark.circle"},
        {C::other, "exclamationmark.circle"},
    };
    // Uses EXPECT so that one wrong symbol does not keep the rest from being checked.
    for (const auto& [category, symbol] : cases)
        EXPECT_EQ(ConnectionFailureBanner::symbolName(category), symbol);
}

// Starts from a diagnostic that meets every condition and then spoils one at a time: the flag, the
// category, the host and the port. Each false result thus has a single cause.
TEST(ConnectionFailureBanner, TrustSectionNeedsAllFourConditions) {
    ConnectionDiagnostic changed{.category = ConnectionFailureCategory::hostKeyMismatch,
                                 .userFacingMessage = "The server's identity changed.",
                                 .suggestedAction = std::nullopt,
                                 .technicalDetail = std::nullopt,
                                 .host = "build.example",
                                 .port = 22};
    EXPECT_TRUE(ConnectionFailureBanner::showsTrustSection(changed, true));
    EXPECT_FALSE(ConnectionFailureBanner::showsTrustSection(changed, false));
    ConnectionDiagnostic unknown = changed;
    unknown.category = ConnectionFailureCategory::hostKeyUnknown;
    EXPECT_FALSE(ConnectionFailureBanner::showsTrustSection(unknown, true));
    ConnectionDiagnostic emptyHost = changed;
    // An empty host counts as no host, though the optional field is set.
    emptyHost.host = "";
    EXPECT_FALSE(ConnectionFailureBanner::showsTrustSection(emptyHost, true));
    ConnectionDiagnostic noPort = changed;
    noPort.port.reset();
    EXPECT_FALSE(ConnectionFailureBanner::showsTrustSection(noPort, true));

    int retries = 0;
    int trusts = 0;
    // The first callback belongs to the retry button and the second to the trust button. The trust
    // button comes first in the list even so.
    ConnectionFailureBanner banner(
        changed, [&] { ++retries; }, [&] { ++trusts; });
    EXPECT_EQ(connectionBannerButtons(banner),
              QStringList({"Trust new identity and reconnect", "Try again"}));
    // A button's click() works on a banner that was never shown. With each button pressed once, a
    // swapped or doubled connection shows in the two counters.
    for (QPushButton* button : banner.findChildren<QPushButton*>())
        button->click();
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(trusts, 1);

    // Neither the category nor the empty trust callback allows the trust button here, so only the
    // retry is left.
    ConnectionFailureBanner plain(unknown, [] {}, {});
    EXPECT_EQ(connectionBannerButtons(plain), QStringList({"Try again"}));
}

TEST(EmptySessionsView, TitlesSubheadsAndButtonByHiddenCount) {
    EXPECT_EQ(EmptySessionsView::title("Infra", 0), "Ready when you are.");
    // A negative count is treated like zero, not as hidden sessions.
    EXPECT_EQ(EmptySessionsView::title("Infra", -2), "Ready when you are.");
    EXPECT_EQ(EmptySessionsView::title("Infra", 1), "Nothing in \"Infra\" yet.");
    EXPECT_EQ(EmptySessionsView::title("Infra", 3), "Nothing in \"Infra\" yet.");
    EXPECT_EQ(EmptySessionsView::subhead("box", 0),
              "Start a work session on box and pick it back up later from any device — even "
              "after you close the app.");
    // One session takes the singular, "1 session lives", and three take the plural in both noun
    // and verb.
    EXPECT_EQ(EmptySessionsView::subhead("box", 1),
              "1 session lives in your other workspaces — use the picker above to switch — or "
              "start a new session here on box.");
    EXPECT_TRUE(EmptySessionsView::subhead("box", 3).startsWith("3 sessions live in your"));
    EXPECT_EQ(EmptySessionsView::buttonText(0, false), "Start a new session");
    EXPECT_EQ(EmptySessionsView::buttonText(1, false), "Start a session here");
    // While a session is starting, that text wins over the one chosen by the hidden count.
    EXPECT_EQ(EmptySessionsView::buttonText(1, true), "Starting…");
}

TEST(EmptySessionsView, ASecondPressWhileStartingDoesNothing) {
    int starts = 0;
    EmptySessionsView view("box", "Infra", 0, [&] { ++starts; });
    view.startButton().click();
    // The press does not lock the button by itself in this test; the view is told that a start is
    // running.
    view.setStarting(true);
    // click() does nothing on a disabled button, so the counter stays at 1.
    view.startButton().click();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(view.startButton().isEnabled());
    // The end of a start brings back the text that belongs to the hidden count, here zero.
    view.setStarting(false);
    EXPECT_EQ(view.startButton().text(), "Start a new session");
}

TEST(StaleSnapshotBanner, NamesOnlyTheTimeOfDay) {
    // A local time from the day before, handed over in UTC. The message has to turn it back into
    // local time, and it leaves out the date although the day is not today.
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(9, 41));
    const QString message = StaleSnapshotBanner::message(yesterday.toUTC());
    // The expected time is formatted with the default locale, so the test does not depend on a 12
    // or 24 hour clock.
    EXPECT_EQ(message, "Showing a snapshot from " +
                           QLocale().toString(QTime(9, 41), QLocale::ShortFormat) +
                           " — reconnecting…");
}

TEST(ConnectionBanners, LookedAtAndReachedByTheKeyboard) {
    QWidget window;
    window.setWindowTitle("Banners");
    auto* const layout = new QVBoxLayout(&window);
    // The fullest form of the failure banner, with a suggestion and both callbacks, so the trust
    // section is part of the picture and the audit.
    layout->addWidget(new ConnectionFailureBanner(
        {.category = ConnectionFailureCategory::hostKeyMismatch,
         .userFacingMessage = "The server's identity changed.",
         .suggestedAction = "Check with whoever runs the server.",
         .technicalDetail = std::nullopt,
         .host = "build.example",
         .port = 22},
        [] {}, [] {}, &window));
    // The shortest form: no suggestion, no host or port and no trust callback.
    layout->addWidget(new ConnectionFailureBanner(
        {.category = ConnectionFailureCategory::unreachable,
         .userFacingMessage = "Can't reach build.example.",
         .suggestedAction = std::nullopt,
         .technicalDetail = std::nullopt,
         .host = std::nullopt,
         .port = std::nullopt},
        [] {}, {}, &window));
    layout->addWidget(new AuthRetriesPausedBanner(
        "box", [] {}, &window));
    auto* const stale = new StaleSnapshotBanner(&window);
    // The banner gets its time through setSince(), not from its constructor.
    stale->setSince(QDateTime::currentDateTimeUtc());
    layout->addWidget(stale);
    layout->addWidget(new EmptySessionsView(
        "box", "Infra", 3, [] {}, &window));
    // As in the session list, the space left lies below.
    layout->addStretch(1);
    window.resize(560, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = window.grab().toImage();
    testing::keepScreenshot(shot, "session-banners");
    // Looks at the whole window, so a problem in any of the stacked widgets fails the test, and
    // the report says what was found.
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

} // namespace
} // namespace pelicarte
