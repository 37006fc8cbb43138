/*
 * Launches the real executable with a link on its command line and watches the result from
 * outside. Processes that share one AppHome environment can reach each other, so a second launch
 * hands its link to the first and exits, while a launch with no running copy becomes the
 * application. Window state is read through xdotool and through the application's own screenshot
 * option, both reported as an Outcome.
 */
#include "AppProcess.h"

#include "support/SuiteWindowManager.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace link_hand_off_gui_test {

using testing::AppHome;
using testing::AppProcess;

const QString link = QStringLiteral("pelicarte-open://open/srv/project/notes.md");

// The status stays distinct from a real exit code: run() also gives -1 after a crash, so a crash
// can't pass for the refusal status 1.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// The variables are inserted after the home's environment and replace entries of the same name,
// which lets a test pass a different secret.
Outcome run(const AppHome& home, const QStringList& arguments,
            const QList<std::pair<QString, QString>>& variables = {}) {
    QProcess process;
    QProcessEnvironment environment = home.environment();
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PELICARTE_EXECUTABLE), arguments);
    // Waits with the event loop running, so this process keeps handling its own events while the
    // launched one works.
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The output is trimmed because it ends with a newline and is compared with a bare process id.
// Error output is not kept.
Outcome xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    EXPECT_TRUE(process.waitForFinished(10000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(), {}};
}

// Whether the self-screenshot channel finds the main window minimized.
bool mainWindowMinimized(const AppHome& home) {
    // Both conditions are needed, since status 1 is also what a wrong secret gives. A false result
    // therefore means "not reported as minimized", not that the window is visible.
    const Outcome shot =
        run(home, {"--screenshot-self", home.path("main.png"), "--window", "Sessions in"});
    return shot.status == 1 && shot.err.contains("is minimized");
}

// Links the desktop hands to `pelicarte` under openbox on the test's X server.
class LinkHandOffGuiTest : public ::testing::Test {
protected:
    // One window manager serves all tests of the suite, so it is started before the first and
    // deleted after the last.
    static void SetUpTestSuite() {
        s_windowManager = new testing::SuiteWindowManager;
        ASSERT_TRUE(s_windowManager->isReady());
    }
    static void TearDownTestSuite() { delete s_windowManager; }

    static inline testing::SuiteWindowManager* s_windowManager = nullptr;
};

TEST_F(LinkHandOffGuiTest, ALinkGoesToTheRunningCopyWhichComesForward) {
    AppHome home;
    // Declared after the home, so it is destroyed first, while the home it was started with still
    // exists.
    AppProcess app(home);
    ASSERT_TRUE(app.waitForFirstPaint());
    // Minimized again until it stays so: the launch may still be bringing the window forward.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The search is limited to this process's visible windows and waits for a match;
            // windowminimize then acts on the window found.
            xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(app.pid()),
                     "--name", "Sessions in", "windowminimize"});
            return mainWindowMinimized(home);
        },
        20000));

    // A link that does not carry the channel's secret is refused and changes nothing.
    const Outcome stranger = run(home, {link}, {{"PELICARTE_REMOTECTRL_SECRET", "other"}});
    EXPECT_EQ(stranger.status, 1);
    EXPECT_EQ(stranger.err, "remote-control failed: wrong secret\n");
    EXPECT_TRUE(mainWindowMinimized(home));

    // The same link without the override, so the launch uses the secret that comes with the home's
    // environment.
    const Outcome handed = run(home, {link});
    EXPECT_EQ(handed.status, 0) << handed.err.toStdString();
    EXPECT_EQ(handed.out, "");
    // The window manager may change the active window after the launch has already exited, so this
    // is polled.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const Outcome active = xdotool({"getactivewindow", "getwindowpid"});
            return active.status == 0 && active.out == QString::number(app.pid());
        },
        10000));
    EXPECT_FALSE(mainWindowMinimized(home));
    // The launch that carried the link has ended by now; the copy that came forward is still the
    // first process.
    EXPECT_EQ(app.process().state(), QProcess::Running);
}

TEST_F(LinkHandOffGuiTest, WithNoRunningCopyALinkStartsTheApplication) {
    AppHome home;
    AppProcess app(home, {link});
    EXPECT_TRUE(app.waitForFirstPaint());
}

} // namespace link_hand_off_gui_test
} // namespace pelicarte
