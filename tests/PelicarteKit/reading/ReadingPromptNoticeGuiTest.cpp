/*
 * Drives a real ToolReadingOverlay in a shown window to check the prompt notice and the decision
 * gist beneath a waiting conversation. Tests write the overlay's state directly and call render
 * for prompts and stale pills, while summaries arrive through a separate store that the overlay
 * follows by itself. Requests can be held and released, which makes the in-flight look observable.
 * Headline wording and the visibility and reply rules are checked without a window.
 */
#include "ReadingTestDoubles.h"

#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/reading/views/ReadingDecisionGist.h"
#include "PelicarteKit/reading/views/ReadingPromptNotice.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/tmux/AgentProfile.h"

#include "support/SuiteWindowManager.h"
#include "support/model/AppModelFixture.h"
#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"
#include "support/model/StandaloneSummaries.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using Kind = SessionStatus::WaitingPromptKind;
using testing::conversation;

// Shared by the overlay's target and the summary key, which must agree for a stored summary to
// show up in the overlay.
const QUuid noticeServer =
    QUuid::fromString(QStringLiteral("5d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6"));

// An overlay over a model on in-memory stores and waiting summaries built alone, its state set by
// the test and its fetch held.
class ReadingPromptNoticeGuiTest : public ::testing::Test {
protected:
    // One window manager serves the whole suite, so it is created before the first fixture and
    // deleted after the last; each fixture's constructor needs it to show its window.
    static void SetUpTestSuite() { s_windowManager = new testing::SuiteWindowManager; }
    static void TearDownTestSuite() { delete s_windowManager; }

    ReadingPromptNoticeGuiTest() : model(fixture.make()), sleeper(fixture.now) {
        ToolReadingOverlay::Dependencies dependencies;
        // The overlay receives plain pointers to the fetch double, the log and the owner, so these
        // fixture members must outlive it.
        dependencies.fetches = &fetch;
        dependencies.sleep = sleeper.function();
        dependencies.clock = fixture.nowClock;
        dependencies.log = &fixture.log;
        dependencies.owner = &owner;
        overlay =
            new ToolReadingOverlay({noticeServer,
                                    QStringLiteral("work"),
                                    std::nullopt,
                                    QStringLiteral("Work"),
                                    ReadingPaneConnectionStatus::connected,
                                    {}},
                                   draft, testing::overlayServicesWith(model, summaries.triggers()),
                                   std::move(dependencies));
        // The window takes ownership of the overlay, so the fixture does not delete it.
        window.setCentralWidget(overlay);
        window.resize(640, 560);
        // QWidget::isVisible is true only when all ancestors are shown too, so the visibility
        // checks below depend on the window being on screen.
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
    }

    // Puts the overlay into a loaded conversation that waits on a prompt, bypassing the fetch. The
    // fields are set first because render builds the view from them. Calling it again replaces the
    // previous prompt, which the tests use to step through several kinds in one window.
    void waitOn(Kind kind, std::optional<QString> quote) {
        ReadingViewState state = conversation({QStringLiteral("Shall I run the migration?")});
        state.prompt = SessionStatus::AwaitingPrompt{kind, std::move(quote)};
        overlay->state = state;
        overlay->hasLoadedOnce = true;
        overlay->render();
    }
    static SessionStateKey session() {
        return {noticeServer, QStringLiteral("work"), std::nullopt};
    }
    // The assertion macro returns from the current function, which therefore must be void. A
    // failure here ends the helper but not the calling test.
    void storeSummary(const WaitingDecisionSummary& summary) {
        ASSERT_TRUE(summaries.land(session(), summary));
    }
    // A request whose reply waits for the summaries' release; none: it brings no summary.
    void startRequest(const std::optional<WaitingDecisionSummary>& reply) {
        ASSERT_TRUE(summaries.startHeld(session(), reply));
    }
    // Needs a notice to be present: the lookup goes through promptNotice without a null check, so
    // tests call it after waitOn.
    QString headline() const {
        return overlay->promptNotice()->findChild<QLabel*>("promptHeadline")->text();
    }
    void shot(const QString& name) {
        // Lets pending layout and style events run first, so the picture shows the settled state.
        QCoreApplication::processEvents();
        testing::keepScreenshot(window.grab().toImage(), name);
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    // Declaration order matters. The model and the summaries are built from the fixture, so it
    // comes first. The window comes after everything the overlay points to, and since members are
    // destroyed in reverse, the overlay goes away with the window while its dependencies still
    // exist.
    testing::AppModelFixture fixture;
    AppModel& model;
    testing::StandaloneSummaries summaries{fixture.statusSamplingService(),
                                           fixture.steeringService()};
    testing::ManualSleeper sleeper;
    testing::FetchDouble fetch;
    ReadingRefreshOwner owner;
    pelicarte::testing::KeptDraft draft;
    QMainWindow window;
    ToolReadingOverlay* overlay = nullptr;
};

TEST(ReadingPromptNoticeTexts, HeadlinePerKindWithTheNameFirstOrNone) {
    // An unknown profile yields "the assistant", so the headlines that begin with the name start
    // in lower case. The usage-limit and press-any-key headlines leave the name out.
    const QString name = ToolReadingOverlay::assistantNameOf(AgentProfile::unknown());
    const struct {
        Kind kind;
        QString headline;
    } cases[] = {
        {Kind::toolPermission, "the assistant needs your choice:"},
        {Kind::yesNo, "the assistant needs a yes or no:"},
        {Kind::rateLimit, "Paused on a usage limit:"},
        {Kind::pressAnyKey, "Waiting for you to continue:"},
        {Kind::other, "the assistant is waiting for your input:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingPromptNotice::promptHeadline(c.kind, name), c.headline);
    EXPECT_EQ(ReadingPromptNotice::hint(),
              "Type your answer below \u2014 for a numbered choice, just send the number.");
}

TEST_F(ReadingPromptNoticeGuiTest, TheNoticeQuotesThePromptUntrimmedAndGoesUnderAStalePill) {
    EXPECT_EQ(overlay->promptNotice(), nullptr);
    // The leading and trailing line breaks and the indentation are deliberate: the label must
    // carry the text exactly, so that numbered choices keep their layout.
    const QString quote = "\n  Allow edit to src/main.rs?\n  1. Yes\n  2. No\n\n";
    waitOn(Kind::toolPermission, quote);
    ASSERT_NE(overlay->promptNotice(), nullptr);
    EXPECT_TRUE(overlay->promptNotice()->isVisible());
    EXPECT_EQ(headline(), overlay->assistantName() + " needs your choice:");
    QLabel* const shown = overlay->promptNotice()->quoteLabel();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), quote);
    // Plain text keeps Qt from interpreting terminal output as rich text; the quote with <b> tags
    // further down must stay literal for the same reason.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(shown->font().pointSizeF(), 13);
    EXPECT_EQ(overlay->promptNotice()->findChild<QLabel*>("promptHint")->text(),
              ReadingPromptNotice::hint());
    shot("prompt-notice-choice");

    waitOn(Kind::rateLimit, QStringLiteral("<b>limit</b> resets at 5pm"));
    EXPECT_EQ(headline(), "Paused on a usage limit:");
    EXPECT_EQ(overlay->promptNotice()->quoteLabel()->text(), "<b>limit</b> resets at 5pm");

    // A missing, an empty and a whitespace-only quote are treated alike: the headline stays, but
    // no quote label exists. The notice is looked up again after each render, so the checks hold
    // whether or not the widget was replaced.
    for (const std::optional<QString>& blank :
         {std::optional<QString>(), std::optional<QString>(""),
          std::optional<QString>(" \n\t\n")}) {
        waitOn(Kind::yesNo, blank);
        EXPECT_EQ(headline(), overlay->assistantName() + " needs a yes or no:");
        EXPECT_EQ(overlay->promptNotice()->quoteLabel(), nullptr);
    }

    // An age of 0 still counts as a stale pill. Visibility is checked on the slot that holds the
    // notice, and clearing the pill must bring the notice back after the next render with the
    // prompt unchanged.
    overlay->stalePill = ReadingContentHysteresis::Reconnecting{0};
    overlay->render();
    EXPECT_FALSE(overlay->findChild<QWidget*>("promptNoticeSlot")->isVisible());
    overlay->stalePill.reset();
    overlay->render();
    EXPECT_TRUE(overlay->promptNotice()->isVisible());
}

TEST_F(ReadingPromptNoticeGuiTest, TheNoticeWearsOrangeInLightAndTheWarmColourInDark) {
    for (const bool light : {true, false}) {
        fixture.preferencesService().setTerminalTheme(light ? TerminalTheme::light
                                                            : TerminalTheme::dark);
        // The theme change is given a chance to reach the widgets before the prompt is rendered
        // and its colours are read.
        QCoreApplication::processEvents();
        waitOn(Kind::pressAnyKey, QStringLiteral("Press any key to continue…"));
        ReadingPromptNotice* const notice = overlay->promptNotice();
        ASSERT_NE(notice, nullptr);
        const QColor accent = light ? QColor(255, 149, 0) : QColor::fromRgbF(1.0f, 0.72f, 0.35f);
        EXPECT_EQ(notice->bar(), accent);
        // The tolerance absorbs rounding, because QColor stores its components as integers.
        EXPECT_NEAR(notice->fill().alphaF(), light ? 0.10 : 0.16, 0.01);
        shot(light ? "prompt-notice-continue-light" : "prompt-notice-continue-dark");
    }
}

TEST(ReadingDecisionGistRules, VisibilityAndTheRecommendedAnswer) {
    // The first argument is required, and at least one of the other two must hold as well: (true,
    // false, false) hides the gist, while either of them alone shows it.
    EXPECT_FALSE(shouldShowReadingDecisionGist(false, true, true));
    EXPECT_FALSE(shouldShowReadingDecisionGist(true, false, false));
    EXPECT_TRUE(shouldShowReadingDecisionGist(true, true, false));
    EXPECT_TRUE(shouldShowReadingDecisionGist(true, false, true));

    const struct {
        std::optional<WaitingDecisionSummary> summary;
        // The number wins over the answer text, so "yes please" with 3 gives "3". Without a number
        // the text is returned with its spaces intact, and an empty text gives no reply even when
        // a reason exists.
        std::optional<QString> reply;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {WaitingDecisionSummary{"", "", "", 2}, "2"},
        {WaitingDecisionSummary{"s", "yes please", "r", 3}, "3"},
        {WaitingDecisionSummary{"s", " yes ", "", std::nullopt}, " yes "},
        {WaitingDecisionSummary{"s", "", "because", std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingDecisionGist::readingRecommendedReply(c.summary), c.reply);
}

TEST_F(ReadingPromptNoticeGuiTest, TheGistFollowsTheModelsSummariesWithoutARefresh) {
    waitOn(Kind::toolPermission, QStringLiteral("1. Yes\n2. No"));
    EXPECT_EQ(overlay->readingDecisionGist(), nullptr);

    // From here until the stale pill is set, the test does not call render, so the changes must
    // come from the overlay following the model.
    startRequest(WaitingDecisionSummary{"It asks to edit <i>main.rs</i>.", "y",
                                        "The edit is the fix you asked for.", std::nullopt});
    ReadingDecisionGist* gist = overlay->readingDecisionGist();
    ASSERT_NE(gist, nullptr);
    EXPECT_TRUE(gist->spinner()->isVisible());
    EXPECT_EQ(gist->body()->text(), "Summarizing what this is asking\u2026");
    EXPECT_FALSE(gist->answerBox()->isVisible());
    shot("gist-in-flight");

    summaries.release();
    // Looked up again after the reply lands, since the summary may be shown by another widget than
    // the placeholder was.
    gist = overlay->readingDecisionGist();
    ASSERT_NE(gist, nullptr);
    EXPECT_FALSE(gist->spinner()->isVisible());
    EXPECT_EQ(gist->body()->text(), "It asks to edit <i>main.rs</i>.");
    // The <i> tags from the summary must appear as typed, so the body is plain text like the
    // quote.
    EXPECT_EQ(gist->body()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(gist->answerBox()->isVisible());
    EXPECT_EQ(gist->answer()->text(), "y");
    EXPECT_EQ(gist->reason()->text(), "The edit is the fix you asked for.");
    EXPECT_EQ(overlay->readingRecommendedReply(), "y");
    shot("gist-summary");

    // A new request keeps the stored summary with a spinner; a failed one leaves it.
    startRequest(std::nullopt);
    EXPECT_TRUE(gist->spinner()->isVisible());
    EXPECT_EQ(gist->body()->text(), "It asks to edit <i>main.rs</i>.");
    summaries.release();
    EXPECT_FALSE(gist->spinner()->isVisible());
    EXPECT_TRUE(overlay->readingDecisionGist()->isVisible());
    EXPECT_EQ(gist->answer()->text(), "y");

    // Shown under a stale pill too.
    overlay->stalePill = ReadingContentHysteresis::Refreshing{8};
    overlay->render();
    EXPECT_NE(overlay->readingDecisionGist(), nullptr);
    overlay->stalePill.reset();

    // A cleared prompt hides it while the model keeps the summary.
    overlay->state.prompt.reset();
    overlay->render();
    EXPECT_EQ(overlay->readingDecisionGist(), nullptr);
    // The summary belongs to the session, not to the view, so hiding the gist must not remove it
    // from the store.
    EXPECT_TRUE(summaries.triggers()
                    .waitingDecisionSummary(noticeServer, "work", std::nullopt)
                    .has_value());
}

TEST_F(ReadingPromptNoticeGuiTest, BlankTextsLeaveOutTheirLines) {
    waitOn(Kind::toolPermission, QStringLiteral("1. Yes\n2. No"));
    // Blank means whitespace too: the body and the reason are hidden, yet the number 2 alone is
    // enough to show the answer box.
    storeSummary(WaitingDecisionSummary{"  \n", "", " ", 2});
    ReadingDecisionGist* const gist = overlay->readingDecisionGist();
    ASSERT_NE(gist, nullptr);
    EXPECT_FALSE(gist->body()->isVisible());
    EXPECT_TRUE(gist->answerBox()->isVisible());
    EXPECT_EQ(gist->answer()->text(), "2");
    EXPECT_FALSE(gist->reason()->isVisible());

    // With neither a number nor an answer the box stays hidden although a reason is given. The
    // gist itself remains visible, because a stored summary exists even if its texts are blank.
    storeSummary(WaitingDecisionSummary{" ", "", "a reason", std::nullopt});
    EXPECT_TRUE(gist->isVisible());
    EXPECT_FALSE(gist->body()->isVisible());
    EXPECT_FALSE(gist->answerBox()->isVisible());
    EXPECT_FALSE(gist->spinner()->isVisible());

    for (const bool light : {true, false}) {
        fixture.preferencesService().setTerminalTheme(light ? TerminalTheme::light
                                                            : TerminalTheme::dark);
        QCoreApplication::processEvents();
        // Storing again replaces the earlier summary, so each theme pass checks and photographs
        // the same content: an empty answer with the number 1.
        storeSummary(WaitingDecisionSummary{"Pick the test runner.", "", "pytest is set up", 1});
        ReadingDecisionGist* const themed = overlay->readingDecisionGist();
        ASSERT_NE(themed, nullptr);
        EXPECT_NEAR(themed->fill().alphaF(), light ? 0.05 : 0.10, 0.01);
        shot(light ? "gist-number-light" : "gist-number-dark");
    }
}

} // namespace
} // namespace pelicarte
