/*
 * Puts a real suggestion banner in a shown window and checks what it displays and what its buttons
 * and the Return key do. A test stages a suggestion through the asking service, and the banner
 * follows the steering state it was built over, so the test can read its child widgets right
 * after. Sends end in a callback that appends to a list, where tests count them. The window
 * manager is shared by the whole suite, while model, window and banner are built anew for each
 * test.
 */
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/views/SteeringSuggestionBanner.h"
#include "PelicarteKit/steering/views/SteeringViewStyle.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/model/AppModelFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The banner, stage() and key() all use this one id; with different ids a staged suggestion would
// not be the banner's.
const QUuid bannerServer =
    QUuid::fromString(QStringLiteral("6e2f3a4b-5c6d-4e7f-9081-92a3b4c5d6e7"));

// Gives a suggestion with text, reason and label all filled in, so that a test only blanks or
// changes the fields it is about. The ids are new on each call, so two staged suggestions differ
// even when their texts are equal.
SteeringSuggestion suggestionAt(const QDateTime& producedAt) {
    SteeringSuggestion suggestion;
    suggestion.id = QUuid::createUuid();
    suggestion.producedAt = producedAt;
    suggestion.action = SteeringSuggestion::Action::suggest;
    suggestion.text = QStringLiteral("Run the tests before you commit.");
    suggestion.reason = QStringLiteral("The agent asks whether to commit now.");
    suggestion.promptLabel = QStringLiteral("Keep going");
    suggestion.promptId = QUuid::createUuid();
    return suggestion;
}

// A banner in a window over a model on in-memory stores, with a text field standing for the
// terminal below it; sends are recorded.
class SteeringSuggestionBannerGuiTest : public ::testing::Test {
protected:
    // Runs before the first fixture of the suite is constructed, which matters because the
    // constructor already shows its window through the manager.
    static void SetUpTestSuite() { s_windowManager = new testing::SuiteWindowManager; }
    static void TearDownTestSuite() { delete s_windowManager; }

    // The model has to be made first, since the banner is built from the services and the clock
    // taken from the fixture.
    SteeringSuggestionBannerGuiTest() {
        fixture.make();
        auto* const column = new QVBoxLayout(&window);
        banner = new SteeringSuggestionBanner(
            fixture.steering(), fixture.steeringAsking(),
            {bannerServer, QStringLiteral("work"), std::nullopt},
            [this](const SteeringSuggestion& s) { sent.append(s); }, fixture.nowClock, &window);
        column->addWidget(banner);
        terminal = new QLineEdit(&window);
        // The accessibility test audits the whole window, this field included, so it gets a name
        // of its own.
        terminal->setAccessibleName(QStringLiteral("Terminal"));
        column->addWidget(terminal);
        column->addStretch(1);
        window.setWindowTitle(QStringLiteral("Work"));
        window.resize(560, 260);
        // The window must really be shown, because isVisible() on a child is false while its
        // window is hidden. A constructor cannot use the ASSERT macros, which return from the
        // function, so a failure here is recorded and the test goes on.
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
    }

    // Builds the key under which the steering maps hold a session. Server, session name and the
    // empty optional must match what the banner and stage() use, or the contains() checks would
    // ask about another entry.
    static QString key(const QString& session = QStringLiteral("work")) {
        return PerSessionSteeringConfig::storageKey(bannerServer, std::nullopt, session);
    }
    // Laid out as the event loop lays a new suggestion out before it paints.
    void keepLook(const QString& name) {
        // Delivers only the posted layout requests, for all widgets. Other posted events stay
        // queued, so the picture shows the state the test has just checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        testing::keepScreenshot(window.grab().toImage(), name);
    }

    // The default session must stay the name the banner was built with; any other name fills an
    // entry the banner does not show. Staging again for the same session replaces the suggestion
    // on display.
    void stage(const SteeringSuggestion& suggestion, const QString& session = "work") {
        fixture.steeringAsking().restageSteeringSuggestion(suggestion, bannerServer, session,
                                                           std::nullopt);
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    // Declared before the window and so destroyed after it: the banner goes with the window and
    // was built from this fixture's services.
    testing::AppModelFixture fixture;
    QWidget window;
    // The banner and the terminal are children of the window, which deletes them; the pointers
    // here own nothing.
    SteeringSuggestionBanner* banner = nullptr;
    QLineEdit* terminal = nullptr;
    QList<SteeringSuggestion> sent;
};

TEST(SteeringSuggestionBannerTimes, RelativeTimeInWholeMinutesOnly) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Minutes are rounded down, so 119 s is still 1m, and they never turn into hours: 3 * 3600 s
    // is 10800 s, or 180m. A negative age means a suggestion produced after now, as when two
    // clocks disagree, and reads as just now.
    const struct {
        qint64 age;
        QString text;
    } cases[] = {{0, "just now"}, {59, "just now"},       {60, "1m ago"},    {119, "1m ago"},
                 {120, "2m ago"}, {3 * 3600, "180m ago"}, {-30, "just now"}, {-3600, "just now"}};
    for (const auto& c : cases)
        EXPECT_EQ(SteeringSuggestionBanner::relativeTime(now.addSecs(-c.age), now), c.text)
            << c.age;
}

TEST_F(SteeringSuggestionBannerGuiTest, NothingWithoutAnEntryThenTheSuggestionInBothKinds) {
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(banner->height() > 0 && banner->isVisible(), false);

    // 59 s is the last whole second that still reads as just now; the second half of the test uses
    // 60 s, the first that reads as 1m.
    SteeringSuggestion suggestion = suggestionAt(fixture.now.addSecs(-59));
    stage(suggestion);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->symbol().property("symbolName").toString(), "lightbulb.fill");
    EXPECT_EQ(banner->promptLabel().text(), "(Keep going)");
    EXPECT_FALSE(banner->badge().isVisible());
    EXPECT_EQ(banner->age().text(), "just now");
    EXPECT_EQ(banner->reason().text(), suggestion.reason);
    EXPECT_EQ(banner->proposal().text(), suggestion.text);
    EXPECT_TRUE(banner->sendButton().isVisible());
    EXPECT_FALSE(banner->errorLabel().isVisible());
    keepLook("steering-banner-suggest");

    // The same suggestion is staged again as a submit. Its text is still set, yet the proposal
    // must read "Choose option 2", so the selection number wins over the text. An empty label
    // keeps its parentheses, while an empty reason hides its line.
    suggestion.action = SteeringSuggestion::Action::submit;
    suggestion.usedStrongerModel = true;
    suggestion.selectionNumber = 2;
    suggestion.promptLabel.clear();
    suggestion.reason.clear();
    suggestion.producedAt = fixture.now.addSecs(-60);
    stage(suggestion);
    EXPECT_EQ(banner->symbol().property("symbolName").toString(), "paperplane.fill");
    EXPECT_EQ(banner->promptLabel().text(), "()");
    EXPECT_TRUE(banner->badge().isVisible());
    EXPECT_EQ(banner->badge().text(), "extra care");
    EXPECT_TRUE(banner->badge().toolTip().contains("re-ran it on a stronger model"));
    EXPECT_EQ(banner->age().text(), "1m ago");
    EXPECT_FALSE(banner->reason().isVisible());
    EXPECT_EQ(banner->proposal().text(), "Choose option 2");
    banner->sendButton().click();
    // Fatal on purpose: first() on an empty list is not allowed, so the test must stop if the
    // click sent nothing.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().selectionNumber, 2);
    keepLook("steering-banner-submit-badge");
}

TEST_F(SteeringSuggestionBannerGuiTest, ModelTextsStayPlainAndNothingToSendLeavesDismiss) {
    SteeringSuggestion suggestion = suggestionAt(fixture.now);
    // With neither a text nor a selection number set there is nothing to send, so the proposal and
    // its button go. Dismiss has to stay, or the banner could not be cleared.
    suggestion.text.clear();
    suggestion.reason = QStringLiteral("<b>why</b>");
    suggestion.promptLabel = QStringLiteral("<i>label</i>");
    stage(suggestion);
    // A QLabel left on its automatic format would render these tags as rich text. Plain text shows
    // what the model wrote, character for character.
    for (QLabel* label : {&banner->reason(), &banner->promptLabel(), &banner->proposal()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(banner->promptLabel().text(), "(<i>label</i>)");
    EXPECT_FALSE(banner->sendButton().isVisible());
    EXPECT_FALSE(banner->proposal().isVisible());
    EXPECT_TRUE(banner->dismissButton().isVisible());
}

TEST_F(SteeringSuggestionBannerGuiTest, DismissRemovesBothEntriesOfThisSessionOnly) {
    stage(suggestionAt(fixture.now));
    // The second session gets a suggestion and an error too, so a dismissal that cleared more than
    // its own session would show.
    stage(suggestionAt(fixture.now), "other");
    // Signed out, a request fails at once with its error.
    for (const QString session : {"work", "other"})
        fixture.steeringAsking().regenerateSteeringSuggestion(bannerServer, session, std::nullopt,
                                                              AwaitingState::agentReady);
    banner->dismissButton().click();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(fixture.steering().steeringSuggestions().get().contains(key()));
    EXPECT_FALSE(fixture.steering().steeringErrors().get().contains(key()));
    EXPECT_TRUE(fixture.steering().steeringSuggestions().get().contains(key("other")));
    EXPECT_TRUE(fixture.steering().steeringErrors().get().contains(key("other")));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SteeringSuggestionBannerGuiTest, WhileSendingBothButtonsWaitAndAFailureShowsInOrange) {
    stage(suggestionAt(fixture.now));
    // The test plays the part of whoever handles the send callback: true while the send runs, then
    // false with a message when it has failed.
    banner->setSendState(true, std::nullopt);
    EXPECT_FALSE(banner->sendButton().isEnabled());
    EXPECT_FALSE(banner->dismissButton().isEnabled());
    EXPECT_TRUE(banner->sendingLabel().isVisible());
    EXPECT_EQ(banner->sendingLabel().text(), "Sending\u2026");
    banner->setFocus();
    // Return has to respect the running send just as the disabled button does; otherwise the key
    // would send the suggestion twice.
    QTest::keyClick(banner, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());

    banner->setSendState(false, QStringLiteral("Couldn\u2019t reach this session \u2014 check your "
                                               "connection and try again."));
    EXPECT_TRUE(banner->sendButton().isEnabled());
    EXPECT_FALSE(banner->sendingLabel().isVisible());
    EXPECT_TRUE(banner->errorLabel().isVisible());
    EXPECT_EQ(banner->errorLabel().textFormat(), Qt::PlainText);
    EXPECT_EQ(banner->errorLabel().palette().color(QPalette::WindowText),
              SteeringViewStyle::orange());
    // A failed send keeps the suggestion on screen with its button enabled, so it can be tried
    // again.
    EXPECT_TRUE(banner->isVisible());
    keepLook("steering-banner-error");
}

TEST_F(SteeringSuggestionBannerGuiTest, ReturnSendsOnlyFromInsideTheBanner) {
    stage(suggestionAt(fixture.now));
    // The terminal is a sibling of the banner in the same window, so a Return shortcut that
    // covered the whole window would wrongly send here.
    terminal->setFocus();
    QTest::keyClick(terminal, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
    banner->setFocus();
    QTest::keyClick(banner, Qt::Key_Return);
    EXPECT_EQ(sent.size(), 1);
    // With the focus on the button, one key press must count once. The total goes from 1 to 2; it
    // would be 3 if both the button and the banner around it acted on the key.
    banner->sendButton().setFocus();
    QTest::keyClick(&banner->sendButton(), Qt::Key_Return);
    EXPECT_EQ(sent.size(), 2);
    // Return on this button dismisses instead of sending, so the count stays at 2 and the banner
    // disappears.
    banner->dismissButton().setFocus();
    QTest::keyClick(&banner->dismissButton(), Qt::Key_Return);
    EXPECT_EQ(sent.size(), 2);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(SteeringSuggestionBannerGuiTest, PassesTheAccessibilityAudit) {
    stage(suggestionAt(fixture.now));
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_TRUE(audit.tabOrder.contains(&banner->sendButton()));
    EXPECT_TRUE(audit.tabOrder.contains(&banner->dismissButton()));
}

} // namespace
} // namespace pelicarte
