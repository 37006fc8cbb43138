/*
 * Drives the reading overlay's composer in a real window with synthetic keys, drags and clipboard
 * data, then checks the draft, the status texts and what reached the doubles. A test sets the
 * inputs it needs, calls make() to build and show the overlay, then types or drops. The send and
 * upload doubles hold their coroutines until answer() or open(), so the state in between can be
 * checked. Timed texts follow a sleeper that the test moves by hand. The draft and the model
 * belong to the fixture, so they outlive an overlay and carry over to the next.
 */
#include "ReadingTestDoubles.h"

#include "PelicarteKit/agents/InstructionSending.h"
#include "PelicarteKit/attachments/RemoteFileUploadError.h"
#include "PelicarteKit/desktop/SystemNotification.h"
#include "PelicarteKit/model/AppModelDependencies.h"
#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/reading/views/ReadingComposer.h"
#include "PelicarteKit/reading/views/ReadingDropTargetCue.h"
#include "PelicarteKit/reading/views/ReadingTodoStrip.h"
#include "PelicarteKit/reading/views/ReadingUploading.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "support/OnboardingScreenshots.h"
#include <QFile>

#include "PelicarteCore/concurrency/CrossThreadResult.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"
#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"

#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace pelicarte {
namespace {

using testing::readingState;
using testing::saveServers;

// Shared by the overlay's inputs, the session identity and composerBox(). The three must agree, or
// the overlay would not find its saved server.
const QUuid composerServer =
    QUuid::fromString(QStringLiteral("5d2c9e41-0a7b-4c3d-8e1f-2a3b4c5d6e7f"));

class RecordedNotifications final : public SystemNotificationPosting {
public:
    // Posts are kept in order, so a test can check that nothing was posted as well as what was.
    void post(const SystemNotification& notification) override { posted.append(notification); }
    void removeDelivered(const QString&) override {}
    QList<SystemNotification> posted;
};

// A delivery that answers when the test says so.
class SendDouble final : public InstructionSending {
public:
    QCoro::Task<InstructionSendResult> sendInstruction(QUuid, QString, std::optional<QString>,
                                                       QString text, AppModelTaskScope) override {
        // The text is noted before the coroutine suspends, so a test can read what was sent while
        // the send is still in flight.
        texts.append(text);
        auto answer = std::make_shared<CrossThreadResult<InstructionSendResult>>();
        // The list and the coroutine's local share the result. answer() can therefore take it off
        // the list while the coroutine still waits on it.
        answers.append(answer);
        co_return co_await answer->value();
    }
    // Answers the oldest pending send first and needs one to be pending, since takeFirst() on an
    // empty list is not allowed.
    void answer(InstructionSendResult result) {
        answers.takeFirst()->deliverValue(result);
        // Handling the first round of events may post more, so a second round gives those a turn
        // before the test checks the outcome.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList texts;
    QList<std::shared_ptr<CrossThreadResult<InstructionSendResult>>> answers;
};

// An upload that answers once the test opens its gate, with the failure if one is set; it notes
// each staged copy's name and whether the copy was there to upload.
class UploadDouble final : public ReadingUploading {
public:
    QCoro::Task<QString> uploadForReading(QString file, QString extension, Server) override {
        // The coroutine is a static function that takes the double as a plain pointer, so the
        // double must outlive an upload that is still waiting. The strings are moved into the
        // coroutine's own parameters and stay valid across the wait.
        return upload(this, std::move(file), std::move(extension));
    }
    static QCoro::Task<QString> upload(UploadDouble* self, QString file, QString extension) {
        self->staged.append(file);
        // Checked before the wait, while the copy should still be there; the tests check
        // separately that it is gone afterwards.
        self->stagedExisted.append(QFileInfo::exists(file));
        const auto gate = self->gate;
        co_await gate->value();
        // Read after the gate opens, so a test may set the failure at a time when the upload is
        // already waiting.
        if (self->failure)
            throw *self->failure;
        // The name is fixed apart from the extension: "png" gives 20261219_101500.png. The folder
        // must stay the same as uploadedFolder, from which the tests build the paths they expect.
        co_return QStringLiteral("/tmp/pelicarte-upload.AbCdEfGhIj/20261219_101500.") + extension;
    }
    void open() {
        // The gate is one shared result and is not closed again. A test that opens it at the start
        // lets its later uploads through without a stop.
        gate->deliverValue(true);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList staged;
    QList<bool> stagedExisted;
    std::shared_ptr<CrossThreadResult<bool>> gate = std::make_shared<CrossThreadResult<bool>>();
    std::optional<RemoteFileUploadError> failure;
};

Server composerBox() {
    Server box = testing::namedServer(QStringLiteral("box"));
    // The fixed id is what ties this saved server to the overlay; a test that leaves it unsaved
    // gets the "Connect to this server first" answer.
    box.id = composerServer;
    box.authMethod = ServerAuthMethod::systemSSHConfig(QStringLiteral("box"));
    return box;
}

// An overlay whose delivery, fetches and sleeps are twins; the pane's identity is the test's.
class ReadingComposerGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        // The window manager is set up once for the suite, as the tests depend on real focus and
        // exposed windows.
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    // Members are built in declaration order, so fixture.now is ready by the time the sleeper
    // takes it as its starting time.
    ReadingComposerGuiTest() : sleeper(fixture.now) {}

    // Builds an overlay from the members as they stand now, so storeBuild, the theme and a preset
    // draft must be set before the call. It may be called again in one test: the draft and the
    // model stay, the overlay is new.
    ToolReadingOverlay& make() {
        ToolReadingOverlay::Inputs inputs{composerServer,
                                          QStringLiteral("work"),
                                          std::nullopt,
                                          QStringLiteral("Work"),
                                          ReadingPaneConnectionStatus::connected,
                                          [this] { return paneShows; }};
        // The lambda reads paneShows when it is called, not when the overlay is built. A test can
        // therefore switch the pane to another session while a send is in flight.
        ToolReadingOverlay::Dependencies dependencies;
        dependencies.fetches = &fetch;
        dependencies.instructions = &delivery;
        dependencies.uploads = &uploads;
        dependencies.appStoreBuild = storeBuild;
        dependencies.sleep = sleeper.function();
        dependencies.clock = fixture.nowClock;
        dependencies.log = &fixture.log;
        dependencies.owner = &owner;
        overlay = new ToolReadingOverlay(
            std::move(inputs), draft, testing::overlayServicesOf(model), std::move(dependencies));
        // The window takes ownership of the overlay here, and a previous central widget is given
        // up for deletion. Pointers into an earlier overlay must not be used after this.
        window.setCentralWidget(overlay);
        window.resize(640, 480);
        window.setWindowTitle(QStringLiteral("Work"));
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        return *overlay;
    }
    QPlainTextEdit& field() const { return *overlay->composer()->field(); }
    // Replaces the whole text rather than adding to it. The cursor goes to the end because
    // setPlainText leaves it at the start, where a following Shift+Return would break the line
    // before the text.
    void type(const QString& text) {
        field().setFocus();
        field().setPlainText(text);
        field().moveCursor(QTextCursor::End);
    }
    void pressReturn(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&field(), Qt::Key_Return, modifiers);
    }
    // Puts a state straight into the overlay and renders it, as if a first load had already
    // finished, so no fetch has to be answered.
    void show(ReadingViewState state) {
        overlay->state = std::move(state);
        overlay->hasLoadedOnce = true;
        overlay->render();
    }
    // A drag over the overlay, as a file manager's, then the drop; whether the drag was taken
    // and the cue showed while it hovered.
    std::pair<bool, bool> drop(const QList<QUrl>& items) {
        QMimeData data;
        data.setUrls(items);
        const QPoint at = overlay->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(overlay, &enter);
        // Read between the two events, because the cue is gone again once the drop has been
        // handled.
        const bool cue = overlay->dropTargetCue()->isVisible();
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Qt creates a drag event ignored, so accepted here means that the overlay took it. As in
        // a real drag, a refused one is not followed by a drop.
        if (enter.isAccepted())
            QCoreApplication::sendEvent(overlay, &dropped);
        QCoreApplication::processEvents();
        return {enter.isAccepted(), cue};
    }
    // Writes a small real file whose content is its own name. The file is closed and flushed when
    // the function returns, and a second call with the same name overwrites it.
    QUrl localFile(const QString& name) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        return QUrl::fromLocalFile(file.fileName());
    }
    std::optional<QString> status() const { return overlay->pasteStatus; }
    // Must be built from the same server, session name and empty middle part as the inputs in
    // make(), or kept replies would be filed under another session.
    QString identity() const {
        return ToolReadingOverlay::sessionIdentity(composerServer, std::nullopt,
                                                   QStringLiteral("work"));
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    testing::AppModelFixture fixture;
    std::shared_ptr<RecordedNotifications> notifications =
        std::make_shared<RecordedNotifications>();
    // The comma expression puts the recording double into the dependencies before the model is
    // made from them. It relies on fixture and notifications being declared above.
    AppModel& model = (fixture.dependencies.notifications = notifications, fixture.make());
    testing::ManualSleeper sleeper;
    testing::FetchDouble fetch;
    SendDouble delivery;
    ReadingRefreshOwner owner;
    pelicarte::testing::KeptDraft draft;
    // Starts as the overlay's own identity, so its session counts as shown; a different value
    // stands for the user having switched away.
    QString paneShows =
        ToolReadingOverlay::sessionIdentity(composerServer, std::nullopt, QStringLiteral("work"));
    UploadDouble uploads;
    // False lets attachments through, true is the store build that refuses them.
    std::optional<bool> storeBuild = false;
    QTemporaryDir files;
    // Declared after the doubles, the draft and the model, so it is destroyed before them,
    // together with the overlay it owns, which points to them.
    QMainWindow window;
    ToolReadingOverlay* overlay = nullptr;
};

const QString uploadedFolder = QStringLiteral("/tmp/pelicarte-upload.AbCdEfGhIj/");

TEST_F(ReadingComposerGuiTest, ReturnSendsTheTrimmedTextAndASentReplyKicksTheLoop) {
    make();
    type(QStringLiteral("  fix it \n"));
    // Building the overlay may already have moved the counter, so the check is for one more than
    // this value.
    const int kicks = overlay->refreshLoopKick;
    pressReturn();
    EXPECT_EQ(delivery.texts, QStringList{QStringLiteral("fix it")});
    // The draft empties when the send starts, not when it succeeds. A failure has to put the text
    // back, which the result table below checks.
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
    // Disabling the field during the send took the focus from it, and it may come back a little
    // after the field is enabled, hence the wait.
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
    // The draft is compared with its blanks intact: Return on a blank field neither sends, nor
    // trims, nor adds a line.
    EXPECT_EQ(draft.get(), QStringLiteral("  \n ")) << "Return added to a blank field";
    EXPECT_FALSE(overlay->composer()->sendButton()->isEnabled());
    // The keypad's key has its own code, Key_Enter instead of Key_Return, so it needs its own
    // check.
    QTest::keyClick(&field(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(delivery.texts.isEmpty());
}

TEST_F(ReadingComposerGuiTest, TheResultTableWhileTheSessionIsStillShown) {
    struct Case {
        InstructionSendResult result;
        QString draftAfter;
        std::optional<QString> error;
    };
    // The draft comes back trimmed: "  fix it \n" returns as "fix it". A cancelled send gives the
    // text back too but shows no error.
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
        // From the second case on, this checks that a new send hides the error left by the case
        // before it.
        EXPECT_FALSE(overlay->composer()->errorText()->isVisible()) << "the error row stays";
        delivery.answer(c.result);
        EXPECT_EQ(draft.get(), c.draftAfter);
        EXPECT_EQ(overlay->sendError, c.error);
        EXPECT_EQ(overlay->composer()->errorText()->isVisible(), c.error.has_value());
        EXPECT_EQ(overlay->composer()->errorText()->textFormat(), Qt::PlainText);
        field().clear();
    }
    // The pane still shows this session, so the error row is enough and no notification goes out.
    EXPECT_TRUE(notifications->posted.isEmpty());
}

TEST_F(ReadingComposerGuiTest, AFailureAfterASwitchNotifiesAndComesBackToTheNextOverlay) {
    make();
    type(QStringLiteral("other"));
    pressReturn();
    // Switched between the send and its answer, so the result arrives when the overlay's session
    // is no longer the one shown.
    paneShows = QStringLiteral("another");
    delivery.answer(InstructionSendResult::deliveryUnconfirmed);
    EXPECT_TRUE(notifications->posted.isEmpty()) << "the model has already told about this one";
    EXPECT_EQ(draft.get(), QString()) << "the old overlay's draft is the new session's";

    paneShows = identity();
    type(QStringLiteral(" fix it "));
    pressReturn();
    paneShows = QStringLiteral("another");
    delivery.answer(InstructionSendResult::failed);
    // The text must not go into the draft at this point, since the user is now looking at another
    // session. It is kept in the model's records under this session's identity.
    EXPECT_EQ(draft.get(), QString());
    ASSERT_EQ(notifications->posted.size(), 1);
    EXPECT_EQ(notifications->posted[0].title, QStringLiteral("Your reply didn't send"));

    delete overlay;
    // Set back before the new overlay is built, so that its session is the shown one when it picks
    // up the kept reply with its error.
    paneShows = identity();
    make();
    EXPECT_EQ(draft.get(), QStringLiteral("fix it"));
    EXPECT_EQ(field().toPlainText(), QStringLiteral("fix it"));
    EXPECT_EQ(overlay->sendError,
              QStringLiteral("Couldn’t reach this session — check your connection and try again."));
    EXPECT_TRUE(testing::waitUntil([&] { return overlay->composer()->errorText()->isVisible(); }));
    // Taking the reply also removes it from the records, so a further overlay would not restore it
    // a second time.
    EXPECT_FALSE(fixture.readingViewRecordsService().hasUnsentReply(identity()));
}

TEST_F(ReadingComposerGuiTest, AKeptReplyWaitsWhileTheDraftHoldsText) {
    fixture.readingViewRecordsService().keepUnsentReply(identity(),
                                                        {QStringLiteral("fix it"), std::nullopt});
    // The draft has text before the overlay exists, so restoring the kept reply would overwrite
    // it. The reply stays in the records instead.
    draft.set(QStringLiteral("mine"));
    make();
    EXPECT_EQ(draft.get(), QStringLiteral("mine"));
    EXPECT_TRUE(fixture.readingViewRecordsService().hasUnsentReply(identity()));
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
    // The state still says that the session has ended, yet the lost connection decides the text:
    // the connection is looked at before the content.
    overlay->setConnection(ReadingPaneConnectionStatus::disconnected);
    EXPECT_EQ(field().placeholderText(), QStringLiteral("Connection ended…"));
    show(readingState({ReadingViewContent::Messages{}}));
    overlay->setConnection(ReadingPaneConnectionStatus::reconnecting);
    EXPECT_EQ(field().placeholderText(), QStringLiteral("Reconnecting…"));
    // Sets the draft without going through the field; the render then has to keep a blocked
    // composer disabled even though there is text to send.
    draft.set(QStringLiteral("fix it"));
    overlay->render();
    EXPECT_FALSE(field().isEnabled());
    EXPECT_FALSE(overlay->composer()->sendButton()->isEnabled());
    // Calls the send directly, past the disabled field and button, to show that send() itself
    // refuses while the composer is blocked.
    overlay->send();
    EXPECT_TRUE(delivery.texts.isEmpty());
}

// WCAG's contrast ratio of two opaque colours.
double contrastRatio(const QColor& a, const QColor& b) {
    // Relative luminance: each sRGB channel is made linear first and then weighted, green the
    // most. Black gives 0 and white gives 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ReadingComposerGuiTest, ThePlaceholderReadsOnTheFieldInBothAppearances) {
    for (const bool light : {true, false}) {
        // The theme is set before make(), so the overlay is built in the appearance under test.
        fixture.preferencesService().setTerminalTheme(light ? TerminalTheme::light
                                                            : TerminalTheme::dark);
        make();
        show(readingState({ReadingViewContent::Messages{}}));
        ASSERT_EQ(field().placeholderText(), QStringLiteral("Reply to this session…"));
        // The text area alone: around it lie the field's border and whatever is behind it.
        QWidget& area = *field().viewport();
        const QImage shot = area.grab().toImage();
        const double ratio = shot.devicePixelRatio();
        // Taken near the right edge at half height, clear of the placeholder, to get the plain
        // background. The image is in device pixels: at a ratio of 2, a width of 300 gives x =
        // 592.
        const QColor fill =
            shot.pixelColor(int((area.width() - 4) * ratio), int(area.height() / 2 * ratio));
        // Smoothed letter edges blend into the background and have less contrast, so the strongest
        // pixel comes closest to the real text colour. The left half is enough, as the placeholder
        // starts there.
        double best = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width() / 2; ++x)
                best = std::max(best, contrastRatio(shot.pixelColor(x, y), fill));
        // 4.5 is WCAG's AA minimum for text of normal size.
        EXPECT_GE(best, 4.5) << (light ? "light" : "dark");
        testing::keepScreenshot(shot,
                                QStringLiteral("composer-placeholder-") +
                                    (light ? QStringLiteral("light") : QStringLiteral("dark")));
    }
}

TEST_F(ReadingComposerGuiTest, TheFieldGrowsToEightLinesThenScrolls) {
    make();
    type(QStringLiteral("one"));
    const int oneLine = field().height();
    type(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    const int eight = field().height();
    // The field's height includes its margins, so eight lines are not exactly eight times one
    // line; more than four times is enough to show growth.
    EXPECT_GT(eight, oneLine * 4);
    type(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
    EXPECT_EQ(field().height(), eight);
    EXPECT_EQ(field().font().pointSize(), 14);
}

TEST_F(ReadingComposerGuiTest, TabGoesFromTheFieldToTheSendButtonAndTheAuditPasses) {
    make();
    // The focus moves only in the active window: a shown one may not be active yet under load.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    type(QStringLiteral("fix it"));
    QTest::keyClick(&field(), Qt::Key_Tab);
    EXPECT_TRUE(overlay->composer()->sendButton()->hasFocus());
    // Space presses the focused button, so the send is reached by keyboard alone.
    QTest::keyClick(overlay->composer()->sendButton(), Qt::Key_Space);
    EXPECT_EQ(delivery.texts, QStringList{QStringLiteral("fix it")});
    // The failure brings up the error row and enables the field again, so the audit covers those
    // as well.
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
    // A new strip starts expanded, so one toggle folds it. The next render has a longer list and
    // must update the same strip without unfolding it.
    overlay->todoStrip()->toggle();
    todos.todos.append({2, QStringLiteral("b"), ReadingTodoStatus::pending});
    show(todos);
    EXPECT_FALSE(overlay->todoStrip()->isExpanded());
    // A state without to-dos removes the strip and its fold with it, so the strip that comes next
    // starts expanded again.
    show(readingState({ReadingViewContent::Messages{}}));
    EXPECT_FALSE(overlay->todoStrip());
    show(todos);
    EXPECT_TRUE(overlay->todoStrip()->isExpanded());
    EXPECT_FALSE(slot->isHidden());
}

// ---- Attachments ----

TEST_F(ReadingComposerGuiTest, ADropUploadsOnlyItsFirstFileAndAppendsThePath) {
    saveServers(fixture.savedServersService(), {composerBox()});
    make();
    type(QStringLiteral("look at"));
    // The web address comes first but is no local file, so notes.txt counts as the first file; the
    // two after it are left out.
    const auto [taken, cue] = drop(
        {QUrl(QStringLiteral("https://example.com/a.txt")), localFile(QStringLiteral("notes.txt")),
         localFile(QStringLiteral("b.txt")), localFile(QStringLiteral("c.txt"))});
    EXPECT_TRUE(taken);
    EXPECT_TRUE(cue) << "no cue while the file hovered";
    EXPECT_FALSE(overlay->dropTargetCue()->isVisible()) << "the cue stayed after the drop";
    // The gate is still closed, so the upload stops after noting its copy, and "Uploading…" can be
    // checked.
    EXPECT_TRUE(testing::waitUntil([&] { return uploads.staged.size() == 1; }));
    EXPECT_EQ(status(), QStringLiteral("Uploading…"));
    // The staged copy carries a prefix before the original name, so the check looks at the end of
    // it.
    EXPECT_TRUE(QFileInfo(uploads.staged[0]).fileName().endsWith(QStringLiteral("-notes.txt")));
    EXPECT_EQ(uploads.stagedExisted, QList<bool>{true});
    uploads.open();
    EXPECT_EQ(uploads.staged.size(), 1) << "more than the first file went up";
    EXPECT_EQ(draft.get(), QStringLiteral("look at ") + uploadedFolder + "20261219_101500.txt ");
    EXPECT_EQ(status(), QStringLiteral("Attached ") + uploadedFolder + "20261219_101500.txt");
    EXPECT_TRUE(overlay->composer()->attachmentText()->isVisible());
    EXPECT_EQ(overlay->composer()->attachmentText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(field().hasFocus());
    EXPECT_FALSE(QFileInfo::exists(uploads.staged[0])) << "the staged copy was kept";
    // Five seconds leave the text in place and one more clears it: a status lasts six seconds.
    sleeper.advance(std::chrono::seconds(5));
    EXPECT_TRUE(status().has_value());
    sleeper.advance(std::chrono::seconds(1));
    EXPECT_FALSE(status().has_value());
    EXPECT_FALSE(overlay->composer()->attachmentText()->isVisible());
}

TEST_F(ReadingComposerGuiTest, ThePathFollowsTheDraftWithOneBlankAndAFileWithoutExtensionIsBin) {
    struct Case {
        QString draft;
        QString file;
        QString expected;
    };
    const QString path = uploadedFolder + QStringLiteral("20261219_101500.");
    // A blank is added unless the draft is empty or already ends in one. A line break does not
    // count as one, so "see\n" becomes "see\n " followed by the path. A blank also follows the
    // path, ready for more typing.
    const QList<Case> cases = {
        {QStringLiteral("look at"), QStringLiteral("a.png"), "look at " + path + "png "},
        {QStringLiteral("look at "), QStringLiteral("a.png"), "look at " + path + "png "},
        {QStringLiteral("see\n"), QStringLiteral("a.png"), "see\n " + path + "png "},
        {QString(), QStringLiteral("Makefile"), path + "bin "},
    };
    saveServers(fixture.savedServersService(), {composerBox()});
    make();
    uploads.open();
    for (const Case& c : cases) {
        draft.set(c.draft);
        drop({localFile(c.file)});
        // The draft changes once the upload is through, so a difference from the starting text
        // marks the end of the case.
        EXPECT_TRUE(testing::waitUntil([&] { return draft.get() != c.draft; }));
        EXPECT_EQ(draft.get(), c.expected) << c.draft.toStdString();
    }
}

TEST_F(ReadingComposerGuiTest, EveryFailureFlashesItsReasonAndLeavesTheDraft) {
    struct Case {
        std::optional<RemoteFileUploadError> failure;
        QString reason;
    };
    // What scp reported is quoted without its final line break; when it reported nothing, a
    // general hint takes its place.
    const QList<Case> cases = {
        {RemoteFileUploadError::unsupportedAuthMethod(),
         QStringLiteral("Image paste only works on servers set up with your system SSH config "
                        "right now.")},
        {RemoteFileUploadError::scpFailed(QStringLiteral("scp: /tmp/x: No space left\n"), 1),
         QStringLiteral("Couldn't upload the file to the server. It reported: scp: /tmp/x: No "
                        "space left")},
        {RemoteFileUploadError::scpFailed(QString(), 1),
         QStringLiteral("Couldn't upload the file to the server. Please try again — if it keeps "
                        "happening, check that you can write to /tmp on the server.")},
    };
    make();
    type(QStringLiteral("keep me"));
    // No server is saved yet, so the drop fails before an upload starts.
    drop({localFile(QStringLiteral("a.txt"))});
    EXPECT_TRUE(testing::waitUntil([&] { return status().has_value(); }));
    EXPECT_EQ(status(), QStringLiteral("Couldn’t attach: Connect to this server first — there's "
                                       "no open connection to send the file over."));
    EXPECT_TRUE(uploads.staged.isEmpty()) << "an upload started without a server";

    // The overlay is already built at this point, so this also shows that the server is looked up
    // at the time of a drop.
    saveServers(fixture.savedServersService(), {composerBox()});
    uploads.open();
    for (const Case& c : cases) {
        uploads.failure = c.failure;
        // Without the reset, the text from the case before would satisfy the wait below at once,
        // before the new upload had finished.
        overlay->pasteStatus.reset();
        drop({localFile(QStringLiteral("a.txt"))});
        EXPECT_TRUE(testing::waitUntil(
            [&] { return status() && *status() != QStringLiteral("Uploading…"); }));
        EXPECT_EQ(status(), QStringLiteral("Couldn’t attach: ") + c.reason);
        ASSERT_FALSE(uploads.staged.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(uploads.staged.last())) << "a failed upload kept its copy";
    }
    // A copied file that is gone and no image beside it: the image path says so.
    auto* const gone = new QMimeData;
    // The address points to a file that was not created. Paste then falls back to the clipboard's
    // image, and there is none.
    gone->setUrls({QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.png")))});
    QGuiApplication::clipboard()->setMimeData(gone);
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(status(), QStringLiteral("Couldn’t attach: There's no image on the clipboard right "
                                       "now."));
    EXPECT_EQ(draft.get(), QStringLiteral("keep me"));
}

TEST_F(ReadingComposerGuiTest, ANewerFlashKeepsItsSixSecondsAndAnOlderTimerClearsUploading) {
    saveServers(fixture.savedServersService(), {composerBox()});
    make();
    overlay->flashPasteStatus(QStringLiteral("first"));
    // Counted from the start: the first flash is due at 6 seconds, the second, shown at 4, at 10.
    // At 6 the first timer fires and must leave the newer text alone.
    sleeper.advance(std::chrono::seconds(4));
    overlay->flashPasteStatus(QStringLiteral("second"));
    sleeper.advance(std::chrono::seconds(2));
    EXPECT_EQ(status(), QStringLiteral("second")) << "the first flash's timer cleared the second";
    drop({localFile(QStringLiteral("a.txt"))});
    EXPECT_TRUE(testing::waitUntil([&] { return status() == QStringLiteral("Uploading…"); }));
    // This reaches 10 seconds. "Uploading…" does not replace the second flash's timer, so that
    // timer clears it; the result text still appears when the upload ends.
    sleeper.advance(std::chrono::seconds(4));
    EXPECT_FALSE(status().has_value()) << "the second flash's timer falls due during the upload";
    uploads.open();
    EXPECT_EQ(status(), QStringLiteral("Attached ") + uploadedFolder + "20261219_101500.txt");
}

TEST_F(ReadingComposerGuiTest, CtrlVTakesFilesAndImagesOnlyWhileTheKeyboardIsInTheOverlay) {
    saveServers(fixture.savedServersService(), {composerBox()});
    make();
    uploads.open();
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    // Empties the field and gives it the keyboard, so the plain text goes in through the field's
    // ordinary paste.
    type(QString());
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(draft.get(), QStringLiteral("plain words"));

    auto* const copied = new QMimeData;
    copied->setUrls({localFile(QStringLiteral("shot.jpeg")), localFile(QStringLiteral("b.txt"))});
    QGuiApplication::clipboard()->setMimeData(copied);
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(uploads.staged.isEmpty()) << "Ctrl+Shift+V was taken";
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(testing::waitUntil([&] { return draft.get().endsWith(QStringLiteral(".jpeg ")); }));
    EXPECT_EQ(draft.get(), "plain words " + uploadedFolder + "20261219_101500.jpeg ");
    // One upload in total: b.txt was left out, and Ctrl+Shift+V added none.
    EXPECT_EQ(uploads.staged.size(), 1);

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The clipboard now holds pixels and no file. The overlay writes them to a file of its own,
    // which is uploaded as .png and removed afterwards.
    QGuiApplication::clipboard()->setImage(image);
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(testing::waitUntil([&] { return draft.get().endsWith(QStringLiteral(".png ")); }));
    ASSERT_EQ(uploads.staged.size(), 2);
    EXPECT_EQ(uploads.stagedExisted[1], true);
    EXPECT_FALSE(QFileInfo::exists(uploads.staged[1])) << "the image's file was kept";
    // A file beside an image: the file goes up.
    auto* const both = new QMimeData;
    both->setUrls({localFile(QStringLiteral("both.txt"))});
    both->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(both);
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(testing::waitUntil([&] { return draft.get().endsWith(QStringLiteral(".txt ")); }));
    ASSERT_EQ(uploads.staged.size(), 3);

    // Another pane of the same window holds the keyboard: its paste is not this overlay's.
    auto* const other = new QPlainTextEdit;
    auto* const panes = new QWidget;
    auto* const row = new QHBoxLayout(panes);
    // Takes the overlay out without deleting it. Setting the new central widget straight away
    // would have given the overlay up for deletion.
    window.takeCentralWidget();
    row->addWidget(overlay);
    row->addWidget(other);
    window.setCentralWidget(panes);
    other->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return other->hasFocus(); }));
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(uploads.staged.size(), 3) << "a paste in another pane went to this overlay";
}

TEST_F(ReadingComposerGuiTest, TheStoreBuildPastesTextRefusesTheDropAndShowsNoCueOrStatus) {
    // Must come before make(), which copies the value into the overlay's dependencies.
    storeBuild = true;
    saveServers(fixture.savedServersService(), {composerBox()});
    make();
    auto* const copied = new QMimeData;
    copied->setUrls({localFile(QStringLiteral("a.txt"))});
    // The clipboard offers the file as text too, as a file manager may. In this build the text is
    // pasted and the file ignored.
    copied->setText(QStringLiteral("a.txt"));
    QGuiApplication::clipboard()->setMimeData(copied);
    type(QString());
    QTest::keyClick(&field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(draft.get(), QStringLiteral("a.txt"));
    const auto [taken, cue] = drop({localFile(QStringLiteral("a.txt"))});
    EXPECT_FALSE(taken);
    EXPECT_FALSE(cue);
    EXPECT_FALSE(overlay->acceptDrops());
    // Goes past the refused drag to show that the handler itself turns the files away as well.
    overlay->handleComposerDrop({localFile(QStringLiteral("a.txt"))});
    QCoreApplication::processEvents();
    EXPECT_TRUE(uploads.staged.isEmpty());
    overlay->flashPasteStatus(QStringLiteral("Attached x"));
    EXPECT_FALSE(overlay->composer()->attachmentText()->isVisible());
}

// The overlay may go while an upload or a status timer runs: neither touches it afterwards, and
// the staged copy still goes.
TEST_F(ReadingComposerGuiTest, AnOverlayGoneDuringAnUploadIsLeftAlone) {
    saveServers(fixture.savedServersService(), {composerBox()});
    make();
    // Leaves a six-second timer running, so that the overlay is deleted with a timer and an upload
    // both pending.
    overlay->flashPasteStatus(QStringLiteral("pending timer"));
    type(QStringLiteral("draft"));
    drop({localFile(QStringLiteral("a.txt"))});
    ASSERT_TRUE(testing::waitUntil([&] { return uploads.staged.size() == 1; }));
    delete overlay;
    overlay = nullptr;
    // The upload and then the timer finish with the overlay gone. The draft belongs to the test,
    // so it can still be checked for an unwanted path.
    uploads.open();
    sleeper.advance(std::chrono::seconds(6));
    QCoreApplication::processEvents();
    EXPECT_EQ(draft.get(), QStringLiteral("draft"));
    EXPECT_FALSE(QFileInfo::exists(uploads.staged[0]));
}

TEST_F(ReadingComposerGuiTest, Screenshots) {
    for (const bool light : {true, false}) {
        fixture.preferencesService().setTerminalTheme(light ? TerminalTheme::light
                                                            : TerminalTheme::dark);
        make();
        const QString appearance = light ? QStringLiteral("light") : QStringLiteral("dark");
        // Builds names such as composer-error-light, so the two appearances do not overwrite each
        // other's pictures.
        const auto shoot = [&](const QString& name) {
            sleeper.drain();
            testing::keepScreenshot(window.grab().toImage(),
                                    QStringLiteral("composer-") + name + u'-' + appearance);
        };
        ReadingViewState busy = testing::conversation({QStringLiteral("Looking at the tests.")});
        busy.isWorking = true;
        // The second message looks like markup and should show up in the picture as the characters
        // typed.
        busy.queuedMessages = {QStringLiteral("also check the docs"),
                               QStringLiteral("<img src=x> stays text")};
        // Steps 1 to 3 are completed, step 4 is in progress and steps 5 to 8 are pending, so the
        // three kinds appear in one picture.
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
        overlay->flashPasteStatus(QStringLiteral("Attached ") + uploadedFolder +
                                  QStringLiteral("20261219_101500.png"));
        shoot(QStringLiteral("error-and-attachment"));
        QMimeData dragged;
        dragged.setUrls({localFile(QStringLiteral("a.txt"))});
        QDragEnterEvent enter(overlay->rect().center(), Qt::CopyAction, &dragged, Qt::LeftButton,
                              Qt::NoModifier);
        // Enters without dropping, so the cue stays up for the picture until the leave event
        // further down.
        QCoreApplication::sendEvent(overlay, &enter);
        shoot(QStringLiteral("drop-cue"));
        show(testing::conversation({QStringLiteral("Looking at the tests.")}));
        const auto audit = testing::auditAccessibility(window);
        EXPECT_TRUE(audit.passed()) << audit.report();
        QDragLeaveEvent left;
        QCoreApplication::sendEvent(overlay, &left);
        // Empties the field so that the next pictures show the placeholder and not the text of the
        // failed reply.
        field().clear();
        overlay->setConnection(ReadingPaneConnectionStatus::reconnecting);
        shoot(QStringLiteral("reconnecting"));
        // Restored first, because a lost connection would otherwise decide the placeholder in
        // place of the unreachable state.
        overlay->setConnection(ReadingPaneConnectionStatus::connected);
        show(testing::readingState({ReadingViewContent::Unreachable{}}));
        shoot(QStringLiteral("unreachable"));
        delete overlay;
    }
}

} // namespace
} // namespace pelicarte
