/*
 * Checks that the text before the caret is read from another process's focused field, and that a
 * password field is refused. The binary plays two parts: the outer run starts it again on a
 * private session bus, and inChild() tells the two apart. The outer run skips the reading tests,
 * the child skips the launching one. The child's results reach the outer run only as its exit code
 * and output.
 */
#include "DictationKit/desktop/FocusedContextCapture.h"

#include "TypingTargetProcess.h"
#include "support/SuiteWindowManager.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using dictation::FocusedContextCapture;
using dictation::testing::TypingTargetProcess;

namespace {

// Kept outside the fixture because a Qt message handler is a plain function and cannot capture
// anything.
QStringList& debugMessages() {
    static QStringList messages;
    return messages;
}

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    debugMessages().append(message);
}

// The reads run in a child of this binary on a private session bus, whose accessibility bus the
// typing target's Qt bridge joins.
class FocusedContextCaptureGuiTest : public ::testing::Test {
protected:
    // The launching test sets this variable for the child, so it serves both to switch on Qt's
    // accessibility bridge and to mark the role.
    static bool inChild() { return qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); }

    static void SetUpTestSuite() {
        if (!inChild())
            return;
        s_windowManager = new pelicarte::testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
        // Starting the accessibility bus is what an assistive tool does first.
        QProcess::execute(QStringLiteral("dbus-send"),
                          {"--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                           "org.a11y.Bus.GetAddress"});
    }
    // In the outer run the pointer is still null, and deleting that does nothing.
    static void TearDownTestSuite() { delete s_windowManager; }

    static inline pelicarte::testing::SuiteWindowManager* s_windowManager = nullptr;
};

} // namespace

TEST_F(FocusedContextCaptureGuiTest, RunsOnAPrivateAccessibilityBus) {
    if (inChild())
        return;
    // The accessibility bus's socket goes below the runtime folder: one of its own per run.
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited sharding would make the child run just a share of its tests, and the count below
    // would not be met.
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("dbus-run-session", {"--", QCoreApplication::applicationFilePath(),
                                     "--gtest_filter=FocusedContextCaptureGuiTest.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
    // GoogleTest also exits with 0 when its filter matches nothing, so the count proves that the
    // tests ran. It includes the launching test, which passes at once in the child, and must
    // change when a test joins the fixture.
    EXPECT_TRUE(output.contains("[  PASSED  ] 3 tests")) << output.right(4000).toStdString();
}

TEST_F(FocusedContextCaptureGuiTest, ReadsTheTextBeforeTheCaretOfTheFocusedField) {
    if (!inChild())
        return;
    const FocusedContextCapture capture;
    EXPECT_FALSE(capture.capture());
    TypingTargetProcess target;
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.setText("hello world"));
    ASSERT_TRUE(target.activate());
    // The focus change reaches the accessibility bus some time after the activation, hence the
    // polling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.capture().has_value(); }, 10000));
    EXPECT_EQ(capture.capture(), "hello world");

    // Five characters are not enough.
    ASSERT_TRUE(target.setCaret(5));
    EXPECT_EQ(capture.capture(), std::nullopt);

    // Only the last ten before the caret are asked for.
    ASSERT_TRUE(target.setText("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"));
    // The text has 50 characters with the caret after the X, so ten characters back begin at the
    // O.
    EXPECT_EQ(capture.capture(10), "OPQRSTUVWX");
    // Eight characters, more than the five refused above, but all white space: length alone does
    // not make a text worth returning.
    ASSERT_TRUE(target.setText("  \n \n   "));
    EXPECT_EQ(capture.capture(), std::nullopt);
    // The field closed, nothing holds the focus any more.
    ASSERT_TRUE(target.setText("hello world"));
    target.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !capture.capture(); }, 10000));
}

TEST_F(FocusedContextCaptureGuiTest, APasswordFieldIsNeverRead) {
    if (!inChild())
        return;
    const FocusedContextCapture capture;
    TypingTargetProcess password({.title = QStringLiteral("Sign In"),
                                  .password = true,
                                  .environment = QProcessEnvironment::systemEnvironment()});
    ASSERT_TRUE(password.waitUntilReady());
    ASSERT_TRUE(password.setText("correct horse battery"));
    ASSERT_TRUE(password.activate());
    // Installed only around the polling and put back before the expectation, so that later
    // messages go their usual way.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const bool skipped = QTest::qWaitFor(
        [&] {
            // An empty result alone would also fit the time before the field has the focus. The
            // message shows that the field was reached and refused.
            return !capture.capture() &&
                   debugMessages().contains("Focused text not read: a password field");
        },
        10000);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(skipped) << debugMessages().join('\n').toStdString();
}
