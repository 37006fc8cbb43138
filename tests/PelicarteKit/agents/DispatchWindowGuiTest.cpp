/*
 * Exercises the Dispatch window through its widgets, with real focus and key events but scripted
 * dictation and dispatching. A draft leaves the editor through submit, by button, Control+Return
 * or a spoken keyword, and reaches HeldDispatch, which notes the request, may hold it, and records
 * the outcome in the AgentCommands history that the window's list shows. Spoken pieces come the
 * other way, from ScriptedDictation through the sink the window handed over. The window owns the
 * dictation and can be deleted mid-test, so what has to be read afterwards lives in the shared
 * DictationRequests, and HeldDispatch outlives the window.
 */
#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/agents/views/DispatchHistoryList.h"
#include "PelicarteKit/agents/views/DispatchHistoryRow.h"
#include "PelicarteKit/agents/views/DispatchLineLimitedLabel.h"
#include "PelicarteKit/agents/views/DispatchStyle.h"
#include "PelicarteKit/agents/views/DispatchWindowView.h"
#include "PelicarteKit/dictation/MicLevelMeter.h"
#include "PelicarteKit/model/AppModel.h"
#include "support/OnboardingScreenshots.h"
#include "support/model/AppModelFixture.h"

#include "PelicarteCore/concurrency/TimerTimeout.h"

#include "support/AccessibilityAudit.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// What the window asked of its dictation, readable after the window (and its controller) are gone.
struct DictationRequests {
    int toggles = 0;
    int cancels = 0;
    // Tells whether ScriptedDictation still has a callback into the window, so a test can see that
    // closing dropped it.
    bool holdsSink = false;
};

// Dictation that the test speaks for: toggling starts, finishes or resumes, and the test emits
// the pieces and pauses.
class ScriptedDictation : public DictationControlling {
public:
    explicit ScriptedDictation(std::shared_ptr<DictationRequests> requests)
        : m_requests(std::move(requests)) {}

    void toggle(Sink onEmit) override {
        ++m_requests->toggles;
        // A paused dictation is not recording either, so it is tested first; otherwise a resume
        // would be taken for a fresh start. Resuming keeps the sink from the first toggle and
        // ignores the one passed in.
        if (m_paused) {
            m_paused = false;
            setStatusMessage(std::nullopt);
            setRecording(true);
        } else if (isRecording().get()) {
            // Finishing drops the sink before the recording state changes, so speak() finds none
            // from then on and does nothing.
            keepSink({});
            setRecording(false);
        } else {
            keepSink(std::move(onEmit));
            setRecording(true);
        }
    }
    void cancel() override {
        ++m_requests->cancels;
        keepSink({});
        m_paused = false;
        setRecording(false);
    }

    void speak(const QString& piece) {
        if (m_sink)
            m_sink(piece);
    }
    void pause(const QString& message) {
        // Unlike cancel, a pause leaves the sink in place, so the next toggle can go on with the
        // same draft.
        m_paused = true;
        setRecording(false);
        setStatusMessage(message);
    }
    using DictationControlling::setAudioLevel;
    using DictationControlling::setPartialText;

private:
    void keepSink(Sink sink) {
        m_sink = std::move(sink);
        m_requests->holdsSink = bool(m_sink);
    }

    std::shared_ptr<DictationRequests> m_requests;
    Sink m_sink;
    bool m_paused = false;
};

// The dispatch as the test drives it: while holding, each request waits until the test releases
// it; then its outcome is recorded in the history, as the service records it, and returned.
class HeldDispatch {
public:
    explicit HeldDispatch(AgentCommands& commands) : m_commands(commands) {}

    DispatchWindowView::DispatchRun function() {
        // Captures this, so the double must outlive every window that holds the returned function.
        // Passing the request by value lets the coroutine keep its own copy across the wait.
        return [this](QString request) { return run(std::move(request)); };
    }

    void releaseAll() {
        // Each held run resumes from the event loop once its timer fires. The wait compares
        // finished with the number of requests, so the list must not be cleared before this is
        // called; two requests with one finished means one is still to come.
        for (const auto& wake : m_held)
            wake->start();
        EXPECT_TRUE(QTest::qWaitFor([this] { return finished == requests.size(); }, 2000));
        m_held.clear();
    }

    bool holding = false;
    // Read after the hold, so a test may still change it before releaseAll and thereby choose the
    // outcome of a waiting request.
    bool failing = false;
    QStringList requests;
    qsizetype finished = 0;

private:
    QCoro::Task<DispatchHistoryEntry> run(QString request) {
        // Noted before any hold, so a test sees the request as soon as it is handed over. Without
        // holding, the whole run completes inside the call, and the outcome is there when submit
        // returns.
        requests.append(request);
        if (holding) {
            // Held by the double alone: one never released ends, cancelled, when the double goes.
            QTimer& wake = *m_held.emplace_back(std::make_shared<QTimer>());
            wake.setSingleShot(true);
            wake.setInterval(0);
            co_await TimerTimeout(wake);
        }
        DispatchHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.originalRequest = request;
        entry.cleanedRequest = request;
        entry.destinationLabel = QStringLiteral("web-app");
        entry.rationale = QStringLiteral("The web-app session works on this.");
        if (failing) {
            entry.destinationLabel = QStringLiteral("—");
            entry.rationale.reset();
            entry.failureMessage = QStringLiteral("No router reply.");
        }
        // Recorded before finished rises, so once releaseAll sees the final count the history
        // already holds the outcome.
        m_commands.recordDispatchOutcome(entry);
        ++finished;
        co_return entry;
    }

    AgentCommands& m_commands;
    std::vector<std::shared_ptr<QTimer>> m_held;
};

bool dispatchXdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // True only when the tool started, ended within ten seconds, did not crash and returned 0;
    // waitForFinished also gives false if it could not be started.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

DispatchHistoryEntry historyEntry(const QString& destination, const QString& request) {
    DispatchHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.originalRequest = request;
    entry.cleanedRequest = request;
    entry.destinationLabel = destination;
    return entry;
}

// A Dispatch window of 540 x 560 over a history of the test's own, its dispatch held by the test
// and its dictation spoken by the test.
class DispatchWindowGuiTest : public ::testing::Test {
protected:
    DispatchWindowGuiTest() {
        // Closing then deletes the window as well, which the closing tests detect by the QPointer
        // turning null.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Dispatch"));
        auto dictation = std::make_unique<ScriptedDictation>(dictationRequests);
        // Kept as a plain pointer because ownership moves to the view below; it is valid only
        // while the window lives.
        speaker = dictation.get();
        auto* const layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new DispatchWindowView(commands, dispatch.function(), std::move(dictation), window);
        layout->addWidget(view);
        window->resize(540, 560);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        // Key events without a target go to the active window's focus widget, so the tests cannot
        // start before the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Deletes the window ahead of the members, since the view refers to commands and dispatch.
    // After a test has closed it the QPointer is null and the delete does nothing.
    ~DispatchWindowGuiTest() override { delete window.data(); }

    // As the keyboard does: to the focused window, shortcuts first.
    static void pressControlReturn() {
        // The cast picks the QWidget overload, as a bare nullptr would fit the QWindow one too.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return, Qt::ControlModifier);
    }
    void typeDraft(const QString& text) {
        view->editor()->setFocus();
        view->editor()->setPlainText(text);
        view->editor()->moveCursor(QTextCursor::End);
    }
    QString draft() const { return view->editor()->toPlainText(); }
    QList<DispatchHistoryEntry> history() const { return commands.dispatchHistory().get(); }

    testing::AppModelFixture fixture;
    AgentCommands& commands = fixture.make().agentCommands();
    HeldDispatch dispatch{commands};
    std::shared_ptr<DictationRequests> dictationRequests = std::make_shared<DictationRequests>();
    ScriptedDictation* speaker = nullptr;
    QPointer<QWidget> window = new QWidget;
    DispatchWindowView* view = nullptr;
};

TEST_F(DispatchWindowGuiTest, OpensEmptyWithoutGivingTheEditorTheKeyboard) {
    EXPECT_EQ(view->minimumSize(), QSize(460, 420));
    EXPECT_GE(view->editor()->height(), DispatchWindowView::editorMinimumHeight);
    EXPECT_NE(QApplication::focusWidget(), view->editor());
    EXPECT_TRUE(view->editor()->placeholderText().startsWith(QStringLiteral("e.g. \u201C")));
    EXPECT_TRUE(view->editor()->placeholderText().endsWith(QStringLiteral("\u201D")));
    EXPECT_TRUE(view->emptyHistoryLabel()->isVisible());
    EXPECT_EQ(view->emptyHistoryLabel()->text(), "Nothing dispatched yet.");
    EXPECT_FALSE(view->historyList()->isVisible());
    EXPECT_FALSE(view->liveListening()->isVisible());
    EXPECT_FALSE(view->progress()->isVisible());
    EXPECT_EQ(view->dictateButton()->text(), "Dictate");
    EXPECT_EQ(view->dictateButton()->toolTip(),
              "Speak your request. End with \u201Csend\u201D to dispatch automatically.");
    EXPECT_TRUE(view->dictateButton()->shortcut().isEmpty());
    EXPECT_EQ(view->sendButton()->text(), "Send");
    QStringList texts;
    for (const QLabel* label : view->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Dispatch"));
    EXPECT_TRUE(texts.contains("Recent"));
    EXPECT_TRUE(texts.contains(
        "Dictate or type a request \u2014 it goes to the best-matching session, or a new one for "
        "new work. Right-click a session in the sidebar and choose \u201CMake a Dispatch "
        "destination\u201D to make it a preferred target."));
    testing::keepScreenshot(window->grab().toImage(), QStringLiteral("dispatch-window-empty"));
}

TEST_F(DispatchWindowGuiTest, BlankDraftsCannotBeSentByButtonOrKeys) {
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t\n ")}) {
        SCOPED_TRACE(blank.toStdString());
        typeDraft(blank);
        EXPECT_FALSE(view->sendButton()->isEnabled());
        pressControlReturn();
        // submit() is called directly as well, since a disabled button alone would not show that
        // it turns blank text away itself.
        view->submit();
        EXPECT_TRUE(dispatch.requests.isEmpty());
    }
    typeDraft(QStringLiteral("x"));
    EXPECT_TRUE(view->sendButton()->isEnabled());
}

TEST_F(DispatchWindowGuiTest, ControlReturnHandsOverTheTrimmedDraftOnceAndRefocusesAfterwards) {
    dispatch.holding = true;
    typeDraft(QStringLiteral("  Fix the login page \n"));
    pressControlReturn();
    EXPECT_EQ(dispatch.requests, QStringList{"Fix the login page"});
    EXPECT_EQ(draft(), "");
    EXPECT_TRUE(view->isSending());
    EXPECT_TRUE(view->progress()->isVisible());
    EXPECT_FALSE(view->sendButton()->isEnabled());

    // A new draft waits for the running request.
    typeDraft(QStringLiteral("Then the signup page"));
    EXPECT_FALSE(view->sendButton()->isEnabled());
    // Refused rather than queued: the request list keeps one entry and the draft remains in the
    // editor.
    pressControlReturn();
    EXPECT_EQ(dispatch.requests.size(), 1);
    EXPECT_EQ(draft(), "Then the signup page");

    // Focus moves away first, so that finding it in the editor after the release shows that the
    // window put it there.
    view->dictateButton()->setFocus();
    dispatch.releaseAll();
    EXPECT_FALSE(view->isSending());
    EXPECT_FALSE(view->progress()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), view->editor());
    ASSERT_FALSE(view->historyList()->rows().isEmpty());
    EXPECT_EQ(view->historyList()->rows().first()->entry().cleanedRequest, "Fix the login page");
    EXPECT_FALSE(view->emptyHistoryLabel()->isVisible());

    EXPECT_TRUE(view->sendButton()->isEnabled());
    // Holding is still on, so this request stays pending until the fixture goes; it shows in the
    // list because run() notes it before waiting.
    view->sendButton()->click();
    EXPECT_EQ(dispatch.requests, (QStringList{"Fix the login page", "Then the signup page"}));
}

// A failed request is not lost: it comes back into the empty editor, and a draft typed while it
// ran stays as typed.
TEST_F(DispatchWindowGuiTest, AFailedRequestComesBackToTheEmptyEditor) {
    dispatch.failing = true;
    typeDraft(QStringLiteral("Fix the login page"));
    // Nothing is held, so the failure is back in the editor before the key press returns.
    pressControlReturn();
    EXPECT_FALSE(view->isSending());
    EXPECT_EQ(draft(), "Fix the login page");
    EXPECT_TRUE(view->sendButton()->isEnabled());
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history().first().failureMessage, "No router reply.");

    dispatch.holding = true;
    // Sends the restored text again. This time the editor is no longer empty when the failure
    // arrives, so the newer draft wins and the failed text is not put back.
    pressControlReturn();
    typeDraft(QStringLiteral("Something else"));
    dispatch.releaseAll();
    EXPECT_EQ(draft(), "Something else");

    dispatch.failing = false;
    dispatch.holding = false;
    view->sendButton()->click();
    EXPECT_EQ(draft(), "");
}

TEST_F(DispatchWindowGuiTest, ControlReturnFromTheXServerSendsFromTheEditor) {
    typeDraft(QStringLiteral("Fix the login page"));
    ASSERT_TRUE(dispatchXdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                 QString::number(window->winId())}));
    // The focus change and the key travel through the X server and arrive as events, so both are
    // polled for rather than expected at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->editor()->hasFocus(); }, 5000));
    ASSERT_TRUE(dispatchXdotool({QStringLiteral("key"), QStringLiteral("ctrl+Return")}));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dispatch.requests.isEmpty(); }, 5000));
    EXPECT_EQ(dispatch.requests, QStringList{"Fix the login page"});
    EXPECT_EQ(draft(), "");
}

TEST_F(DispatchWindowGuiTest, DictatedPiecesJoinTheDraftAndASendKeywordHandsItOver) {
    struct Case {
        QString typed;
        QStringList pieces;
        QString draft;
        QStringList sent;
    };
    // A keyword counts at the end of the draft, in upper or lower case and with a closing mark
    // after it: "please SUBMIT" sends "please", and "go to the" plus " docs folder and Go!" sends
    // "go to the docs folder and", since the first "go" is not at the end. A lone "send" stays as
    // text because nothing is left to send. Pieces are joined by one space unless either side
    // already has white space there, and a blank draft is replaced by the trimmed piece.
    const QList<Case> cases = {
        {"", {"Fix the login page, send."}, "", {"Fix the login page,"}},
        {"", {"please SUBMIT"}, "", {"please"}},
        {"", {"send"}, "send", {}},
        {"Deploy the docs", {"send"}, "", {"Deploy the docs"}},
        {"", {"go to the", " docs folder and Go!"}, "", {"go to the docs folder and"}},
        {"hello", {" world"}, "hello world", {}},
        {"hello ", {"world"}, "hello world", {}},
        {"hello\n", {"world"}, "hello\nworld", {}},
        {"hello", {"world"}, "hello world", {}},
        {"  ", {"new line\n"}, "new line", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.typed + " + " + c.pieces.join('|')).toStdString());
        dispatch.requests.clear();
        typeDraft(c.typed);
        view->toggleDictation();
        ASSERT_TRUE(speaker->isRecording().get());
        for (const QString& piece : c.pieces)
            speaker->speak(piece);
        EXPECT_EQ(draft(), c.draft);
        EXPECT_EQ(dispatch.requests, c.sent);
        // Finishing drops the sink, so the next case starts with a fresh toggle instead of ending
        // this one.
        view->toggleDictation();
        ASSERT_FALSE(speaker->isRecording().get());
    }
}

TEST_F(DispatchWindowGuiTest, AKeywordWhileARequestRunsOnlyStripsTheDraft) {
    dispatch.holding = true;
    typeDraft(QStringLiteral("first"));
    view->submit();
    view->toggleDictation();
    // The keyword is removed although nothing can be sent yet, so it does not end up in the text
    // that goes out after the release.
    speaker->speak(QStringLiteral("second, send"));
    EXPECT_EQ(draft(), "second,");
    EXPECT_EQ(dispatch.requests, QStringList{"first"});
    dispatch.releaseAll();
    view->submit();
    EXPECT_EQ(dispatch.requests, (QStringList{"first", "second,"}));
}

TEST_F(DispatchWindowGuiTest, ListeningShowsTheLiveBoxAndAPauseShowsTheStatusLine) {
    view->dictateButton()->click();
    EXPECT_EQ(dictationRequests->toggles, 1);
    EXPECT_EQ(view->dictateButton()->text(), "Stop");
    EXPECT_TRUE(view->liveListening()->isVisible());
    EXPECT_EQ(view->editor()->placeholderText(), "");
    EXPECT_FALSE(view->partialTextLabel()->isVisible());

    speaker->setPartialText(QStringLiteral("fix the log"));
    EXPECT_TRUE(view->partialTextLabel()->isVisible());
    EXPECT_EQ(view->partialTextLabel()->text(), "fix the log");
    speaker->setAudioLevel(0.4);
    EXPECT_DOUBLE_EQ(view->levelMeter()->level(), 0.4);
    EXPECT_EQ(view->levelMeter()->fillColor(), QColor(52, 199, 89));
    // At exactly silenceLevel the meter already counts as silent and no longer has the colour it
    // showed at 0.4.
    speaker->setAudioLevel(MicLevelMeter::silenceLevel);
    EXPECT_NE(view->levelMeter()->fillColor(), QColor(52, 199, 89));
    EXPECT_LE(view->levelMeter()->width(), 140);

    speaker->pause(QStringLiteral("Paused \u2014 click Dictate to go on."));
    EXPECT_EQ(view->dictateButton()->text(), "Dictate");
    EXPECT_FALSE(view->liveListening()->isVisible());
    EXPECT_TRUE(view->statusLabel()->isVisible());
    EXPECT_EQ(view->statusLabel()->text(), "Paused \u2014 click Dictate to go on.");
    EXPECT_FALSE(view->editor()->placeholderText().isEmpty());

    view->dictateButton()->click();
    EXPECT_EQ(view->dictateButton()->text(), "Stop");
    EXPECT_FALSE(view->statusLabel()->isVisible());
}

TEST_F(DispatchWindowGuiTest, ClosingTheWindowWhileDictatingCancelsTheDictation) {
    view->toggleDictation();
    ASSERT_TRUE(dictationRequests->holdsSink);
    // Close posts the deletion, so the window is gone only after the event loop has run. From then
    // on speaker is dangling and only the shared record may be read.
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 2000));
    EXPECT_EQ(dictationRequests->cancels, 1);
    EXPECT_FALSE(dictationRequests->holdsSink);
}

TEST_F(DispatchWindowGuiTest, ClosingTheWindowWhileSendingStillRecordsTheOutcome) {
    dispatch.holding = true;
    typeDraft(QStringLiteral("Ship the release notes"));
    view->submit();
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isNull(); }, 2000));
    // The held run belongs to the dispatch double and not to the window, so it can finish and
    // record after the window was deleted.
    dispatch.releaseAll();
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history().first().cleanedRequest, "Ship the release notes");
}

TEST_F(DispatchWindowGuiTest, TheFiftyFirstOutcomeDropsTheOldestAndRowsAreMadeAsTheyScrollIn) {
    for (int i = 1; i <= 51; ++i) {
        typeDraft(QStringLiteral("request %1").arg(i));
        view->submit();
    }
    // The history runs newest first: of requests 1 to 51, the oldest drops out and 51 to 2 remain,
    // which is fifty.
    ASSERT_EQ(history().size(), AgentCommands::dispatchHistoryLimit);
    EXPECT_EQ(history().first().cleanedRequest, "request 51");
    EXPECT_EQ(history().last().cleanedRequest, "request 2");

    DispatchHistoryList* const list = view->historyList();
    const qsizetype firstMade = list->rows().size();
    EXPECT_GT(firstMade, 0);
    EXPECT_LT(firstMade, 20);
    EXPECT_EQ(list->rows().first()->entry().cleanedRequest, "request 51");
    // Going to the end of the list has more rows made, which moves the maximum further down, so
    // the jump is repeated. Events run in between to let the layout catch up, and the step bound
    // ends the loop if no rows are added.
    for (int step = 0; step < 50 && list->rows().size() < 50; ++step) {
        QApplication::processEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    }
    ASSERT_EQ(list->rows().size(), 50);
    EXPECT_EQ(list->rows().last()->entry().cleanedRequest, "request 2");
}

TEST_F(DispatchWindowGuiTest, RowsShowTheThreeOutcomeKinds) {
    DispatchHistoryEntry delivered = historyEntry(QStringLiteral("api-server \u00B7 Claude"),
                                                  QStringLiteral("Add paging to the orders API"));
    delivered.rationale = QStringLiteral("This session is already working on the orders API.");
    DispatchHistoryEntry created = historyEntry(QStringLiteral("docs-refresh"),
                                                QStringLiteral("Rewrite the guide for the CLI"));
    created.createdNewSession = true;
    created.rationale = QStringLiteral("No live session works on the docs.");
    DispatchHistoryEntry failed = historyEntry(QStringLiteral("\u2014"), QStringLiteral("Fix it"));
    failed.cleanedRequest.clear();
    failed.failureMessage =
        QStringLiteral("Sign in to Norvanta first \u2014 the router needs your account to run the "
                       "model.");
    // Set although the request failed, to show that the failure message displaces the rationale.
    failed.rationale = QStringLiteral("never shown");
    for (const DispatchHistoryEntry& entry : {delivered, created, failed})
        commands.recordDispatchOutcome(entry);

    // Recorded as delivered, created, failed and listed newest first, so index 0 is the failed
    // one.
    const QList<DispatchHistoryRow*>& rows = view->historyList()->rows();
    ASSERT_EQ(rows.size(), 3);
    const QPalette palette = view->palette();
    const DispatchHistoryRow& failedRow = *rows[0];
    EXPECT_EQ(DispatchHistoryRow::outcome(failedRow.entry(), palette).symbolName,
              "exclamationmark.triangle.fill");
    EXPECT_EQ(failedRow.requestLine().text(), *failed.failureMessage);
    EXPECT_EQ(failedRow.requestLine().palette().color(QPalette::WindowText), DispatchStyle::red());
    EXPECT_EQ(failedRow.rationaleLine(), nullptr);
    EXPECT_EQ(failedRow.newBadge(), nullptr);

    const DispatchHistoryRow& createdRow = *rows[1];
    EXPECT_EQ(DispatchHistoryRow::outcome(createdRow.entry(), palette).symbolName,
              "plus.circle.fill");
    ASSERT_NE(createdRow.newBadge(), nullptr);
    EXPECT_EQ(createdRow.newBadge()->text(), "New");
    EXPECT_EQ(createdRow.requestLine().text(), created.cleanedRequest);

    const DispatchHistoryRow& deliveredRow = *rows[2];
    EXPECT_EQ(DispatchHistoryRow::outcome(deliveredRow.entry(), palette).symbolName,
              "arrow.turn.down.right");
    EXPECT_EQ(deliveredRow.newBadge(), nullptr);
    EXPECT_NE(deliveredRow.requestLine().palette().color(QPalette::WindowText),
              DispatchStyle::red());
    ASSERT_NE(deliveredRow.rationaleLine(), nullptr);
    EXPECT_EQ(deliveredRow.rationaleLine()->text(), *delivered.rationale);

    // A long request keeps to two lines, the rationale to one.
    const QString longRequest = QStringLiteral("Refactor the billing module ").repeated(12);
    DispatchHistoryEntry wordy = historyEntry(QStringLiteral("billing"), longRequest);
    wordy.rationale = longRequest;
    commands.recordDispatchOutcome(wordy);
    // The newest entry is at the front, so this is the wordy row. Its text is 28 characters
    // repeated twelve times, 336 in all, too long for two lines at the width of 300 passed to
    // lines(), and the second line therefore ends in an ellipsis.
    const DispatchHistoryRow& wordyRow = *view->historyList()->rows().first();
    EXPECT_EQ(wordyRow.requestLine().lines(300).size(), 2);
    EXPECT_TRUE(wordyRow.requestLine().lines(300).last().endsWith(QStringLiteral("\u2026")));
    EXPECT_EQ(wordyRow.rationaleLine()->lines(300).size(), 1);

    // Listening too, for the picture.
    view->toggleDictation();
    speaker->setPartialText(QStringLiteral("and then update the changelog"));
    speaker->setAudioLevel(0.45);
    typeDraft(QStringLiteral("Bump the version"));
    QApplication::processEvents();
    testing::keepScreenshot(window->grab().toImage(), QStringLiteral("dispatch-window"));
}

TEST_F(DispatchWindowGuiTest, TheKeyboardReachesEveryControlInOrderAndTheAuditPasses) {
    // The entry and the draft are needed for the tab order: without them the list is hidden and
    // Send is disabled, and neither could take the focus.
    commands.recordDispatchOutcome(
        historyEntry(QStringLiteral("web-app"), QStringLiteral("Fix it")));
    typeDraft(QStringLiteral("Add a test"));
    const auto audit = testing::auditAccessibility(*window);
    EXPECT_TRUE(audit.passed()) << audit.report();
    EXPECT_EQ(audit.tabOrder, (QList<QWidget*>{view->editor(), view->dictateButton(),
                                               view->sendButton(), view->historyList()}));
}

} // namespace
} // namespace pelicarte
