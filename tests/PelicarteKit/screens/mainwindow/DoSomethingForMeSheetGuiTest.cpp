/*
 * Drives the request sheet as a user would, with typed keys, clicks and scripted speech, and reads
 * back the draft, the labels and the failure the model keeps. With no server in the model, a sent
 * request ends as a stored failure, and that failure shows which text was sent. Model, dictation
 * and parent window are made anew for each test, while the window manager serves the whole suite.
 * By default a sheet deletes itself after closing, so the guarded pointer turning null is the sign
 * that it has gone.
 */
#include "PelicarteKit/agents/DoSomethingForMe.h"
#include "PelicarteKit/dictation/CloudDictation.h"
#include "PelicarteKit/dictation/DictationHarness.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/DoSomethingForMeSheet.h"
#include "PelicarteKit/steering/views/SteeringViewStyle.h"
#include "support/OnboardingScreenshots.h"

#include "support/AccessibilityAudit.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/AppModelFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// The sheet over a window, on a model without servers (so every hand-off fails) and a dictation
// on virtual time with a scripted recogniser.
class DoSomethingForMeSheetGuiTest : public ::testing::Test {
protected:
    // Runs before the first test, so the manager exists before any fixture constructor calls
    // showExposed.
    static void SetUpTestSuite() { s_windowManager = new testing::SuiteWindowManager; }
    static void TearDownTestSuite() { delete s_windowManager; }

    DoSomethingForMeSheetGuiTest() {
        fixture.make();
        // Filled here and not with the other members, so that its arguments are taken from the
        // fixture after make() has run.
        cloud.emplace(fixture.preferences(), fixture.gatewaySession());
        window.resize(640, 480);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
    }

    // Pass false to read a sheet after it has closed; the caller then deletes it. Otherwise the
    // deletion follows on a later event-loop turn, and the returned reference must not be used
    // past that.
    DoSomethingForMeSheet& open(bool deleteOnClose = true) {
        sheet = new DoSomethingForMeSheet(fixture.doSomethingForMe(), fixture.preferences(), *cloud,
                                          dictation.environment(), &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return *sheet;
    }
    void shot(const QString& name) {
        QCoreApplication::processEvents();
        testing::keepScreenshot(sheet->grab().toImage(), name);
    }
    // One spoken phrase, committed after its pause.
    void dictate(const QString& phrase) {
        dictation.recognizer().say(phrase);
        dictation.speak(0.3f, 0.2);
        dictation.speak(0.0f, 1);
    }

    inline static testing::SuiteWindowManager* s_windowManager = nullptr;
    // The declaration order matters. Members are destroyed from last to first, so the window takes
    // a sheet still parented to it down before the dictation, the cloud dictation and the model
    // which that sheet was built from.
    testing::AppModelFixture fixture;
    std::optional<CloudDictation> cloud;
    testing::DictationHarness dictation;
    QWidget window;
    QPointer<DoSomethingForMeSheet> sheet;
};

TEST(DoSomethingForMeDraft, ADictatedPieceJoinsTheTrimmedDraft) {
    // The draft is trimmed at both ends, the piece is left as it is, and one space goes between
    // them unless the trimmed draft is empty. So "\n  draft" and " piece" give two spaces: the
    // joining one and the piece's own.
    const struct {
        QString draft;
        QString piece;
        QString joined;
    } cases[] = {{"draft  \n", "piece", "draft piece"},
                 {"", " piece", " piece"},
                 {" \n\t", "piece", "piece"},
                 {"\n  draft", " piece", "draft  piece"}};
    for (const auto& c : cases)
        EXPECT_EQ(DoSomethingForMeSheet::joinedDraft(c.draft, c.piece), c.joined);
}

TEST_F(DoSomethingForMeSheetGuiTest, BlankDraftsKeepSendOffAndSendClosesAtOnce) {
    DoSomethingForMeSheet& view = open();
    EXPECT_EQ(view.width(), DoSomethingForMeSheet::sheetWidth);
    EXPECT_EQ(view.editor().height(), 140);
    EXPECT_FALSE(view.sendButton().isEnabled());
    QTest::keyClicks(&view.editor(), "  ");
    QTest::keyClick(&view.editor(), Qt::Key_Return);
    EXPECT_FALSE(view.sendButton().isEnabled());
    // The draft reads back untrimmed; only the Send button looks past the blanks.
    EXPECT_EQ(view.draft(), "  \n");
    QTest::keyClicks(&view.editor(), "x");
    EXPECT_TRUE(view.sendButton().isEnabled());
    EXPECT_FALSE(view.lastError());
    view.sendButton().click();
    // The view can still be read here because closing only schedules its deletion. From the wait
    // below on it may be gone, so the rest asks the fixture alone.
    EXPECT_FALSE(view.isVisible());
    // The model has no server: the failure waits for the next opening, with the request trimmed.
    ASSERT_TRUE(testing::waitUntil([&] {
        return fixture.doSomethingForMe().lastDoSomethingForMeFailure().get().has_value();
    }));
    // The editor held "  \nx" when Send was clicked.
    EXPECT_EQ(fixture.doSomethingForMe().lastDoSomethingForMeFailure().get()->draft, "x");
}

TEST_F(DoSomethingForMeSheetGuiTest, AFailureIsRestoredOnceAndTheFooterStaysPut) {
    DoSomethingForMeSheet& first = open();
    QCoreApplication::processEvents();
    // Measured on a sheet without an error, once pending layout events have run, to compare with
    // the sheet that shows one. The status line keeps its height either way, which holds the
    // button in place.
    const int footerY = first.sendButton().mapTo(&first, QPoint()).y();
    first.reject();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));

    // The model has no server: the request fails, and the next opening restores it.
    fixture.doSomethingForMe().submitDoSomethingForMe("tidy the logs");
    ASSERT_TRUE(testing::waitUntil([&] {
        return fixture.doSomethingForMe().lastDoSomethingForMeFailure().get().has_value();
    }));
    DoSomethingForMeSheet& view = open();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.draft(), "tidy the logs");
    EXPECT_EQ(view.lastError(), "No server is configured yet. Add a server first.");
    EXPECT_TRUE(view.errorText().isVisible());
    EXPECT_EQ(view.errorText().textFormat(), Qt::PlainText);
    EXPECT_EQ(view.errorText().palette().color(QPalette::WindowText), SteeringViewStyle::red());
    EXPECT_EQ(view.statusLine().height(), DoSomethingForMeSheet::statusLineHeight);
    EXPECT_EQ(view.sendButton().mapTo(&view, QPoint()).y(), footerY)
        << view.statusLine().mapTo(&view, QPoint()).y() << " "
        << view.editor().mapTo(&view, QPoint()).y() << " " << view.dictationLine().isVisible()
        << " " << view.height();
    // Opening the sheet has taken the failure out of the model, which is why the third opening
    // below starts blank.
    EXPECT_FALSE(fixture.doSomethingForMe().lastDoSomethingForMeFailure().get());
    shot("do-something-error");
    view.reject();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));

    DoSomethingForMeSheet& again = open();
    EXPECT_TRUE(again.draft().isEmpty());
    EXPECT_FALSE(again.errorText().isVisible());
}

TEST_F(DoSomethingForMeSheetGuiTest, TheSilenceSettingIsClampedAndInSeconds) {
    // Minutes become seconds, 15 giving 15 * 60 = 900, and a negative setting counts as 0. The
    // first pair names its type so that the bare braces after it can follow.
    for (const auto& [minutes, seconds] : {std::pair<qint64, double>{-5, 0}, {15, 900}, {0, 0}}) {
        fixture.preferencesAsking().setDictationSilenceTimeoutMinutes(minutes);
        DoSomethingForMeSheet& view = open();
        EXPECT_EQ(view.dictation().silenceTimeoutSeconds(), seconds) << minutes;
        view.reject();
        // Each round needs a new sheet, opened after the setting is written, so the old one must
        // be gone first.
        ASSERT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));
    }
}

TEST_F(DoSomethingForMeSheetGuiTest, DictationJoinsThePiecesAndStopsOnTheMic) {
    DoSomethingForMeSheet& view = open();
    view.editor().setPlainText(QStringLiteral("draft  \n"));
    EXPECT_EQ(view.micButton().objectName(), "doSomethingDictateButton");
    EXPECT_EQ(view.micButton().accessibleName(), "Dictate your request");
    view.micButton().click();
    ASSERT_TRUE(view.dictation().isRecording().get());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.micButton().accessibleName(), "Stop dictation");
    EXPECT_TRUE(view.dictationLine().isVisible());
    EXPECT_EQ(view.dictationText().text(), "Listening\u2026 tap the mic again to stop.");
    dictation.recognizer().say("piece");
    dictation.speak(0.3f, 0.2);
    // While the phrase is still being spoken it shows in the dictation line only. The silence
    // further down commits it to the draft, where "draft  \n" and "piece" become "draft piece".
    QCoreApplication::processEvents();
    EXPECT_EQ(view.dictationText().text(), "piece");
    shot("do-something-dictating");
    dictation.speak(0.0f, 1);
    EXPECT_EQ(view.draft(), "draft piece");

    view.micButton().click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.dictation().isRecording().get());
    EXPECT_EQ(view.micButton().accessibleName(), "Dictate your request");
    // Stopping adds nothing: the piece committed by the pause is not joined a second time.
    EXPECT_EQ(view.draft(), "draft piece");
}

TEST_F(DoSomethingForMeSheetGuiTest, ClosingWhileDictatingLetsNoMoreTextIn) {
    // The sheet has to outlive its closing, since its draft is read afterwards.
    DoSomethingForMeSheet& view = open(false);
    view.micButton().click();
    ASSERT_TRUE(view.dictation().isRecording().get());
    // Guarded, because stopping the dictation may destroy the recogniser; the late words are
    // spoken only if it is still there.
    QPointer<testing::ScriptedRecognizer> recognizer = &dictation.recognizer();
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(view.dictation().isRecording().get());
    if (recognizer)
        recognizer->say("late words", true);
    // The same length of silence that commits a phrase while recording, so late words would have
    // had their chance to arrive.
    dictation.speak(0.0f, 1);
    EXPECT_TRUE(view.draft().isEmpty());
    delete sheet;
}

TEST_F(DoSomethingForMeSheetGuiTest, ReturnBreaksTheLineCtrlReturnSendsEscapeCancels) {
    DoSomethingForMeSheet& view = open();
    QTest::keyClicks(&view.editor(), "one");
    QTest::keyClick(&view.editor(), Qt::Key_Return);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.draft(), "one\n");
    // Send is the default button only while the focus is outside the editor, which leaves Return
    // free to break the line there.
    EXPECT_FALSE(view.sendButton().isDefault());
    view.cancelButton().setFocus();
    EXPECT_TRUE(view.sendButton().isDefault());

    const auto audit = testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();
    for (QWidget* control : std::initializer_list<QWidget*>{
             &view.editor(), &view.micButton(), &view.cancelButton(), &view.sendButton()})
        EXPECT_TRUE(audit.tabOrder.contains(control)) << control->objectName().toStdString();

    view.editor().setFocus();
    QTest::keyClick(&view.editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(view.isVisible());
    ASSERT_TRUE(testing::waitUntil([&] {
        return fixture.doSomethingForMe().lastDoSomethingForMeFailure().get().has_value();
    }));
    EXPECT_EQ(fixture.doSomethingForMe().lastDoSomethingForMeFailure().get()->draft, "one");

    // From here the guarded pointer follows this second sheet, so the last wait is for its
    // deletion and not for the first one's.
    DoSomethingForMeSheet& second = open();
    QTest::keyClicks(&second.editor(), "two");
    QTest::keyClick(&second, Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return sheet.isNull(); }));
}

} // namespace
} // namespace pelicarte
