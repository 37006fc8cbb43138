/*
 * Exercises the popover that edits one session's steering settings, from opening it on stored or
 * absent settings to closing it by key or along with the model. The usual path is to seed settings
 * with store(), show the popover with open(), act on its controls, and read the result from the
 * model with stored() or from the saves recorded by configs. Suggestion requests go to a chat
 * client that can hold back its answer, which keeps the busy state in view long enough to check.
 * Sign-in requests go to a counter, except in the test that uses the model's own sign-in window.
 */
#include "SteeringTestSupport.h"

#include "PelicarteKit/account/LoginWindow.h"
#include "PelicarteKit/account/LoginWindowController.h"
#include "PelicarteKit/account/SignInOpening.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/views/ManageSteeringPromptsSheet.h"
#include "PelicarteKit/steering/views/SteerPopover.h"
#include "PelicarteKit/steering/views/SteeringSuggestionBanner.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteCore/persistence/SteeringConfigStore.h"

#include "support/AccessibilityAudit.h"
#include "support/HeldChatClient.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/SettledScreen.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QUuid popoverServer =
    QUuid::fromString(QStringLiteral("7f3a4b5c-6d7e-4f80-a192-a3b4c5d6e7f8"));

// Counts the sign-in windows asked for instead of showing one.
class CountingSignIn final : public SignInOpening {
public:
    void openSignIn() override { ++opens; }

    int opens = 0;
};

// The popover anchored to a plain button, over a model on in-memory stores whose library holds
// the built-in prompt, a prompt that only suggests and one that may auto-submit.
class SteerPopoverGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_windowManager = new testing::SuiteWindowManager; }
    static void TearDownTestSuite() { delete s_windowManager; }

    SteerPopoverGuiTest() {
        fixture.dependencies.steeringConfigStore = configs;
        fixture.dependencies.steeringChatClient = chat;
        fixture.make();
        fixture.steeringAsking().updateSteeringPrompts(
            {SteeringPrompt::seedBuiltIn(), suggestsOnly, autoSubmits});
        anchor.setText(QStringLiteral("Steer"));
        anchor.resize(120, 32);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(anchor));
    }

    // The popover deletes itself on close, so the returned reference is good only until then. Code
    // that runs after a close has to look at the QPointer instead.
    SteerPopover& open() {
        popover = new SteerPopover(fixture.steering(), fixture.steeringAsking(), signIns,
                                   {popoverServer, QStringLiteral("work"), std::nullopt}, &anchor);
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->showUnder(anchor);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover));
        return *popover;
    }
    // Has to name the same session as the one given to the popover in open(), or stored() would
    // look at other settings.
    static QString key() {
        return PerSessionSteeringConfig::storageKey(popoverServer, std::nullopt, "work");
    }
    // Looks the settings up in the model on each call, so it shows what was really stored and not
    // what the popover displays.
    PerSessionSteeringConfig stored() const {
        return fixture.steering().steeringConfigs().get().value(key());
    }
    // Writes through the model, so a popover that is already open is told of the change as well.
    // The save this causes is cleared, which leaves later counts to the popover's own writes.
    void store(SteeringMode mode, std::optional<QUuid> prompt, QString extras, QString context) {
        fixture.steeringAsking().updateSteeringConfig({popoverServer, std::nullopt, "work", mode,
                                                       prompt, std::move(extras),
                                                       std::move(context)});
        configs->saves.clear();
    }
    void shot(const QString& name) {
        QCoreApplication::processEvents();
        testing::keepScreenshot(popover->grab().toImage(), name);
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    const SteeringPrompt suggestsOnly = testing::userPrompt(QStringLiteral("Only suggest"), false);
    const SteeringPrompt autoSubmits = testing::userPrompt(QStringLiteral("Hands off"), true);
    std::shared_ptr<testing::RecordingListStore<PerSessionSteeringConfig>> configs =
        std::make_shared<testing::RecordingListStore<PerSessionSteeringConfig>>();
    // Answers each request with the same well-formed suggestion; while held is set, the answer
    // waits for release().
    const std::shared_ptr<testing::HeldChatClient> chat =
        std::make_shared<testing::HeldChatClient>([](const OpenAIChatRequest&) {
            return QStringLiteral(R"({"action": "suggest", "text": "Go on", "reason": "r"})");
        });
    testing::AppModelFixture fixture;
    // Parent of the popover: one still open at the end of a test is deleted with the button,
    // before the model in fixture is destroyed.
    QPushButton anchor;
    QPointer<SteerPopover> popover;
    CountingSignIn signIns;
};

TEST_F(SteerPopoverGuiTest, ASessionWithoutSettingsOpensOffOnTheFirstPrompt) {
    SteerPopover& view = open();
    EXPECT_EQ(view.width(), SteerPopover::idealWidth);
    EXPECT_EQ(view.localMode(), SteeringMode::off);
    EXPECT_TRUE(view.modeButton(SteeringMode::off).isChecked());
    // The first prompt is only a choice for display here. Opening must not write it to the
    // session, which the empty list of saves confirms at the end.
    EXPECT_EQ(view.localPromptId(), SteeringPrompt::seedBuiltIn().id);
    EXPECT_EQ(view.promptPicker().currentText(), SteeringPrompt::seedBuiltIn().label);
    EXPECT_EQ(view.promptPicker().count(), 3);
    EXPECT_TRUE(view.extrasEditor().toPlainText().isEmpty());
    EXPECT_FALSE(view.warning().isVisible());
    EXPECT_FALSE(view.errorLine().isVisible());
    EXPECT_FALSE(view.spinner().isVisible());
    EXPECT_TRUE(configs->saves.isEmpty());
}

TEST_F(SteerPopoverGuiTest, AStoredPromptOfNoneSelectsTheFirstAndTheContextSurvives) {
    store(SteeringMode::suggest, std::nullopt, QStringLiteral("be brief"),
          QStringLiteral("The user's note"));
    SteerPopover& view = open();
    EXPECT_TRUE(view.modeButton(SteeringMode::suggest).isChecked());
    EXPECT_EQ(view.localPromptId(), SteeringPrompt::seedBuiltIn().id);
    EXPECT_EQ(view.extrasEditor().toPlainText(), "be brief");
    // A change of prompt stores the whole configuration again, so the context and the extra
    // instructions have to be carried over from the stored one.
    view.promptPicker().setCurrentIndex(1);
    EXPECT_EQ(stored().promptId, suggestsOnly.id);
    EXPECT_EQ(stored().context, "The user's note");
    EXPECT_EQ(stored().extraInstructions, "be brief");
}

TEST_F(SteerPopoverGuiTest, TheWarningShowsForAutoSteerWithAPromptThatOnlySuggests) {
    SteerPopover& view = open();
    const struct {
        int prompt;
        SteeringMode mode;
        bool warns;
    } cases[] = {{1, SteeringMode::autoSteer, true},
                 {2, SteeringMode::autoSteer, false},
                 {1, SteeringMode::suggest, false},
                 {1, SteeringMode::autoSteer, true}};
    for (const auto& c : cases) {
        view.promptPicker().setCurrentIndex(c.prompt);
        view.modeButton(c.mode).click();
        EXPECT_EQ(view.warning().isVisible(), c.warns) << c.prompt << int(c.mode);
        EXPECT_EQ(stored().mode, c.mode);
    }
    // Signed out, a request fails at once with its error; signed in, the session's own
    // steering then asks while the error still shows.
    fixture.steeringAsking().regenerateSteeringSuggestion(popoverServer, "work", std::nullopt,
                                                          AwaitingState::agentReady);
    fixture.gateway.signIn();
    // Set before the request is made; otherwise the answer could arrive, and the spinner vanish,
    // before the checks below. The last case above left the session on auto-steer, so steering is
    // on when the decision settles.
    chat->held = true;
    testing::settleAtDecision(fixture.steeringService(), fixture.now,
                              {popoverServer, QStringLiteral("work"), std::nullopt},
                              QStringLiteral("Proceed?"));
    ASSERT_EQ(chat->requests.size(), 1);
    EXPECT_TRUE(view.errorLine().isVisible());
    // Plain text keeps markup in an error message from being rendered.
    EXPECT_EQ(view.errorLine().textFormat(), Qt::PlainText);
    EXPECT_TRUE(view.spinner().isVisible());
    shot("steer-popover-warning-error");
    chat->release();
    EXPECT_TRUE(testing::waitUntil([&] { return !view.spinner().isVisible(); }));
}

TEST_F(SteerPopoverGuiTest, EachKeystrokeSavesOnceAndTheLastSaveHoldsAll) {
    store(SteeringMode::suggest, suggestsOnly.id, {}, QStringLiteral("note"));
    SteerPopover& view = open();
    view.extrasEditor().setFocus();
    QTest::keyClicks(&view.extrasEditor(), "abc");
    // Three key presses give three saves, holding "a", "ab" and "abc" in turn: nothing is delayed
    // or merged. They all update the same session, so the last save still holds a single
    // configuration.
    ASSERT_EQ(configs->saves.size(), 3);
    const QList<PerSessionSteeringConfig>& last = configs->saves.last();
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last.first().extraInstructions, "abc");
    EXPECT_EQ(last.first().context, "note");
    EXPECT_EQ(last.first().mode, SteeringMode::suggest);
}

TEST_F(SteerPopoverGuiTest, OffRemovesTheBannerAndTheRedLineAtOnce) {
    store(SteeringMode::suggest, suggestsOnly.id, {}, {});
    // Declared before the banner, so the banner is destroyed first and leaves its parent. In the
    // other order the parent would delete an object that lives on the stack.
    QWidget host;
    SteeringSuggestionBanner banner(
        fixture.steering(), fixture.steeringAsking(), {popoverServer, "work", std::nullopt},
        [](const SteeringSuggestion&) {}, SystemClock::shared(), &host);
    SteeringSuggestion suggestion;
    suggestion.producedAt = fixture.now;
    suggestion.text = QStringLiteral("go on");
    // Restaging places a suggestion without asking the chat client. The request after it fails
    // because nobody is signed in, so the banner and the error line are both there to be removed.
    fixture.steeringAsking().restageSteeringSuggestion(suggestion, popoverServer, "work",
                                                       std::nullopt);
    fixture.steeringAsking().regenerateSteeringSuggestion(popoverServer, "work", std::nullopt,
                                                          AwaitingState::agentReady);
    // A child counts as visible only when its ancestors are shown, so the banner's checks need the
    // host on screen.
    host.show();
    SteerPopover& view = open();
    EXPECT_TRUE(banner.isVisible());
    EXPECT_TRUE(view.errorLine().isVisible());
    // The checks follow without any waiting, so both have to disappear within the click itself.
    view.modeButton(SteeringMode::off).click();
    EXPECT_FALSE(banner.isVisible());
    EXPECT_FALSE(view.errorLine().isVisible());
}

TEST_F(SteerPopoverGuiTest, SignInOpensTheWindowAndTheRowGoesOnceAKeyIsThere) {
    SteerPopover& view = open();
    EXPECT_TRUE(view.signInRow().isVisible());
    shot("steer-popover-sign-in");
    view.signInButton().click();
    EXPECT_EQ(signIns.opens, 1);
    fixture.gateway.signIn();
    // The sign-in is followed by an explicit refresh of the credential flag, and the row has to be
    // gone as soon as that returns.
    fixture.steeringAsking().refreshSteeringCredentialFlag();
    EXPECT_FALSE(view.signInRow().isVisible());
    EXPECT_TRUE(view.modeButton(SteeringMode::suggest).isEnabled());
}

TEST_F(SteerPopoverGuiTest, TheModelsSignInIsTheSharedSignInWindow) {
    // Takes the model's own sign-in opening in place of the counter, so the click goes through to
    // the shared controller.
    const QPointer<SteerPopover> real =
        new SteerPopover(fixture.steering(), fixture.steeringAsking(), fixture.signInOpening(),
                         {popoverServer, "work", std::nullopt}, &anchor);
    real->setAttribute(Qt::WA_DeleteOnClose);
    real->showUnder(anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(real));
    real->signInButton().click();
    const QPointer<LoginWindow> window = LoginWindowController::shared().window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The controller is shared by the whole process, so the window is closed and its deletion
    // awaited; left open, it would still be there for later tests.
    window->close();
    EXPECT_TRUE(testing::waitUntil([&] { return window.isNull(); }));
    // The popover may have closed by itself once the other window came up, hence the check through
    // the QPointer.
    if (real)
        real->close();
}

TEST_F(SteerPopoverGuiTest, ThePopoverClosesWhenTheModelGoes) {
    open();
    // The popover was built on references into the model, so it has to close by itself when the
    // model is destroyed under it.
    fixture.model.reset();
    EXPECT_TRUE(testing::waitUntil([&] { return popover.isNull(); }));
}

// A prompt deleted in the library switches the session off; the popover reloads rather than
// write the old mode back with the next keystroke.
TEST_F(SteerPopoverGuiTest, TheLibraryAndModelChangesReloadTheFields) {
    store(SteeringMode::autoSteer, autoSubmits.id, {}, {});
    SteerPopover& view = open();
    view.manageButton().click();
    ManageSteeringPromptsSheet* const sheet = view.librarySheet();
    ASSERT_NE(sheet, nullptr);
    // The popover is hidden while the library is open, not closed, so it is not deleted and the
    // view reference stays usable.
    EXPECT_FALSE(view.isVisible());
    sheet->select(autoSubmits.id);
    sheet->deleteSelected();
    EXPECT_EQ(stored().mode, SteeringMode::off);
    sheet->doneButton().click();
    // Tests the pointer before the visibility, so a popover that was deleted instead of shown
    // again fails the wait and is not dereferenced.
    ASSERT_TRUE(testing::waitUntil([&] { return popover && popover->isVisible(); }));
    EXPECT_TRUE(view.modeButton(SteeringMode::off).isChecked());
    EXPECT_EQ(view.promptPicker().count(), 2);
    QTest::keyClicks(&view.extrasEditor(), "x");
    EXPECT_EQ(stored().mode, SteeringMode::off);

    fixture.steeringAsking().handleSteeringPromptDeleted(SteeringPrompt::seedBuiltIn().id);
    // Stands for a change made elsewhere while the popover is open; the fields are awaited because
    // they need not follow at once.
    store(SteeringMode::suggest, suggestsOnly.id, QStringLiteral("x"), {});
    ASSERT_TRUE(
        testing::waitUntil([&] { return view.modeButton(SteeringMode::suggest).isChecked(); }));
    EXPECT_EQ(view.promptPicker().currentText(), "Only suggest");
}

TEST_F(SteerPopoverGuiTest, TheKeyboardReachesEveryControlAndReturnMeansDone) {
    SteerPopover& view = open();
    const auto audit = testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();
    for (QWidget* control : std::initializer_list<QWidget*>{
             &view.modeButton(SteeringMode::off), &view.modeButton(SteeringMode::suggest),
             &view.modeButton(SteeringMode::autoSteer), &view.promptPicker(), &view.manageButton(),
             &view.extrasEditor(), &view.doneButton()})
        EXPECT_TRUE(audit.tabOrder.contains(control)) << control->objectName().toStdString();
    EXPECT_EQ(view.modeButton(SteeringMode::autoSteer).text(), "Auto-steer");
    // The mode buttons share a parent widget that carries the name of the group for assistive
    // technology.
    EXPECT_EQ(view.modeButton(SteeringMode::off).parentWidget()->accessibleName(), "Mode");
    EXPECT_EQ(view.promptPicker().accessibleName(), "Steering prompt");

    view.extrasEditor().setFocus();
    // Return has two meanings here: in the extras editor it is a line break and the popover stays,
    // while on a mode button it closes like Done. Space is the key that activates the mode button.
    QTest::keyClick(&view.extrasEditor(), Qt::Key_Return);
    EXPECT_EQ(view.extrasEditor().toPlainText(), "\n");
    EXPECT_TRUE(view.isVisible());
    view.modeButton(SteeringMode::suggest).setFocus();
    QTest::keyClick(&view.modeButton(SteeringMode::suggest), Qt::Key_Space);
    EXPECT_EQ(stored().mode, SteeringMode::suggest);
    QTest::keyClick(&view.modeButton(SteeringMode::suggest), Qt::Key_Return);
    EXPECT_TRUE(testing::waitUntil([&] { return popover.isNull(); }));

    // The first view was deleted on close, so a new popover is opened. It shows the suggest mode
    // from the model, which proves that closing kept the choice.
    SteerPopover& again = open();
    EXPECT_TRUE(again.modeButton(SteeringMode::suggest).isChecked());
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return popover.isNull(); }));
}

} // namespace
} // namespace pelicarte
