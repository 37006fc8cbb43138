/*
 * Drives the reading overlay against in-memory stores and doubles: refresh pacing, the page for
 * each content state, strips, reports, links, keyboard access, its place in a terminal pane and
 * tail following. The fixture builds it with make(). A test then either advances virtual time and
 * answers fetches, which runs the real loop, or writes a state directly and renders it with
 * show(). Pauses are read from the durations asked of the sleeper, so minutes of back-off pass
 * without waiting. Tail tests take the follow decision before they render new content.
 */
#include "ReadingTestDoubles.h"

#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/preferences/ReduceMotionSetting.h"
#include "PelicarteKit/preferences/SessionViewModes.h"
#include "PelicarteKit/reading/ReadingReportError.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/reading/views/RawTranscriptTextView.h"
#include "PelicarteKit/reading/views/ReadingComposer.h"
#include "PelicarteKit/reading/views/ReadingConversationView.h"
#include "PelicarteKit/reading/views/ReadingQueuedMessages.h"
#include "PelicarteKit/reading/views/ReadingTranscriptContainer.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/reading/views/TypingIndicatorRow.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/PaneViewOf.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/viewing/SessionViewing.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using namespace std::chrono_literals;
using Hysteresis = ReadingContentHysteresis;
using testing::conversation;
using testing::readingState;

const QUuid overlayServer =
    QUuid::fromString(QStringLiteral("3c8e1f2a-7b6d-4e5f-9a0b-1c2d3e4f5a6b"));

// An overlay in a main window over a model on in-memory stores, its fetch, report and link
// openers twins, its sleeps and clock on a virtual timeline.
class ToolReadingOverlayGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    ToolReadingOverlayGuiTest() : model(fixture.make()), sleeper(fixture.now) {}

    // The window takes ownership of the overlay as its central widget. A test that calls this
    // twice deletes the first overlay before the second call. With show false the window stays
    // hidden, which suits tests that set states by hand.
    ToolReadingOverlay& make(bool show = true) {
        ToolReadingOverlay::Inputs inputs{overlayServer,
                                          QStringLiteral("work"),
                                          std::nullopt,
                                          QStringLiteral("Work"),
                                          ReadingPaneConnectionStatus::connected,
                                          {}};
        ToolReadingOverlay::Dependencies dependencies;
        dependencies.fetches = &fetch;
        dependencies.paths = &paths;
        dependencies.externalLinks = std::make_shared<testing::RecordedLinks>(openedExternally);
        // The sleeper was built on fixture.now and the clock comes from the same fixture, so ages
        // such as "as of 3s ago" follow sleeper.advance().
        dependencies.sleep = sleeper.function();
        dependencies.clock = fixture.nowClock;
        dependencies.log = &fixture.log;
        dependencies.owner = &owner;
        overlay = new ToolReadingOverlay(
            std::move(inputs), draft, testing::overlayServicesOf(model), std::move(dependencies));
        QObject::connect(overlay, &ToolReadingOverlay::closeRequested, [this] { ++closes; });
        window.setCentralWidget(overlay);
        window.setWindowTitle(QStringLiteral("Work"));
        window.resize(640, 480);
        if (show) {
            EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        }
        return *overlay;
    }

    // The loop's pauses, without the deadlines' sleeps.
    std::vector<long> pauses() const {
        std::vector<long> seconds;
        // Leaves out the fetch deadline and the 6 s for which a report's message stays. A loop
        // pause of exactly one of those lengths would be missing from the result too.
        for (const auto duration : sleeper.requested)
            if (duration != ToolReadingOverlay::refreshDeadline && duration != 6s)
                seconds.push_back(
                    long(std::chrono::duration_cast<std::chrono::seconds>(duration).count()));
        return seconds;
    }
    QWidget* page() const { return overlay->contentView()->currentWidget(); }
    // Searches the current page and its descendants, so a widget on another page of the stack does
    // not count. A hidden widget inside the current page does.
    bool pageHas(const QString& objectName) const {
        return page()->objectName() == objectName || page()->findChild<QWidget*>(objectName);
    }
    QStringList pageTexts() const {
        QStringList texts;
        for (const QLabel* label : page()->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }
    // The order is that of the object tree, which is what the tests of strip order compare.
    QStringList stripTexts() const {
        QStringList texts;
        for (const QLabel* label :
             overlay->readingStatusStrips()->findChildren<QLabel*>(QStringLiteral("stripText")))
            texts.append(label->text());
        return texts;
    }
    // Skips the fetch path and renders the given state. The stale pill and the report message are
    // left as they are, so a test that set them before sees them in this rendering and has to
    // clear them itself.
    void show(ReadingViewState state, bool loaded = true) {
        overlay->state = std::move(state);
        overlay->hasLoadedOnce = loaded;
        overlay->render();
    }
    QStringList readingLog() const {
        return testing::logMessages(fixture.log, ReadingDiagnosticsEvents::category);
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    // Declared before the model and the sleeper because both are initialised from it, and members
    // are initialised in declaration order.
    testing::AppModelFixture fixture;
    AppModel& model;
    testing::ManualSleeper sleeper;
    testing::FetchDouble fetch;
    ReadingRefreshOwner owner;
    pelicarte::testing::KeptDraft draft;
    testing::PathOpeningDouble paths;
    QList<QUrl> openedExternally;
    int closes = 0;
    // Made before the window: a pane in it uses them until the window, going first, hides it.
    WindowEventBus bus;
    WindowFocus focus;
    QMainWindow window;
    // Null until make() runs, then owned by the window. After a test deletes the overlay this
    // pointer dangles until the next make().
    ToolReadingOverlay* overlay = nullptr;
};

// ---- The refresh loop ----

TEST_F(ToolReadingOverlayGuiTest,
       ASteadySessionRefreshesAfter3sThenEvery12sWithoutTouchingTheView) {
    // Answers each fetch at once. The first result is new, so the loop pauses 3 s; the second and
    // third bring nothing new, so the pauses are 12 s. Three fetches therefore ask for 3, 12 and
    // 12.
    fetch.immediate = conversation({QStringLiteral("hello")});
    make();
    ASSERT_TRUE(testing::waitUntil([&] { return overlay->hasLoadedOnce; }));
    EXPECT_EQ(pauses(), (std::vector<long>{3}));
    // Comparing the page's address later shows that the same widget was kept, which equal texts
    // alone would not.
    QWidget* const shown = page();
    sleeper.advance(3s);
    sleeper.advance(12s);
    EXPECT_EQ(pauses(), (std::vector<long>{3, 12, 12}));
    EXPECT_EQ(page(), shown) << "a steady refresh rebuilt the content";
    EXPECT_EQ(fetch.calls.size(), 3);
    // A missing summary falls back to a default one, so the expectations below fail instead of the
    // test reading an empty optional.
    const auto summary = fixture.readingViewRecordsService()
                             .readingSummary({overlayServer, QStringLiteral("work"), std::nullopt})
                             .value_or(ReadingRemoteSummary{});
    EXPECT_EQ(summary.contentKind, QStringLiteral("messages"));
    EXPECT_EQ(summary.messageCount, 1);
    EXPECT_EQ(summary.renderTick, 3);
    EXPECT_TRUE(summary.hasRendered);
}

TEST_F(ToolReadingOverlayGuiTest,
       FetchesThatKeepTimingOutBackOffAndTheFirstCompletionResetsTheStreak) {
    make();
    std::vector<long> expected;
    // The pauses after time-outs 1 to 7: two of 12 s, four of 30 s, then 60 s.
    for (const long pause : {12, 12, 30, 30, 30, 30, 60}) {
        // The unanswered fetch reaches its 25 s deadline here, and only then is the next pause
        // requested.
        sleeper.advance(25s);
        expected.push_back(pause);
        ASSERT_EQ(pauses(), expected);
        // Ends the pause and starts the next fetch, so after seven rounds an eighth fetch is in
        // flight.
        sleeper.advance(std::chrono::seconds(pause));
    }
    EXPECT_EQ(overlay->timedOutTicks, 7);
    // Time-outs have a counter of their own and are not counted as stale ticks.
    EXPECT_EQ(overlay->staleTicks, 0);
    EXPECT_FALSE(overlay->hasLoadedOnce);
    EXPECT_TRUE(pageTexts().contains(QStringLiteral("Loading the conversation…")));
    EXPECT_TRUE(
        readingLog().contains(QStringLiteral("Refresh tick timed out after 25s for work — kept "
                                             "prior content (timeout #1 this overlay).")));
    EXPECT_EQ(fetch.running(), 1) << "each timed-out fetch was cancelled and ended";
    // The seven cancelled calls were already given the placeholder, so this answer goes to the
    // eighth fetch.
    ASSERT_TRUE(fetch.answer(conversation({QStringLiteral("at last")})));
    ASSERT_TRUE(testing::waitUntil([&] { return overlay->hasLoadedOnce; }));
    EXPECT_EQ(pauses().back(), 3);
    // Starts another fetch after the short pause, and the following 25 s let it time out. The
    // pause is 12 s again and not 60 s, since the completed fetch ended the streak.
    sleeper.advance(3s);
    sleeper.advance(25s);
    EXPECT_EQ(pauses().back(), 12) << "the streak started again at one";
    EXPECT_TRUE(pageHas(QStringLiteral("conversationPage"))) << "the prior content stayed";
}

TEST_F(ToolReadingOverlayGuiTest, AKickRestartsTheLoopAtOnceWithAShortFirstPause) {
    fetch.immediate = conversation({QStringLiteral("hello")});
    make();
    sleeper.advance(3s);
    ASSERT_EQ(pauses(), (std::vector<long>{3, 12}));
    // At this point the old loop is 0 s into its 12 s pause. The kick must replace it, fetch at
    // once and use a 3 s pause even though the content has not changed.
    overlay->kickRefreshLoop();
    ASSERT_TRUE(testing::waitUntil([&] { return fetch.calls.size() == 3; }));
    EXPECT_EQ(pauses(), (std::vector<long>{3, 12, 3})) << "steady, but forced fast";
    EXPECT_TRUE(overlay->refreshLoopKey().endsWith(QStringLiteral("|1")));
    // The new loop wakes after 3 s, makes fetch 4 and asks for 12 s more, which is not over yet.
    // The old loop's pause would end exactly now, so a fifth fetch would show that it was still
    // alive.
    sleeper.advance(12s);
    EXPECT_EQ(fetch.calls.size(), 4) << "only the new loop refreshes";
    EXPECT_EQ(pauses(), (std::vector<long>{3, 12, 3, 12}));
}

TEST_F(ToolReadingOverlayGuiTest, AKickedLoopWhoseFirstRefreshIsSupersededEnds) {
    make();
    ASSERT_TRUE(fetch.answer(conversation({QStringLiteral("hello")})));
    // Waits until the first loop sleeps, so the kick replaces a pausing loop and not one with a
    // fetch in flight.
    ASSERT_TRUE(testing::waitUntil([&] { return !pauses().empty(); }));
    overlay->kickRefreshLoop();
    ASSERT_TRUE(testing::waitUntil([&] { return fetch.calls.size() == 2; }));
    // A newer refresh took over: this one's result is dropped and its loop returns stop.
    overlay->activeReadingTaskID = QUuid::createUuid();
    ASSERT_TRUE(fetch.answer(conversation({QStringLiteral("superseded")})));
    // Long enough for any pause seen in these tests, so a loop that had gone on would have fetched
    // again.
    sleeper.advance(60s);
    EXPECT_EQ(pauses(), (std::vector<long>{3})) << "the stop was paced as a fast refresh";
    EXPECT_EQ(fetch.calls.size(), 2) << "the loop went on after its stop";
    EXPECT_EQ(
        std::get<ReadingViewContent::Messages>(overlay->state.content.value).messages.first().text,
        QStringLiteral("hello"));
}

TEST_F(ToolReadingOverlayGuiTest,
       DegradedFetchesKeepTheConversationUnderAPillUntilTheThirdOrAMinute) {
    make();
    ASSERT_TRUE(fetch.answer(conversation({QStringLiteral("hello")})));
    // Runs one tick: 3 s end the pause, the answer goes to the new fetch, and a cleared task id
    // shows that its result has been handled. The assertions leave only this lambda, not the test
    // around it.
    const auto next = [&](const ReadingViewState& state) {
        sleeper.advance(3s);
        ASSERT_TRUE(fetch.answer(state));
        ASSERT_TRUE(testing::waitUntil([&] { return !overlay->activeReadingTaskID; }));
    };
    const ReadingViewState unreachable = readingState({ReadingViewContent::Unreachable{}});
    // The good conversation was fetched 3 s earlier, which is the age the pill gives.
    next(unreachable);
    EXPECT_EQ(stripTexts(),
              QStringList{QStringLiteral("Live view interrupted — showing as of 3s ago")});
    EXPECT_TRUE(pageHas(QStringLiteral("conversationPage")));
    // The second failure keeps the conversation and the third gives it up, 9 s after the last good
    // fetch. So two ticks count as stale, and the third is the single change to a fallback page.
    next(unreachable);
    next(unreachable);
    EXPECT_TRUE(stripTexts().isEmpty());
    EXPECT_TRUE(pageTexts().contains(QStringLiteral("Couldn’t reach this session to read it.")));
    EXPECT_TRUE(overlay->isUnreachable());
    EXPECT_EQ(overlay->fallbackTransitions, 1) << "messages to unreachable, counted once";
    EXPECT_EQ(overlay->staleTicks, 2);
}

TEST_F(ToolReadingOverlayGuiTest, LoadingResultsKeepTheConversationForUpToAMinute) {
    make();
    ASSERT_TRUE(fetch.answer(conversation({QStringLiteral("hello")})));
    // Twenty ticks of 3 s reach exactly 60 s, and the conversation must still be there. The count
    // of three that ends an unreachable conversation does not apply to loading results.
    for (int tick = 1; tick <= 20; ++tick) {
        sleeper.advance(3s);
        ASSERT_TRUE(fetch.answer(readingState({ReadingViewContent::Loading{}})));
        ASSERT_TRUE(testing::waitUntil([&] { return !overlay->activeReadingTaskID; }));
        ASSERT_TRUE(pageHas(QStringLiteral("conversationPage"))) << "tick " << tick;
    }
    EXPECT_EQ(stripTexts(), QStringList{QStringLiteral("Refreshing — showing as of 60s ago")});
    // The 21st tick comes at 63 s, past the minute, so the loading page replaces the old
    // conversation.
    sleeper.advance(3s);
    ASSERT_TRUE(fetch.answer(readingState({ReadingViewContent::Loading{}})));
    ASSERT_TRUE(testing::waitUntil([&] { return !overlay->activeReadingTaskID; }));
    EXPECT_TRUE(pageTexts().contains(QStringLiteral("Loading the conversation…")));
}

TEST_F(ToolReadingOverlayGuiTest, TheSummaryLineIsWrittenOnlyAfterATickWithNoneForAKindNeverSeen) {
    make();
    // No fetch has ended and no deadline has passed, so there is no tick to sum up and the
    // destructor must write nothing.
    delete overlay;
    const auto summaries = [&] {
        return readingLog().filter(QStringLiteral("reading_session_summary")).size();
    };
    EXPECT_EQ(summaries(), 0);
    make();
    // One time-out makes one tick without any content having been seen, which is why the line
    // names the kind as "none".
    sleeper.advance(25s);
    ASSERT_EQ(overlay->refreshTicks, 1);
    delete overlay;
    const QStringList lines = readingLog().filter(QStringLiteral("reading_session_summary"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("none"))) << lines[0].toStdString();
}

TEST_F(ToolReadingOverlayGuiTest, AnOverlayThatNeverLoadsIsCapturedOnceAfter90s) {
    make();
    // Goes in steps of 1 s, so the elapsed time is read in the very second in which the flag turns
    // true. The fetches stay unanswered, so the overlay never loads.
    while (sleeper.elapsed() < 200) {
        const bool before = overlay->stuckLoadingCaptured;
        sleeper.advance(1s);
        if (!before && overlay->stuckLoadingCaptured) {
            EXPECT_GT(sleeper.elapsed(), ToolReadingOverlay::stuckLoadingSeconds);
        }
    }
    EXPECT_TRUE(overlay->stuckLoadingCaptured);
}

// ---- Content states, strips, banners ----

TEST_F(ToolReadingOverlayGuiTest, TheContentStateFollowsTheTable) {
    make(false);
    // A new overlay already holds an empty message list, so content alone cannot tell "nothing
    // yet" from "empty conversation"; hasLoadedOnce makes that difference.
    EXPECT_EQ(overlay->state.content, ReadingViewContent{ReadingViewContent::Messages{}});
    EXPECT_FALSE(overlay->hasLoadedOnce);
    ReadingViewState working = conversation({});
    working.isWorking = true;
    ReadingViewState prompted = working;
    prompted.prompt = SessionStatus::AwaitingPrompt{};
    ReadingViewState queued = conversation({});
    queued.queuedMessages = {QStringLiteral("next")};
    // An overlay that has not loaded shows the placeholder whatever its content. Without messages,
    // being at work or having a queued message is enough for the conversation page, but a prompt
    // or a stale pill takes the working case back to the empty state. A truncated list gets its
    // notice only when it has messages to show.
    const struct {
        const char* name;
        ReadingViewState state;
        bool loaded;
        std::optional<Hysteresis::StalePill> pill;
        QString page;
        bool truncationNotice;
    } cases[] = {
        {"unloaded conversation",
         conversation({QStringLiteral("a")}),
         false,
         {},
         "placeholderPage",
         false},
        {"unloaded ended",
         readingState({ReadingViewContent::SessionEnded{}}),
         false,
         {},
         "placeholderPage",
         false},
        {"empty", conversation({}), true, {}, "emptyState", false},
        {"empty truncated", conversation({}, true), true, {}, "emptyState", false},
        {"empty working", working, true, {}, "conversationPage", false},
        {"empty working with prompt", prompted, true, {}, "emptyState", false},
        {"empty working with pill", working, true, Hysteresis::Refreshing{4}, "emptyState", false},
        {"one queued", queued, true, {}, "conversationPage", false},
        {"truncated",
         conversation({QStringLiteral("a")}, true),
         true,
         {},
         "conversationPage",
         true},
        {"salvaged",
         readingState({ReadingViewContent::SalvagedRecords{}}),
         true,
         {},
         "parseFailureBanner",
         false},
        {"raw after failure",
         readingState({ReadingViewContent::RawTextAfterParseFailure{}}),
         true,
         {},
         "parseFailureBanner",
         false},
        {"raw", readingState({ReadingViewContent::RawText{}}), true, {}, "rawTextHeader", false},
    };
    for (const auto& c : cases) {
        // Must be set before show(), which renders at once. All cases share one overlay, so each
        // also tests the change from the page before it.
        overlay->stalePill = c.pill;
        show(c.state, c.loaded);
        EXPECT_TRUE(pageHas(c.page)) << c.name;
        EXPECT_EQ(pageHas(QStringLiteral("truncationNotice")), c.truncationNotice) << c.name;
    }
    show(readingState({ReadingViewContent::RawText{}}));
    EXPECT_FALSE(pageHas(QStringLiteral("parseFailureBanner")));
    show(readingState({ReadingViewContent::SessionEnded{}}));
    EXPECT_TRUE(pageTexts().contains(QStringLiteral("This session has ended.")));
    EXPECT_TRUE(overlay->isSessionEnded());
    // The same content without a completed load must not be reported as an ended session.
    show(readingState({ReadingViewContent::SessionEnded{}}), false);
    EXPECT_FALSE(overlay->isSessionEnded());
}

TEST_F(ToolReadingOverlayGuiTest, StatusStripsShowInOrderAndOnlyForAConversation) {
    make(false);
    ReadingViewState flagged = conversation({QStringLiteral("a")});
    // Both flags ask for the same warning, and the expected list holds it once.
    flagged.resolvedByNewestFallback = true;
    flagged.resolvedByAmbiguousCwd = true;
    flagged.undisplayedRecordCount = 12;
    const QString mayNotMatch = QStringLiteral(
        "Showing the most recent conversation for this project — it may not match this pane.");
    const QString flash = QStringLiteral("Already recorded (or nothing to record).");

    overlay->reportFlash = flash;
    show(flagged);
    EXPECT_EQ(stripTexts(),
              (QStringList{mayNotMatch, QStringLiteral("12 items couldn’t be displayed"), flash}));
    EXPECT_EQ(overlay->readingStatusStrips()->findChildren<QPushButton*>().size(), 1);

    // The pill takes the place of the warning and of the item count, while the report message
    // stays beside it.
    overlay->stalePill = Hysteresis::Reconnecting{0};
    show(flagged);
    EXPECT_EQ(stripTexts(),
              (QStringList{QStringLiteral("Live view interrupted — showing as of 0s ago"), flash}));

    overlay->stalePill.reset();
    overlay->reportFlash.reset();
    // The copies keep the flags and the count of 12, so the empty strip list comes from the kind
    // of content and not from missing data.
    for (ReadingViewContent other : {ReadingViewContent{ReadingViewContent::RawText{}},
                                     ReadingViewContent{ReadingViewContent::SalvagedRecords{}},
                                     ReadingViewContent{ReadingViewContent::Loading{}},
                                     ReadingViewContent{ReadingViewContent::SessionEnded{}}}) {
        ReadingViewState state = flagged;
        state.content = other;
        show(state);
        EXPECT_TRUE(stripTexts().isEmpty()) << other.kindName().toStdString();
    }
    // A count of 1 needs the singular text.
    flagged.undisplayedRecordCount = 1;
    flagged.resolvedByNewestFallback = flagged.resolvedByAmbiguousCwd = false;
    show(flagged);
    EXPECT_EQ(stripTexts(), QStringList{QStringLiteral("1 item couldn’t be displayed")});
}

TEST_F(ToolReadingOverlayGuiTest, TheConnectionBannerShowsOnlyWhileTheConnectionIsLost) {
    make();
    // Gives an empty string for a hidden banner, so text left in its label cannot satisfy a check.
    // A widget in a hidden window is never visible, which is why this test shows the window.
    const auto banner = [&] {
        return overlay->connectionStatusBanner()->isVisible()
                   ? overlay->findChild<QLabel*>(QStringLiteral("connectionText"))->text()
                   : QString();
    };
    EXPECT_EQ(banner(), QString());
    overlay->setConnection(ReadingPaneConnectionStatus::reconnecting);
    EXPECT_EQ(
        banner(),
        QStringLiteral("Connection lost — reconnecting… This conversation may be out of date."));
    overlay->setConnection(ReadingPaneConnectionStatus::disconnected);
    EXPECT_EQ(banner(), QStringLiteral("Connection ended — showing the last conversation we could "
                                       "read. Switch to Detailed view to reconnect."));
}

TEST_F(ToolReadingOverlayGuiTest, RawTextAndRecordTypesAreShownAsPlainText) {
    make(false);
    // Looks the view up on each use, because a new state may bring another page.
    const auto raw = [&] {
        return page()->findChild<RawTranscriptTextView*>(QStringLiteral("rawText"));
    };
    // No text at all gives the notice, while the single space below counts as content and is shown
    // as it is.
    show(readingState({ReadingViewContent::RawText{QString()}}));
    EXPECT_EQ(raw()->text(), QStringLiteral("Nothing to show yet."));
    show(readingState({ReadingViewContent::RawText{QStringLiteral(" ")}}));
    EXPECT_EQ(raw()->text(), QStringLiteral(" "));
    // The first line is far wider than the window, yet the count must be 2: lines are counted by
    // line breaks and not by how they wrap.
    const QString wide = QString(400, u'x') + QStringLiteral("\nsecond");
    show(readingState({ReadingViewContent::RawTextAfterParseFailure{wide}}));
    EXPECT_EQ(raw()->lineCount(), 2);

    show(readingState(
        {ReadingViewContent::SalvagedRecords{{{1, QStringLiteral("<img src=x>"), 2048}}}}));
    const auto lines = page()->findChildren<QLabel*>();
    // The type name holds markup. Finding "<img" in the label's text and a plain text format
    // together show that it is displayed and not interpreted.
    const auto line = std::find_if(lines.begin(), lines.end(), [](const QLabel* label) {
        return label->text().startsWith(QStringLiteral("Unrecognized entry — <img"));
    });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ((*line)->textFormat(), Qt::PlainText);
}

// ---- Report ----

TEST_F(ToolReadingOverlayGuiTest, AReportShowsItsOutcomeFor6s) {
    make(false);
    // Sets the answer, starts a report and lets it finish. The message is returned as a copy, so
    // it can still be compared after the overlay has cleared its own.
    const auto run = [&](std::function<QCoro::Task<bool>()> answer) {
        fetch.reportAnswer = std::move(answer);
        overlay->reportMisrender();
        sleeper.drain();
        return overlay->reportFlash;
    };
    EXPECT_EQ(run([]() -> QCoro::Task<bool> { co_return true; }),
              QStringLiteral("Recorded locally — thank you. Nothing is uploaded."));
    EXPECT_EQ(stripTexts().size(), 1);
    sleeper.advance(6s);
    EXPECT_FALSE(overlay->reportFlash);
    EXPECT_TRUE(stripTexts().isEmpty());
    EXPECT_EQ(run([]() -> QCoro::Task<bool> { co_return false; }),
              QStringLiteral("Already recorded (or nothing to record)."));
    sleeper.advance(6s);
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception then surfaces where the task is awaited and not at the call.
    EXPECT_EQ(run([]() -> QCoro::Task<bool> {
                  throw ReadingReportError::writeFailed();
                  co_return true;
              }),
              QStringLiteral("Couldn’t record this session: The sample could not be written."));
    sleeper.advance(6s);
    // A cancelled report is neither a success nor a failure, so no message appears.
    EXPECT_EQ(run([]() -> QCoro::Task<bool> {
                  throw CancellationError();
                  co_return true;
              }),
              std::nullopt);
}

TEST_F(ToolReadingOverlayGuiTest, OfTwoReportsTheFirstTimerClearsTheSecondMessage) {
    make(false);
    fetch.reportAnswer = []() -> QCoro::Task<bool> { co_return true; };
    overlay->reportMisrender();
    // Leaves 3 s on the first report's timer when the second report starts.
    sleeper.advance(3s);
    fetch.reportAnswer = []() -> QCoro::Task<bool> { co_return false; };
    overlay->reportMisrender();
    sleeper.drain();
    EXPECT_EQ(overlay->reportFlash, QStringLiteral("Already recorded (or nothing to record)."));
    // Reaches 6 s after the first report, whose timer clears whatever message is there. The second
    // message is thus gone after 3 s, not 6.
    sleeper.advance(3s);
    EXPECT_FALSE(overlay->reportFlash);
}

// ---- Links, appearance, names ----

TEST_F(ToolReadingOverlayGuiTest, OnlyFilePathsOfOurSchemeAndWebOrMailLinksAreOpened) {
    make(false);
    // The host must be "open" and the rest is the path, so this address opens /srv/a.txt.
    overlay->handleLink(QUrl(QStringLiteral("pelicarte-open://open/srv/a.txt")));
    overlay->handleLink(QUrl(QStringLiteral("https://example.com/x")));
    overlay->handleLink(QUrl(QStringLiteral("mailto:someone@example.com")));
    // The first lacks a path and the second has another host. The list has six entries but five
    // different addresses, since one file address comes twice, and so five log lines are expected.
    for (const char* refused :
         {"pelicarte-open://open", "pelicarte-open://elsewhere/srv/a.txt", "file:///etc/passwd",
          "smb://host/share", "custom-app://run", "file:///etc/passwd"})
        overlay->handleLink(QUrl(QString::fromLatin1(refused)));
    sleeper.drain();
    EXPECT_EQ(paths.opened, QStringList{QStringLiteral("/srv/a.txt")});
    EXPECT_EQ(openedExternally, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/x")),
                                             QUrl(QStringLiteral("mailto:someone@example.com"))}));
    EXPECT_EQ(readingLog().filter(QStringLiteral("Link not opened: ")).size(), 5)
        << "each refused address is logged once";
}

TEST_F(ToolReadingOverlayGuiTest, OnlyTheLightThemeIsLightAndAnUnknownAgentIsTheAssistant) {
    fixture.preferencesService().setTerminalTheme(TerminalTheme::mint);
    make(false);
    const auto* const fresh =
        std::get_if<ReadingViewContent::Messages>(&overlay->state.content.value);
    ASSERT_TRUE(fresh) << "a new overlay starts on a message list";
    EXPECT_TRUE(fresh->messages.isEmpty());
    EXPECT_FALSE(fresh->truncated);
    EXPECT_FALSE(overlay->isLight());
    EXPECT_EQ(overlay->palette().color(QPalette::Window), QColor(Qt::black));
    // Changes the theme while the overlay exists: the new colours must arrive without building it
    // again.
    fixture.preferencesService().setTerminalTheme(TerminalTheme::light);
    sleeper.drain();
    EXPECT_TRUE(overlay->isLight());
    EXPECT_EQ(overlay->palette().color(QPalette::Window), QColor::fromRgbF(0.97f, 0.97f, 0.97f));
    EXPECT_EQ(ToolReadingOverlay::assistantNameOf(AgentProfile::unknown()),
              QStringLiteral("the assistant"));
    // A known agent goes by its profile's display name, and only the unknown one gets the general
    // wording.
    EXPECT_EQ(ToolReadingOverlay::assistantNameOf(AgentProfile::codex()),
              AgentProfile::codex().displayName);
    EXPECT_EQ(overlay->assistantName(), AgentProfile::claude().displayName)
        << "a session whose agent nobody told is taken to run Claude Code";
}

// ---- Keyboard, accessibility, screenshots ----

TEST_F(ToolReadingOverlayGuiTest, TabReachesEveryControlAndTheAuditPasses) {
    make();
    EXPECT_TRUE(testing::waitUntil([&] { return overlay->composer()->field()->hasFocus(); }))
        << "the composer did not take the focus on appearing";
    ReadingViewState flagged = conversation({QStringLiteral("a")});
    flagged.undisplayedRecordCount = 2;
    show(flagged);
    // The button is looked up anew in each poll, since rendering may create it later or replace
    // it.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto* report = overlay->findChild<QPushButton*>(QStringLiteral("reportButton"));
        return report && report->isVisible();
    }));
    const auto withChip = testing::auditAccessibility(window);
    EXPECT_TRUE(withChip.passed()) << withChip.report();
    EXPECT_TRUE(std::any_of(
        withChip.tabOrder.begin(), withChip.tabOrder.end(),
        [](QWidget* control) { return control->objectName() == QStringLiteral("reportButton"); }))
        << "the chip's Report button is not reached";
    // Raw text shows no strips, so this second audit covers the report button on the raw page,
    // while the first one covered the button in the strip.
    ReadingViewState raw =
        readingState({ReadingViewContent::RawText{QStringLiteral("$ ls\nREADME.md")}});
    raw.undisplayedRecordCount = 2;
    show(raw);
    overlay->reportFlash = QStringLiteral("Recorded locally — thank you. Nothing is uploaded.");
    overlay->render();
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    QStringList reached;
    // Uses the text property when a control has no accessible name set, which for a button is its
    // caption.
    for (const QWidget* control : audit.tabOrder)
        reached.append(control->accessibleName().isEmpty() ? control->property("text").toString()
                                                           : control->accessibleName());
    for (const QString& name : {QStringLiteral("Detailed view"), QStringLiteral("Report this"),
                                QStringLiteral("Raw transcript"), QStringLiteral("Reply")})
        EXPECT_TRUE(reached.contains(name))
            << name.toStdString() << " in " << reached.join(u',').toStdString();

    auto* const detailed = overlay->findChild<QPushButton*>(QStringLiteral("detailedView"));
    // Works the button by focus and key alone, so a mouse-only handler would fail here.
    detailed->setFocus();
    QTest::keyClick(detailed, Qt::Key_Space);
    EXPECT_EQ(closes, 1);
    fetch.reportAnswer = []() -> QCoro::Task<bool> { co_return false; };
    auto* const report = overlay->findChild<QPushButton*>(QStringLiteral("reportButton"));
    report->setFocus();
    QTest::keyClick(report, Qt::Key_Space);
    sleeper.drain();
    EXPECT_EQ(overlay->reportFlash, QStringLiteral("Already recorded (or nothing to record)."));
}

TEST_F(ToolReadingOverlayGuiTest, Screenshots) {
    for (const bool light : {true, false}) {
        // Set before make(), so the overlay is built in the theme that its pictures are named
        // after.
        fixture.preferencesService().setTerminalTheme(light ? TerminalTheme::light
                                                            : TerminalTheme::dark);
        make();
        const QString appearance = light ? QStringLiteral("light") : QStringLiteral("dark");
        // Lets pending work finish before the window is grabbed. The name joins state and theme,
        // as in "reading-loading-light".
        const auto shoot = [&](const QString& name) {
            sleeper.drain();
            testing::keepScreenshot(window.grab().toImage(),
                                    QStringLiteral("reading-") + name + u'-' + appearance);
        };
        shoot(QStringLiteral("loading"));
        show(readingState({ReadingViewContent::Unreachable{}}));
        shoot(QStringLiteral("unreachable"));
        show(readingState({ReadingViewContent::SessionEnded{}}));
        shoot(QStringLiteral("ended"));
        show(conversation({}));
        shoot(QStringLiteral("empty"));
        show(readingState({ReadingViewContent::RawText{
            QStringLiteral("$ claude\n  Welcome back!\n> fix the failing test\n") +
            QString(180, u'=')}}));
        shoot(QStringLiteral("raw"));
        show(readingState({ReadingViewContent::SalvagedRecords{
            {{1, QStringLiteral("summary"), 2048}, {2, QStringLiteral("file-history"), 311}}}}));
        shoot(QStringLiteral("salvaged"));
        ReadingViewState flagged = conversation({QStringLiteral("a")}, true);
        flagged.resolvedByNewestFallback = true;
        flagged.undisplayedRecordCount = 3;
        overlay->reportFlash = QStringLiteral("Recorded locally — thank you. Nothing is uploaded.");
        show(flagged);
        shoot(QStringLiteral("strips-no-pill"));
        overlay->stalePill = Hysteresis::Refreshing{8};
        overlay->setConnection(ReadingPaneConnectionStatus::reconnecting);
        show(flagged);
        shoot(QStringLiteral("pill-reconnecting"));
        overlay->setConnection(ReadingPaneConnectionStatus::disconnected);
        // No show() is needed before this picture, because setConnection() updates the banner
        // itself; strips and pill stay from the last rendering.
        shoot(QStringLiteral("disconnected"));
        // The message and the pill are the overlay's own state, so deleting it lets the dark round
        // start without them.
        delete overlay;
    }
}

// ---- Through the pane ----

TEST_F(ToolReadingOverlayGuiTest,
       APaneShowsTheRegisteredOverlayAndDetailedViewReturnsToTheTerminal) {
    // This and the contributions are locals, while the window that owns the pane is a fixture
    // member and lives longer. That is why the pane is deleted by hand at the end.
    const PaneViewOf<ToolReadingOverlay> readingOverlay;
    PaneContributions contributions;
    contributions.setOverlay(readingOverlay);
    TerminalPaneView::Seams seams;
    seams.log = &fixture.log;
    seams.sessionModel.log = &fixture.log;
    auto* const pane = new TerminalPaneView(
        {overlayServer, QStringLiteral("work"), std::nullopt, std::nullopt},
        terminalPaneServicesOf(fixture), contributions, bus, focus, std::move(seams));
    window.setCentralWidget(pane);
    ASSERT_TRUE(testing::SuiteWindowManager::showExposed(window));
    // Turning tool activity off for this session is what brings the overlay up in the pane.
    fixture.sessionViewingService().toggleHideToolActivity(overlayServer, QStringLiteral("work"),
                                                           std::nullopt);
    ASSERT_TRUE(testing::waitUntil(
        [&] { return qobject_cast<ToolReadingOverlay*>(pane->readableOverlay()); }));
    auto* const shown = qobject_cast<ToolReadingOverlay*>(pane->readableOverlay());
    EXPECT_EQ(shown->identity(), pane->paneIdentity());
    // What the overlay refuses to take does not fall through to the hidden terminal.
    QMimeData dragged;
    dragged.setText(QStringLiteral("rm -rf ~"));
    QDragEnterEvent enter(shown->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton,
                          Qt::NoModifier);
    // The event is sent straight to the overlay, and it must come back unaccepted, since dropped
    // text could otherwise end up as terminal input.
    QCoreApplication::sendEvent(shown, &enter);
    EXPECT_FALSE(enter.isAccepted());
    shown->findChild<QPushButton*>(QStringLiteral("detailedView"))->click();
    // Going back to the terminal has to undo both records: the session leaves the set that hides
    // tool activity, and the stored view mode for the pane becomes terminal.
    const SessionStateKey key{overlayServer, QStringLiteral("work"), std::nullopt};
    EXPECT_FALSE(fixture.statusSampling().sessionsHidingToolActivity().get().contains(key));
    EXPECT_EQ(SessionViewModes::load(*fixture.standardDefaults()).value(pane->paneIdentity()),
              SessionViewMode::terminal);
    EXPECT_TRUE(testing::waitUntil([&] { return !pane->readableOverlay(); }));
    // The pane goes before the contributions it was made with.
    delete pane;
}

// ---- Tail following ----

QStringList numberedTexts(int count) {
    // A longer list begins with the same texts as a shorter one, so going from 60 to 61 adds one
    // message at the end and changes none before it.
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(QStringLiteral("Message %1 that is long enough to wrap once or twice at the "
                                    "width of this window, so the conversation overflows.")
                         .arg(i));
    return texts;
}

class ToolReadingOverlayTailGuiTest : public ToolReadingOverlayGuiTest {
protected:
    ToolReadingOverlayTailGuiTest() {
        // Written before a test makes its overlay. With reduced motion the scroll jumps, so the
        // bar can be compared with its maximum at once and without waiting for an animation.
        QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"))
            .setValue(QLatin1String(ReduceMotionSetting::key), true);
    }
    ~ToolReadingOverlayTailGuiTest() override {
        // These settings outlast the test, so the key is removed to keep it from reaching later
        // ones.
        QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"))
            .remove(QLatin1String(ReduceMotionSetting::key));
    }
    // Goes through conversationView() without a check, so a conversation must be on the page.
    QScrollBar* bar() const { return overlay->conversationView()->verticalScrollBar(); }
    void scrollBy(int points) {
        bar()->setValue(bar()->value() + points);
        // Lets the overlay handle the move and update its pinned flag before the test reads it.
        QCoreApplication::processEvents();
    }
    void publish(int count) {
        // Has to come before the new content. A reader at the end would be 80 points away from it
        // once an 80-point message was added, beyond the 24 that count as near, and would wrongly
        // be left behind.
        overlay->snapshotReadingFollowDecisions();
        show(conversation(numberedTexts(count)));
    }
};

TEST_F(ToolReadingOverlayTailGuiTest, AReaderWhoScrolledUpStaysAndOneBackNearTheEndFollows) {
    make();
    show(conversation(numberedTexts(60)));
    ASSERT_TRUE(overlay->conversationView());
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "the first conversation opens at its end";
    EXPECT_TRUE(overlay->conversationTailPinned);

    // 100 points are more than the 24 allowed, so the reader counts as having left the end.
    scrollBy(-100);
    EXPECT_FALSE(overlay->conversationTailPinned);
    const int kept = bar()->value();
    publish(61);
    EXPECT_EQ(bar()->value(), kept) << "a reader 100 points up stays where they are";

    bar()->setValue(bar()->maximum() - 20);
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay->conversationTailPinned) << "20 points from the end is within 24";
    publish(62);
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "reduce motion jumps to the new end";
}

TEST_F(ToolReadingOverlayTailGuiTest, TheTypingRowMovesAPinnedReaderAndAPillAloneDoesNot) {
    make();
    ReadingViewState working = conversation(numberedTexts(40));
    show(working);
    // 10 points keep the reader pinned but off the maximum, so a scroll to the end can be told
    // from no scroll.
    scrollBy(-10);
    ASSERT_LT(bar()->value(), bar()->maximum());
    ASSERT_TRUE(overlay->conversationTailPinned);
    working.isWorking = true;
    overlay->snapshotReadingFollowDecisions();
    show(working);
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "the typing row appearing is a change";

    // Removing the row shortens the content, and a pinned reader must still finish exactly at the
    // new end.
    working.isWorking = false;
    overlay->snapshotReadingFollowDecisions();
    show(working);
    EXPECT_EQ(bar()->value(), bar()->maximum()) << "the typing row going is a change too";

    scrollBy(-10);
    ASSERT_TRUE(overlay->conversationTailPinned);
    overlay->snapshotReadingFollowDecisions();
    // The messages, the typing row and the queue are unchanged, so there is nothing to follow and
    // the 10-point offset must remain.
    overlay->stalePill = ReadingContentHysteresis::Reconnecting{4};
    overlay->render();
    EXPECT_LT(bar()->value(), bar()->maximum()) << "a pill-only change does not scroll";
}

TEST_F(ToolReadingOverlayTailGuiTest, APinnedReaderKeepsTheLastTrailingRowInView) {
    make();
    ReadingViewState working = conversation(numberedTexts(40));
    show(working);
    ReadingConversationView* const view = overlay->conversationView();
    // A row's geometry is compared with the viewport's height. bottom() is the last pixel inside
    // the row, so in a viewport 400 high it may be at most 399. A missing or hidden row gives
    // false.
    const auto fullyInView = [view](const QWidget* row) {
        return row && row->isVisible() && row->geometry().top() >= 0 &&
               row->geometry().bottom() < view->viewport()->height();
    };
    working.isWorking = true;
    overlay->snapshotReadingFollowDecisions();
    show(working);
    EXPECT_TRUE(fullyInView(view->typingRow()));

    // Puts the queue under the typing row, so following now has to reach a different last row.
    working.queuedMessages = {QStringLiteral("first"), QStringLiteral("second")};
    overlay->snapshotReadingFollowDecisions();
    show(working);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fullyInView(view->queuedMessagesView())) << "the queue is the last row";
    EXPECT_TRUE(overlay->conversationTailPinned);
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    testing::keepScreenshot(window.grab().toImage(), QStringLiteral("reading-trailing-rows"));

    // Unpins the reader, so the third queued message must leave the scroll position as it is.
    scrollBy(-100);
    const int kept = bar()->value();
    working.queuedMessages.append(QStringLiteral("third"));
    overlay->snapshotReadingFollowDecisions();
    show(working);
    EXPECT_EQ(bar()->value(), kept) << "a reader who scrolled up stays";
}

// A longer log starts with the whole of a shorter one, so offsets and scroll positions keep their
// meaning when lines are added. There is no line break at the end.
QString buildLog(int lines) {
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(QStringLiteral("step %1 of the build finished").arg(i));
    return text.join(u'\n');
}

TEST_F(ToolReadingOverlayTailGuiTest, TheRawTranscriptFollowsItsTailAndKeepsAReadersPlace) {
    make();
    const auto publishLog = [&](int lines) {
        overlay->snapshotReadingFollowDecisions();
        show(readingState({ReadingViewContent::RawText{buildLog(lines)}}));
        QCoreApplication::processEvents();
    };
    show(readingState({ReadingViewContent::RawText{buildLog(200)}}));
    auto* const container = overlay->findChild<ReadingTranscriptContainer*>("rawTranscript");
    ASSERT_NE(container, nullptr);
    QScrollBar* const bar = container->verticalScrollBar();
    // The scroll range depends on layout, so the test waits for a real range. With a maximum of 0
    // the next check would pass without any scrolling.
    EXPECT_TRUE(testing::waitUntil([&] { return bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), bar->maximum()) << "the first transcript opens at its end";
    EXPECT_GT(container->height(), overlay->contentView()->height() * 3 / 4)
        << "the transcript takes the page's height";
    EXPECT_TRUE(overlay->transcriptTailPinned);

    // Kept to prove that the log really grew; otherwise a bar that never moved could still equal
    // its maximum.
    int end = bar->maximum();
    publishLog(210);
    EXPECT_GT(bar->maximum(), end);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a reader at the end follows it";

    // Scrolled up with a selection: neither moves, and the container is the same one.
    bar->setValue(bar->maximum() - 100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(overlay->transcriptTailPinned);
    EXPECT_TRUE(overlay->conversationTailPinned) << "the conversation's flags are its own";
    // Offsets 0 to 6 cover "step 0". The same text must be selected after the update, which shows
    // that new lines are added without resetting the document's selection.
    container->textView().selectOffsets(0, 6);
    const int kept = bar->value();
    end = bar->maximum();
    publishLog(220);
    EXPECT_EQ(overlay->findChild<ReadingTranscriptContainer*>("rawTranscript"), container);
    EXPECT_GT(bar->maximum(), end);
    EXPECT_EQ(bar->value(), kept);
    EXPECT_EQ(container->textView().selectedText(), QStringLiteral("step 0"));

    // Coming back within 24 points is enough to follow again, without reaching the exact end.
    bar->setValue(bar->maximum() - 20);
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay->transcriptTailPinned) << "20 points from the end is within 24";
    publishLog(230);
    EXPECT_EQ(bar->value(), bar->maximum());
    // From the keyboard: Page Up leaves the end, a stray key does nothing, End comes back.
    RawTranscriptTextView& text = container->textView();
    text.setFocus();
    QTest::keyClick(&text, Qt::Key_PageUp);
    EXPECT_LT(bar->value(), bar->maximum());
    // End returns to the tail and the Shift press after it must not move the view, so the position
    // is checked once after both keys.
    QTest::keyClick(&text, Qt::Key_End);
    QTest::keyClick(&text, Qt::Key_Shift);
    EXPECT_EQ(bar->value(), bar->maximum());
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_EQ(bar->value(), bar->maximum()) << "Tab through the transcript leaves its place";
    testing::keepScreenshot(window.grab().toImage(), QStringLiteral("reading-raw-tail"));
}

TEST_F(ToolReadingOverlayTailGuiTest, WithoutReduceMotionTheScrollAnimates) {
    // Replaces the value set by the fixture's constructor and must come before make(), so the
    // overlay is built with motion allowed.
    QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"))
        .setValue(QLatin1String(ReduceMotionSetting::key), false);
    make();
    show(conversation(numberedTexts(60)));
    // Stays within the pinned distance but gives the animation a way to go.
    scrollBy(-10);
    publish(61);
    // A loaded machine may run the whole quarter second before the next look: the animation is
    // what tells the glide from a jump.
    const auto* const animation = overlay->conversationView()->findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr) << "the scroll glides";
    EXPECT_EQ(animation->targetObject(), bar());
    // The glide has to finish at the maximum as it stands with the new message, not at the end it
    // had before.
    EXPECT_TRUE(testing::waitUntil([&] { return bar()->value() == bar()->maximum(); }));
}

} // namespace
} // namespace pelicarte
