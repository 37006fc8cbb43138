#include "ReadingTestDoubles.h"

#include "PelicarteKit/events/SystemNotification.h"
#include "PelicarteKit/model/AppModelFixture.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/onboarding/OnboardingScreenshots.h"
#include "PelicarteKit/reading/ReadingComposer.h"
#include "PelicarteKit/reading/ReadingTodoStrip.h"
#include "PelicarteKit/reading/ToolReadingOverlay.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::readingState;

const QUuid composerServer = QUuid::fromString(QStringLiteral("5d2c9e41-0a7b-4c3d-8e1f-2a3b4c5d6e7f"));

class RecordedNotifications final : public SystemNotificationPosting {
public:
    void post(const SystemNotification& notification) override { posted.append(notification); }
    void removeDelivered(const QString&) override {}
    QList<SystemNotification> posted;
};

// A delivery that answers when the test says so.
class SendDouble {
public:
    auto sender() {
        return [this](SessionStateKey, QString text) -> QCoro::Task<InstructionSendResult> {
            texts.append(text);
            auto answer = std::make_shared<CrossThreadResult<InstructionSendResult>>();
            answers.append(answer);
            co_return co_await answer->value();
        };
    }
    void answer(InstructionSendResult result) {
        answers.takeFirst()->deliverValue(result);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList texts;
    QList<std::shared_ptr<CrossThreadResult<InstructionSendResult>>> answers;
};

// An overlay whose delivery, fetches and sleeps are twins; the pane's identity is the test's.
class ReadingComposerGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    ReadingComposerGuiTest() : sleeper(fixture.now) {}

    ToolReadingOverlay& make() {
        ToolReadingOverlay::Inputs inputs{composerServer,
                                          QStringLiteral("work"),
                                          std::nullopt,
                                          QStringLiteral("Work"),
                                          {},
                                          ReadingPaneConnectionStatus::connected,
                                          [this] { return paneShows; }};
        ToolReadingOverlay::Dependencies dependencies;
        dependencies.fetch = fetch.fetcher();
        dependencies.sendInstruction = delivery.sender();
        dependencies.sleep = sleeper.function();
        dependencies.clock = [this] { return fixture.now; };
        dependencies.log = &fixture.log;
        dependencies.owner = &owner;
        overlay = new ToolReadingOverlay(std::move(inputs), draft, model, std::move(dependencies));
        window.setCentralWidget(overlay);
        window.resize(640, 480);
        window.setWindowTitle(QStringLiteral("Work"));
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        return *overlay;
    }
    QPlainTextEdit& field() const { return *overlay->composer()->field(); }
    void type(const QString& text) {
        field().setFocus();
        field().setPlainText(text);
        field().moveCursor(QTextCursor::End);
    }
    void pressReturn(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&field(), Qt::Key_Return, modifiers);
    }
    void show(ReadingViewState state) {
        overlay->state = std::move(state);
        overlay->hasLoadedOnce = true;
        overlay->render();
    }
    QString identity() const {
        return ToolReadingOverlay::sessionIdentity(composerServer, std::nullopt,
                                                   QStringLiteral("work"));
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    testing::AppModelFixture fixture;
    std::shared_ptr<RecordedNotifications> notifications =
        std::make_shared<RecordedNotifications>();
    AppModel& model = (fixture.dependencies.notifications = notifications, fixture.make());
    testing::ManualSleeper sleeper;
    testing::FetchDouble fetch;
    SendDouble delivery;
    ReadingRefreshOwner owner;
    Published<QString> draft{QString()};
    QString paneShows = ToolReadingOverlay::sessionIdentity(composerServer, std::nullopt,
                                                            QStringLiteral("work"));
    QMainWindow window;
    ToolReadingOverlay* overlay = nullptr;
};

TEST_F(ReadingComposerGuiTest, ReturnSendsTheTrimmedTextAndASentReplyKicksTheLoop) {
    make();
    type(QStringLiteral("  fix it \n"));
    const int kicks = overlay->refreshLoopKick;
    pressReturn();
    EXPECT_EQ(delivery.texts, QStringList{QStringLiteral("fix it")});
    EXPECT_EQ(draft.get(), QString());
    EXPECT_EQ(field().toPlainText(), QString());
    EXPECT_TRUE(overlay->sending);
    EXPECT_FALSE(field().isEnabled());
    EXPECT_FALSE(overlay->composer()->sendButton()->isVisible()) << "no spinner in its place";
    pressReturn();
    EXPECT_EQ(delivery.texts.size(), 1) << "a second send while one is in flight";
    delivery.answer(InstructionSendResult::sent);
    EXPECT_FALSE(overlay->sending);
    EXPECT_EQ(overlay->refreshLoopKick, kicks + 1);
    EXPECT_TRUE(field().isEnabled());
    EXPECT_TRUE(testing::waitUntil([&] { return field().hasFocus(); }));
    EXPECT_FALSE(overlay->sendError.has_value());
}

TEST_F(ReadingComposerGuiTest, ShiftReturnBreaksTheLineAndABlankReturnDoesNothing) {
    make();
    type(QStringLiteral("one"));
    pressReturn(Qt::ShiftModifier);
    EXPECT_EQ(draft.get(), QStringLiteral("one\n"));
    EXPECT_TRUE(delivery.texts.isEmpty());
    type(QStringLiteral("  \n "));
    pressReturn();
    EXPECT_EQ(draft.get(), QStringLiteral("  \n ")) << "Return added to a blank field";
    EXPECT_FALSE(overlay->composer()->sendButton()->isEnabled());
    QTest::keyClick(&field(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(delivery.texts.isEmpty());
}

TEST_F(ReadingComposerGuiTest, TheResultTableWhileTheSessionIsStillShown) {
    struct Case {
        InstructionSendResult result;
        QString draftAfter;
        std::optional<QString> error;
    };
    const QList<Case> cases = {
        {InstructionSendResult::sessionEnded, QStringLiteral("fix it"),
         QStringLiteral("This session has ended — reconnect it first, then resend.")},
        {InstructionSendResult::failed, QStringLiteral("fix it"),
         QStringLiteral("Couldn’t reach this session — check your connection and try again.")},
        {InstructionSendResult::deliveryUnconfirmed, QStringLiteral("fix it"),
         QStringLiteral("We couldn’t confirm your reply went through — we’ve alerted you. Check "
                        "the session, and resend if it isn’t there.")},
        {InstructionSendResult::cancelled, QStringLiteral("fix it"), std::nullopt},
    };
    make();
    for (const Case& c : cases) {
        type(QStringLiteral("  fix it \n"));
        pressReturn();
        EXPECT_FALSE(overlay->composer()->errorText()->isVisible()) << "the error row stays";
        delivery.answer(c.result);
        EXPECT_EQ(draft.get(), c.draftAfter);
        EXPECT_EQ(overlay->sendError, c.error);
        EXPECT_EQ(overlay->composer()->errorText()->isVisible(), c.error.has_value());
        EXPECT_EQ(overlay->composer()->errorText()->textFormat(), Qt::PlainText);
        field().clear();
    }
    EXPECT_TRUE(notifications->posted.isEmpty());
}

TEST_F(ReadingComposerGuiTest, AFailureAfterASwitchNotifiesAndComesBackToTheNextOverlay) {
    make();
    type(QStringLiteral("other"));
    pressReturn();
    paneShows = QStringLiteral("another");
    delivery.answer(InstructionSendResult::deliveryUnconfirmed);
    EXPECT_TRUE(notifications->posted.isEmpty()) << "the model has already told about this one";
    EXPECT_EQ(draft.get(), QString()) << "the old overlay's draft is the new session's";

    paneShows = identity();
    type(QStringLiteral(" fix it "));
    pressReturn();
    paneShows = QStringLiteral("another");
    delivery.answer(InstructionSendResult::failed);
    EXPECT_EQ(draft.get(), QString());
    ASSERT_EQ(notifications->posted.size(), 1);
    EXPECT_EQ(notifications->posted[0].title, QStringLiteral("Your reply didn't send"));

    delete overlay;
    paneShows = identity();
    make();
    EXPECT_EQ(draft.get(), QStringLiteral("fix it"));
    EXPECT_EQ(field().toPlainText(), QStringLiteral("fix it"));
    EXPECT_EQ(overlay->sendError,
              QStringLiteral("Couldn’t reach this session — check your connection and try again."));
    EXPECT_TRUE(testing::waitUntil([&] { return overlay->composer()->errorText()->isVisible(); }));
    EXPECT_FALSE(model.readingOverlay().unsentReplies.contains(identity()));
}

TEST_F(ReadingComposerGuiTest, AKeptReplyWaitsWhileTheDraftHoldsText) {
    model.readingOverlay().unsentReplies[identity()] = {QStringLiteral("fix it"), std::nullopt};
    draft.set(QStringLiteral("mine"));
    make();
    EXPECT_EQ(draft.get(), QStringLiteral("mine"));
    EXPECT_TRUE(model.readingOverlay().unsentReplies.contains(identity()));
}

TEST_F(ReadingComposerGuiTest, ThePlaceholderSaysWhyTheComposerIsBlocked) {
    make();
    ReadingViewState waiting = readingState({ReadingViewContent::Messages{}});
    waiting.prompt = SessionStatus::AwaitingPrompt{};
    show(waiting);
    EXPECT_EQ(field().placeholderText(),
              QStringLiteral("Answer ") + overlay->assistantName() + QStringLiteral("…"));
    show(readingState({ReadingViewContent::Messages{}}));
    EXPECT_EQ(field().placeholderText(), QStringLiteral("Reply to this session…"));
    show(readingState({ReadingViewContent::Unreachable{}}));
    EXPECT_EQ(field().placeholderText(), QStringLiteral("Can’t reach this session…"));
    show(readingState({ReadingViewContent::SessionEnded{}}));
    EXPECT_EQ(field().placeholderText(), QStringLiteral("This session has ended…"));
    overlay->setConnection(ReadingPaneConnectionStatus::disconnected);
    EXPECT_EQ(field().placeholderText(), QStringLiteral("Connection ended…"));
    show(readingState({ReadingViewContent::Messages{}}));
    overlay->setConnection(ReadingPaneConnectionStatus::reconnecting);
    EXPECT_EQ(field().placeholderText(), QStringLiteral("Reconnecting…"));
    draft.set(QStringLiteral("fix it"));
    overlay->render();
    EXPECT_FALSE(field().isEnabled());
    EXPECT_FALSE(overlay->composer()->sendButton()->isEnabled());
    overlay->send();
    EXPECT_TRUE(delivery.texts.isEmpty());
}

TEST_F(ReadingComposerGuiTest, TheFieldGrowsToEightLinesThenScrolls) {
    make();
    type(QStringLiteral("one"));
    const int oneLine = field().height();
    type(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    const int eight = field().height();
    EXPECT_GT(eight, oneLine * 4);
    type(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    EXPECT_EQ(field().height(), eight);
    EXPECT_EQ(field().font().pointSize(), 14);
}

TEST_F(ReadingComposerGuiTest, TabGoesFromTheFieldToTheSendButtonAndTheAuditPasses) {
    make();
    type(QStringLiteral("fix it"));
    QTest::keyClick(&field(), Qt::Key_Tab);
    EXPECT_TRUE(overlay->composer()->sendButton()->hasFocus());
    QTest::keyClick(overlay->composer()->sendButton(), Qt::Key_Space);
    EXPECT_EQ(delivery.texts, QStringList{QStringLiteral("fix it")});
    delivery.answer(InstructionSendResult::failed);
    const auto audit = testing::auditAccessibility(window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_EQ(overlay->composer()->sendButton()->toolTip(), QStringLiteral("Send to this session"));
}

TEST_F(ReadingComposerGuiTest, TheToDoStripComesWithToDosKeepsItsFoldAndComesBackExpanded) {
    make();
    QWidget* const slot = overlay->findChild<QWidget*>(QStringLiteral("todoSlot"));
    show(readingState({ReadingViewContent::Messages{}}));
    EXPECT_FALSE(overlay->todoStrip());
    EXPECT_TRUE(slot->isHidden()) << "a divider without a strip";
    ReadingViewState todos = readingState({ReadingViewContent::Messages{}});
    todos.todos = {{1, QStringLiteral("a"), ReadingTodoStatus::inProgress}};
    show(todos);
    ASSERT_TRUE(overlay->todoStrip());
    overlay->todoStrip()->toggle();
    todos.todos.append({2, QStringLiteral("b"), ReadingTodoStatus::pending});
    show(todos);
    EXPECT_FALSE(overlay->todoStrip()->isExpanded());
    show(readingState({ReadingViewContent::Messages{}}));
    EXPECT_FALSE(overlay->todoStrip());
    show(todos);
    EXPECT_TRUE(overlay->todoStrip()->isExpanded());
    EXPECT_FALSE(slot->isHidden());
}

TEST_F(ReadingComposerGuiTest, Screenshots) {
    for (const bool light : {true, false}) {
        model.preferences().terminalTheme.set(light ? TerminalTheme::light : TerminalTheme::dark);
        make();
        const QString appearance = light ? QStringLiteral("light") : QStringLiteral("dark");
        const auto shoot = [&](const QString& name) {
            sleeper.drain();
            testing::keepScreenshot(window.grab().toImage(),
                                    QStringLiteral("composer-") + name + u'-' + appearance);
        };
        ReadingViewState busy = testing::conversation({QStringLiteral("Looking at the tests.")});
        busy.isWorking = true;
        busy.queuedMessages = {QStringLiteral("also check the docs"),
                               QStringLiteral("<img src=x> stays text")};
        for (int i = 0; i < 8; ++i)
            busy.todos.append({i, QStringLiteral("Step %1 of the plan").arg(i + 1),
                               i < 3    ? ReadingTodoStatus::completed
                               : i == 3 ? ReadingTodoStatus::inProgress
                                        : ReadingTodoStatus::pending});
        show(busy);
        shoot(QStringLiteral("idle-typing-queued-todos"));
        overlay->todoStrip()->toggle();
        type(QStringLiteral("fix it"));
        shoot(QStringLiteral("todos-closed-with-text"));
        pressReturn();
        shoot(QStringLiteral("sending"));
        delivery.answer(InstructionSendResult::failed);
        shoot(QStringLiteral("error"));
        field().clear();
        overlay->setConnection(ReadingPaneConnectionStatus::reconnecting);
        shoot(QStringLiteral("reconnecting"));
        overlay->setConnection(ReadingPaneConnectionStatus::connected);
        show(testing::readingState({ReadingViewContent::Unreachable{}}));
        shoot(QStringLiteral("unreachable"));
        delete overlay;
    }
}

} // namespace
} // namespace pelicarte
