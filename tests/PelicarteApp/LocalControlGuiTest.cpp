#include "AppProcess.h"

#include "support/SuiteWindowManager.h"

#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <list>

namespace pelicarte {
namespace local_control_gui_test {

using testing::AppHome;
using testing::AppProcess;

// One finished client run of the executable.
struct ClientRun {
    int status = -1;
    QString out;
    QString err;
};

// A client run of `pelicarte` that may wait alongside others.
class Client {
public:
    Client(const AppHome& home, const QStringList& arguments,
           const QList<std::pair<QString, QString>>& variables = {}) {
        QProcessEnvironment environment = home.environment();
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(PELICARTE_EXECUTABLE), arguments);
    }
    bool isDone() const { return m_process.state() == QProcess::NotRunning; }
    ClientRun finish(int milliseconds = 20000) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return isDone(); }, milliseconds));
        return {m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1,
                QString::fromUtf8(m_process.readAllStandardOutput()),
                QString::fromUtf8(m_process.readAllStandardError())};
    }

private:
    QProcess m_process;
};

ClientRun run(const AppHome& home, const QStringList& arguments,
              const QList<std::pair<QString, QString>>& variables = {}) {
    return Client(home, arguments, variables).finish();
}

void setSetting(const AppHome& home, const QString& key, const QVariant& value) {
    QSettings settings(home.settingsFile(), QSettings::IniFormat);
    settings.setValue(key, value);
}

QStringList requestFiles(const AppHome& home, const QString& folder) {
    return QDir(home.dataFile(folder)).entryList({"*req-*.json"}, QDir::Files);
}

// A "pelicarte-open" link as the desktop passes it to the program.
const QString openLink = QStringLiteral("pelicarte-open://open/srv/project/notes.md");

// What xdotool printed, and its exit status.
ClientRun xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    EXPECT_TRUE(process.waitForFinished(10000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(), {}};
}

// Whether the self-screenshot channel finds the main window minimized.
bool mainWindowMinimized(const AppHome& home) {
    const ClientRun shot =
        run(home, {"--screenshot-self", home.path("main.png"), "--window", "Sessions in"});
    return shot.status == 1 && shot.err.contains("is minimized");
}

// `pelicarte` apps and their command-line clients on the test's X server under openbox, each in
// a home of its own.
class LocalControlGuiTest : public testing::WithSuiteWindowManager<> {};

TEST_F(LocalControlGuiTest, ARunningAppAnswersStateRefusalsAndWindowRequests) {
    AppHome home;
    setSetting(home, "pelicarte.remoteControlInputEnabled", true);
    AppProcess app(home);
    ASSERT_TRUE(app.waitForFirstPaint());

    const ClientRun state = run(home, {"--ui-state"});
    ASSERT_EQ(state.status, 0) << state.err.toStdString();
    EXPECT_TRUE(state.out.contains("\n    \"ok\": true")) << state.out.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(state.out.toUtf8()).object();
    EXPECT_TRUE(answer.value("sessions").isArray());
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                    .match(answer.value("id").toString())
                    .hasMatch());
    EXPECT_TRUE(requestFiles(home, "remotecontrol").isEmpty());

    const ClientRun unfocused = run(home, {"--ui-reading", "on"});
    EXPECT_EQ(unfocused.status, 1);
    EXPECT_EQ(unfocused.err, "remote-control failed: no session is focused; open one first\n");
    const ClientRun wrong = run(home, {"--ui-state"}, {{"PELICARTE_REMOTECTRL_SECRET", "other"}});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, "remote-control failed: wrong secret\n");
    // Settings changed while the app runs count from the next request.
    setSetting(home, "pelicarte.remoteControlInputEnabled", false);
    const ClientRun typed = run(home, {"--ui-type", "echo hi"});
    EXPECT_EQ(typed.status, 1);
    EXPECT_TRUE(typed.err.startsWith("remote-control failed: remote-control input is turned off; "
                                     "enable it on the test computer with "
                                     "`pelicarte.remoteControlInputEnabled=true`"))
        << typed.err.toStdString();

    const ClientRun windows = run(home, {"--list-windows", "--screenshot-self", "/tmp/no.png"});
    ASSERT_EQ(windows.status, 0) << windows.err.toStdString();
    const QStringList lines = windows.out.split('\n', Qt::SkipEmptyParts);
    const qsizetype main = lines.indexOf(QRegularExpression(R"(^\[\d\] Sessions in .*)"));
    ASSERT_GE(main, 0) << windows.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("[0] "));

    const QString full = home.path("full.png");
    const ClientRun whole = run(home, {"--screenshot-self", full, "--window", "sessions in",
                                       "--window-title", "Welcome", "--fullwindow"});
    ASSERT_EQ(whole.status, 0) << whole.err.toStdString();
    EXPECT_EQ(whole.out, full + "\n");
    const QString content = home.path("content.PNG");
    ASSERT_EQ(
        run(home, {"--screenshot-self", content, "--window-index", QString::number(main)}).status,
        0);
    const QImage wholeImage(full);
    const QImage contentImage(content);
    EXPECT_EQ(wholeImage.size(), QSize(1280, 800));
    EXPECT_EQ(contentImage.width(), wholeImage.width());
    EXPECT_LT(contentImage.height(), wholeImage.height()); // no menu bar

    const ClientRun byDefault = run(home, {"--screenshot-self", "--fullwindow"});
    ASSERT_EQ(byDefault.status, 0) << byDefault.err.toStdString();
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(home.path("runtime")) +
                                   R"(/pelicarte-self-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ\.png\n$)")
                    .match(byDefault.out)
                    .hasMatch())
        << byDefault.out.toStdString();
    EXPECT_FALSE(QImage(byDefault.out.trimmed()).isNull());

    const struct {
        QStringList arguments;
        QString error;
    } refusals[] = {
        {{"--screenshot-self", "relative.png"},
         "self-screenshot failed: output path must be absolute\n"},
        {{"--screenshot-self", full, "--window-index", "x"},
         "self-screenshot: --window-index needs a whole number (got x)\n"},
        {{"--screenshot-self", full, "--window-index"},
         "self-screenshot: --window-index needs a whole number (got (missing))\n"},
    };
    for (const auto& [arguments, error] : refusals) {
        const ClientRun refused = run(home, arguments);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, error);
    }
    const ClientRun missed = run(home, {"--screenshot-self", full, "--window", "zzz"});
    EXPECT_EQ(missed.status, 1);
    EXPECT_TRUE(missed.err.startsWith(
        "self-screenshot failed: no window matched title containing \u201Czzz\u201D. "
        "Available: [0] "))
        << missed.err.toStdString();

    QProcess minimize;
    minimize.start("xdotool",
                   {"search", "--sync", "--onlyvisible", "--pid", QString::number(app.pid()),
                    "--name", "Sessions in", "windowminimize"});
    ASSERT_TRUE(minimize.waitForFinished(10000));
    ClientRun minimized;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            minimized = run(home, {"--screenshot-self", full, "--window", "Sessions in"});
            return minimized.status == 1;
        },
        10000));
    EXPECT_TRUE(QRegularExpression("^self-screenshot failed: window \u201CSessions in .*\u201D "
                                   "is minimized; restore it first\n$")
                    .match(minimized.err)
                    .hasMatch())
        << minimized.err.toStdString();

    setSetting(home, "pelicarte.selfScreenshotEnabled", false);
    const ClientRun off = run(home, {"--list-windows"});
    EXPECT_EQ(off.status, 1);
    EXPECT_EQ(off.err, "self-screenshot list failed: self-screenshot feature is turned off\n");
    EXPECT_TRUE(requestFiles(home, "selfshot").isEmpty());
}

// The 15 s waits run side by side: no app at all, an app whose surface was off at launch, and
// a heartbeat kept fresh by the test with no one answering.
TEST_F(LocalControlGuiTest, AClientThatGetsNoAnswerTellsAnAbsentAppFromABusyOne) {
    AppHome absent;
    AppHome surfaceOff;
    AppHome busy;
    setSetting(surfaceOff, "pelicarte.remoteControlEnabled", false);
    AppProcess app(surfaceOff);
    ASSERT_TRUE(app.waitForFirstPaint());
    const QString heartbeat = busy.dataFile("remotecontrol/app-heartbeat");
    QDir().mkpath(busy.dataFile("remotecontrol"));

    std::list<Client> clients;
    Client& noApp = clients.emplace_back(absent, QStringList{"--ui-open", "main"});
    Client& noShot = clients.emplace_back(absent, QStringList{"--list-windows"});
    Client& off = clients.emplace_back(surfaceOff, QStringList{"--ui-state"});
    Client& alive = clients.emplace_back(busy, QStringList{"--ui-state"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile beat(heartbeat);
            if (beat.open(QIODevice::WriteOnly))
                beat.setFileTime(QDateTime::currentDateTimeUtc(),
                                 QFileDevice::FileModificationTime);
            return std::all_of(clients.begin(), clients.end(),
                               [](const Client& client) { return client.isDone(); });
        },
        40000));
    const QString none = "remote-control: no running Pelicarte responded within 15s\n";
    const ClientRun noAppRun = noApp.finish();
    EXPECT_EQ(noAppRun.status, 2);
    EXPECT_EQ(noAppRun.err, none);
    const ClientRun noShotRun = noShot.finish();
    EXPECT_EQ(noShotRun.status, 2);
    EXPECT_EQ(noShotRun.err, "self-screenshot: no running Pelicarte responded within 15s\n");
    const ClientRun offRun = off.finish();
    EXPECT_EQ(offRun.status, 2);
    EXPECT_EQ(offRun.err, none);
    EXPECT_FALSE(QFile::exists(surfaceOff.dataFile("remotecontrol/app-heartbeat")));
    const ClientRun aliveRun = alive.finish();
    EXPECT_EQ(aliveRun.status, 3);
    EXPECT_EQ(aliveRun.err, "remote-control: an Pelicarte app is running (heartbeat fresh) but "
                            "did not respond within 15s\n");
    for (const AppHome* home : {&absent, &surfaceOff, &busy}) {
        EXPECT_TRUE(requestFiles(*home, "remotecontrol").isEmpty());
        EXPECT_TRUE(requestFiles(*home, "selfshot").isEmpty());
    }
}

// The second copy the desktop starts, for a link or plainly, hands over before it could take over:
// the running copy comes forward.
TEST_F(LocalControlGuiTest, ASecondStartGoesToTheRunningCopyWhichComesForward) {
    AppHome home;
    AppProcess app(home);
    ASSERT_TRUE(app.waitForFirstPaint());
    // Minimized again until it stays so: the launch may still be bringing the window forward.
    const auto minimize = [&] {
        return QTest::qWaitFor(
            [&] {
                xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(app.pid()),
                         "--name", "Sessions in", "windowminimize"});
                return mainWindowMinimized(home);
            },
            20000);
    };
    ASSERT_TRUE(minimize());

    // A link that does not carry the channel's secret is refused and changes nothing.
    const ClientRun stranger = run(home, {openLink}, {{"PELICARTE_REMOTECTRL_SECRET", "other"}});
    EXPECT_EQ(stranger.status, 1);
    EXPECT_EQ(stranger.err, "remote-control failed: wrong secret\n");
    EXPECT_TRUE(mainWindowMinimized(home));
    // So is a plain start: the live copy's refusal is said, and that copy stays.
    const ClientRun refused = run(home, {}, {{"PELICARTE_REMOTECTRL_SECRET", "other"}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "Pelicarte is already running and refused to come forward (wrong secret).\n");
    EXPECT_EQ(app.process().state(), QProcess::Running);

    for (const QStringList& arguments : QList<QStringList>{{openLink}, {}}) {
        ASSERT_TRUE(minimize());
        const ClientRun handed = run(home, arguments);
        EXPECT_EQ(handed.status, 0) << handed.err.toStdString();
        EXPECT_EQ(handed.out, "");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const ClientRun active = xdotool({"getactivewindow", "getwindowpid"});
                return active.status == 0 && active.out == QString::number(app.pid());
            },
            10000));
        EXPECT_FALSE(mainWindowMinimized(home)) << arguments.join(' ').toStdString();
        EXPECT_EQ(app.process().state(), QProcess::Running);
    }
}

// A build installed over the running one is another program: it takes over instead of bringing
// the old copy forward.
TEST_F(LocalControlGuiTest, AnotherProgramTakesOverFromTheRunningCopy) {
    AppHome home;
    AppProcess running(home);
    ASSERT_TRUE(running.waitForFirstPaint());
    const QString newer = home.path("newer-pelicarte");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELICARTE_EXECUTABLE), newer));
    QProcess started;
    started.setProcessEnvironment(home.environment());
    started.start(newer, {});
    ASSERT_TRUE(running.waitForExit(30000)) << "the running copy was not asked to quit";
    EXPECT_EQ(running.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(started.state(), QProcess::Running);
    started.kill();
    started.waitForFinished(5000);
}

TEST_F(LocalControlGuiTest, WithNoRunningCopyALinkStartsTheApplication) {
    AppHome home;
    AppProcess app(home, {openLink});
    EXPECT_TRUE(app.waitForFirstPaint());
}

} // namespace local_control_gui_test
} // namespace pelicarte
