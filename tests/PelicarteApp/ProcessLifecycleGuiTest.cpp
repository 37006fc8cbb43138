#include "AppProcess.h"

#include "PelicarteCore/model/BundleInfo.h"

#include "fakes/FakeTelemetryIntake.h"
#include "support/SuiteWindowManager.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace pelicarte {
namespace {

using testing::AppHome;
using testing::AppProcess;

const QSize mainWindowSize(1280, 800);

// `pelicarte` processes on the test's X server, with openbox managing their windows as a desktop
// would.
class ProcessLifecycleGuiTest : public testing::WithSuiteWindowManager<> {};

bool isRunning(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0;
}

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rectangle of the screen where now differs from before; empty when nothing changed.
QRect changedArea(const QImage& before, const QImage& now) {
    QRect changed;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            if (now.pixel(x, y) != before.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

// The ids of the process's visible windows; with sync, once it shows one.
QStringList visibleWindows(qint64 pid, bool sync = false) {
    QProcess search;
    search.start("xdotool", QStringList{"search", "--onlyvisible", "--pid", QString::number(pid)} +
                                (sync ? QStringList{"--sync"} : QStringList{}));
    search.waitForFinished(10000);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The client rectangle of the window in screen coordinates, as xdotool sees it.
QRect clientRectangle(const QString& id) {
    QProcess geometry;
    geometry.start("xdotool", {"getwindowgeometry", "--shell", id});
    geometry.waitForFinished(5000);
    QHash<QString, int> values;
    for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split('\n'))
        values.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

// The client rectangle of the process's window, and its title.
QRect clientRectangle(qint64 pid, QString* title) {
    const QString id = visibleWindows(pid, true).value(0);
    QProcess name;
    name.start("xdotool", {"getwindowname", id});
    name.waitForFinished(5000);
    *title = QString::fromUtf8(name.readAllStandardOutput()).trimmed();
    return clientRectangle(id);
}

// "x,y wxh" of each rectangle.
std::string described(const QList<QRect>& rectangles) {
    QStringList texts;
    for (const QRect& r : rectangles)
        texts << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return texts.join(QStringLiteral("; ")).toStdString();
}

// Where the process's visible windows are, in the order of their places.
QList<QRect> windowPlaces(qint64 pid) {
    QList<QRect> places;
    for (const QString& id : visibleWindows(pid))
        places.append(clientRectangle(id));
    std::sort(places.begin(), places.end(), [](const QRect& a, const QRect& b) {
        return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
    });
    return places;
}

// The id of the visible window with exactly this title, if one shows.
QString windowNamed(const QString& title) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
}

bool nearColour(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3;
}

QImage grabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Keeps the shot in the screenshot folder under the name.
QImage kept(const QImage& shot, const QString& name) {
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    shot.save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/") + name + ".png");
    return shot;
}

// The screen now, kept under the name.
QImage screenshot(const QString& name) {
    return kept(grabScreen(), name);
}

// Whether the splash's gradient fills the window, from its first colour at the top-left corner to
// its second at the bottom-right one. The client rectangle xdotool reports under openbox can be
// off by the frame's few pixels, so both samples stay that far inside, where the gradient is
// still within the tolerance of its end colours.
bool showsSplash(const QImage& shot, const QRect& client) {
    return nearColour(shot.pixelColor(client.topLeft() + QPoint(2, 2)), QColor(0x6B, 0x33, 0xD9)) &&
           nearColour(shot.pixelColor(client.bottomRight() - QPoint(24, 40)),
                      QColor(0xC7, 0x40, 0xB8));
}

TEST_F(ProcessLifecycleGuiTest, VersionRequestWinsOverTheClientModes) {
    AppHome home;
    AppProcess version(home, {"--version", "--ui-state"});
    ASSERT_TRUE(version.waitForExit());
    EXPECT_EQ(version.process().exitCode(), 0);
    EXPECT_TRUE(version.process().readAllStandardOutput().startsWith("Pelicarte "));
}

TEST_F(ProcessLifecycleGuiTest, BareStartShowsTheMainWindowInItsFrame) {
    AppHome home;
    QScreen* const screen = QGuiApplication::primaryScreen();
    const QImage before = screen->grabWindow(0).toImage();
    AppProcess app(home);
    ASSERT_EQ(app.waitForFirstPaint(), mainWindowSize);
    QTest::qWait(1000); // the frame and the content are drawn
    const QImage shot = screen->grabWindow(0).toImage();
    QDir().mkpath(QStringLiteral(PELICARTE_SCREENSHOT_DIR));
    shot.save(QStringLiteral(PELICARTE_SCREENSHOT_DIR "/first-window.png"));

    QString title;
    const QRect client = clientRectangle(app.pid(), &title);
    EXPECT_EQ(title, "Sessions in Default"); // the sidebar titles the window
    EXPECT_EQ(client.size(), mainWindowSize);
    // The frame adds a title bar and thin borders; nothing is drawn beyond them.
    const QRect frame = client.adjusted(-8, -40, 8, 8);
    const QRect changed = changedArea(before, shot);
    EXPECT_TRUE(frame.contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    EXPECT_TRUE(home.logLines().filter("launch v" + BundleInfo::shortVersion()).size() == 1);
}

TEST_F(ProcessLifecycleGuiTest, SignalsQuitThroughTheQuitCommandAndRecordTheWindows) {
    for (const int signal : {SIGTERM, SIGINT}) {
        AppHome home;
        AppProcess app(home);
        ASSERT_TRUE(app.waitForFirstPaint());
        const QString saved = home.dataFile("open-session-windows.json");
        EXPECT_FALSE(QFile::exists(saved));
        ::kill(pid_t(app.pid()), signal);
        ASSERT_TRUE(app.waitForExit());
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(app.process().exitCode(), 0);
        EXPECT_EQ(QJsonDocument::fromJson(fileText(saved)), QJsonDocument(QJsonArray())) << signal;
    }
}

// A running copy keeps no heartbeat and answers no hand-over.
void turnTheControlChannelOff(const AppHome& home) {
    QSettings(home.settingsFile(), QSettings::IniFormat)
        .setValue("pelicarte.remoteControlEnabled", false);
}

// The settings file of a home whose user has seen the tour, so the main window is the only one.
void markTourSeen(const AppHome& home) {
    QSettings(home.settingsFile(), QSettings::IniFormat)
        .setValue("pelicarte.welcomeTourSeen", true);
}

// A copy whose control channel is off cannot answer: the new copy asks it to quit.
TEST_F(ProcessLifecycleGuiTest, ANewCopyTakesOverFromOneThatCannotAnswer) {
    AppHome home;
    turnTheControlChannelOff(home);
    AppProcess first(home);
    ASSERT_TRUE(first.waitForFirstPaint());
    AppProcess second(home);
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    const QByteArray frontmost = fileText(home.dataFile("frontmost-window.json"));
    EXPECT_EQ(QJsonDocument::fromJson(frontmost).array(),
              QJsonArray({QJsonObject({{"main", QJsonObject()}})}))
        << frontmost.toStdString();
    EXPECT_EQ(second.waitForFirstPaint(), mainWindowSize);
}

TEST_F(ProcessLifecycleGuiTest, AStoppedCopyIsKilledAfterTheGracePeriod) {
    AppHome home;
    AppProcess first(home);
    ASSERT_TRUE(first.waitForFirstPaint());
    ::kill(pid_t(first.pid()), SIGSTOP);
    QElapsedTimer clock;
    clock.start();
    AppProcess second(home);
    // Its heartbeat is still fresh: the new copy waits for an answer first.
    ASSERT_TRUE(first.waitForExit(30000));
    EXPECT_EQ(first.process().exitStatus(), QProcess::CrashExit);
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_TRUE(second.waitForFirstPaint());
}

TEST_F(ProcessLifecycleGuiTest, ClosingTheLastWindowEndsTheProcessAsQuitDoes) {
    AppHome home;
    markTourSeen(home);
    AppProcess app(home);
    ASSERT_TRUE(app.waitForFirstPaint());
    QString title;
    clientRectangle(app.pid(), &title);
    const QString window = windowNamed(title);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_EQ(QProcess::execute("xdotool", {"windowactivate", "--sync", window}), 0);
    QProcess::execute("xdotool", {"key", "ctrl+w"});
    ASSERT_TRUE(app.waitForExit(10000));
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0);
    EXPECT_EQ(QJsonDocument::fromJson(fileText(home.dataFile("open-session-windows.json"))),
              QJsonDocument(QJsonArray()));
}

// No desktop restores the windows: the next launch reopens every main window Quit kept, each where
// the user left it.
TEST_F(ProcessLifecycleGuiTest, ARelaunchReopensEveryMainWindowInItsPlace) {
    AppHome home;
    markTourSeen(home);
    QList<QRect> places;
    {
        AppProcess app(home);
        ASSERT_TRUE(app.waitForFirstPaint());
        for (int opened = 2; opened <= 3; ++opened) {
            const QString front = visibleWindows(app.pid(), true).value(0);
            ASSERT_EQ(QProcess::execute("xdotool", {"windowactivate", "--sync", front}), 0);
            QProcess::execute("xdotool", {"key", "ctrl+shift+w"});
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return visibleWindows(app.pid()).size() == opened; }, 10000));
        }
        // Moved and sized by the user, away from where new windows would go.
        const QStringList windows = visibleWindows(app.pid());
        const QList<QRect> wanted{{40, 60, 1000, 700}, {300, 150, 1200, 800}, {520, 70, 960, 640}};
        for (qsizetype i = 0; i < windows.size(); ++i) {
            QProcess::execute("xdotool",
                              {"windowsize", windows[i], QString::number(wanted[i].width()),
                               QString::number(wanted[i].height())});
            QProcess::execute("xdotool", {"windowmove", windows[i], QString::number(wanted[i].x()),
                                          QString::number(wanted[i].y())});
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                places = windowPlaces(app.pid());
                return places.size() == 3 &&
                       std::all_of(places.cbegin(), places.cend(), [&](const QRect& place) {
                           return std::any_of(wanted.cbegin(), wanted.cend(), [&](const QRect& w) {
                               return w.size() == place.size();
                           });
                       });
            },
            10000));
        QTest::qWait(500);
        places = windowPlaces(app.pid());
        ::kill(pid_t(app.pid()), SIGTERM);
        ASSERT_TRUE(app.waitForExit());
    }
    AppProcess again(home);
    ASSERT_TRUE(again.waitForFirstPaint());
    QList<QRect> reopened;
    const bool inPlace =
        QTest::qWaitFor([&] { return (reopened = windowPlaces(again.pid())) == places; }, 10000);
    EXPECT_TRUE(inPlace) << described(reopened) << " where it quit with " << described(places);
    QTest::qWait(500); // the windows are drawn
    screenshot("main-windows-reopened");
}

// Where the running copy cannot answer a hand-over, an older copy does not take over from it.
TEST_F(ProcessLifecycleGuiTest, ACopyOlderThanTheRunningOneIsRefused) {
    AppHome home;
    turnTheControlChannelOff(home);
    // The shell starts first; the program it later becomes keeps the shell's start time.
    QProcess older;
    older.setProcessEnvironment(home.environment());
    older.start("sh", {"-c", "read go && exec \"$0\"", QStringLiteral(PELICARTE_EXECUTABLE)});
    ASSERT_TRUE(older.waitForStarted());
    QTest::qWait(100);
    AppProcess running(home);
    ASSERT_TRUE(running.waitForFirstPaint());

    older.write("go\n");
    ASSERT_TRUE(older.waitForFinished(10000));
    EXPECT_EQ(older.exitCode(), 1);
    EXPECT_EQ(older.readAllStandardError(),
              "Pelicarte refused to launch while another copy still owns its files.\n");
    EXPECT_EQ(home.logLines()
                  .filter("launch refused because another Pelicarte process did not relinquish "
                          "ownership")
                  .size(),
              1);
    QTest::qWait(300);
    EXPECT_TRUE(isRunning(running.pid()));
    EXPECT_EQ(running.process().state(), QProcess::Running);
}

TEST_F(ProcessLifecycleGuiTest, AnUnusableInstanceFolderStopsTheLaunch) {
    AppHome home;
    QFile blocker(home.path("runtime/pelicarte-instances"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppProcess app(home);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_NE(app.process().exitCode(), 0);
    const QByteArray error = app.standardError();
    EXPECT_TRUE(error.startsWith("Pelicarte could not check for another running copy: "))
        << error.toStdString();
    EXPECT_EQ(home.logLines().filter("Pelicarte could not check for another running copy").size(),
              1);
}

// The telemetry events the intake has received so far.
QList<QJsonObject> receivedEvents(const fakes::FakeTelemetryIntake& intake) {
    QList<QJsonObject> events;
    for (const auto& request : intake.requests())
        for (const QJsonValue& event :
             QJsonDocument::fromJson(request.body).object().value("events").toArray())
            events << event.toObject();
    return events;
}

TEST_F(ProcessLifecycleGuiTest, TheLaunchAfterACrashReportsTheMarkerAndTheLastPeak) {
    AppHome home;
    fakes::FakeTelemetryIntake intake;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue("telemetry.enabled", true);
        settings.setValue("telemetry.intakeAddress", intake.address());
    }
    AppProcess crashing(home);
    ASSERT_TRUE(crashing.waitForFirstPaint());
    // The run's first memory sample reaches the settings file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fileText(home.settingsFile()).contains("PelicarteLastRunPeakFootprintGB"); },
        10000));
    ::kill(pid_t(crashing.pid()), SIGSEGV);
    ASSERT_TRUE(crashing.waitForExit());
    EXPECT_EQ(crashing.process().exitStatus(), QProcess::CrashExit);

    AppProcess next(home);
    ASSERT_TRUE(next.waitForFirstPaint());
    // Events leave once the oldest has waited a minute.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedEvents(intake).size() >= 2; }, 150000));
    QList<QJsonObject> crashes;
    QList<QJsonObject> launches;
    for (const QJsonObject& event : receivedEvents(intake)) {
        if (event.value("event_type") == "crash_marker")
            crashes << event;
        if (event.value("event_type") == "app_launch")
            launches << event;
    }
    EXPECT_EQ(crashes.size(), 1);
    ASSERT_FALSE(launches.isEmpty());
    EXPECT_TRUE(launches.last().value("context").toObject().contains("last_run_peak_footprint_gb"));
}

// A first launch shows the splash, then the tour; skipping the tour records it, and the next
// launch shows the brief splash and no tour.
TEST_F(ProcessLifecycleGuiTest, AFreshHomeShowsTheSplashThenTheTourOnce) {
    AppHome home;
    const QString tourTitle = QStringLiteral("Welcome to Pelicarte");
    {
        AppProcess app(home);
        ASSERT_TRUE(app.waitForFirstPaint());
        QString title;
        const QRect client = clientRectangle(app.pid(), &title);
        // The splash comes before the tour, however long a busy machine takes to fade it in.
        QImage shot;
        QString tour;
        bool splashed = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                splashed = showsSplash(shot = grabScreen(), client);
                return splashed || !(tour = windowNamed(tourTitle)).isEmpty();
            },
            20000));
        EXPECT_TRUE(splashed) << "the tour showed first";
        kept(shot, "onboarding-splash");

        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !(tour = windowNamed(tourTitle)).isEmpty(); }, 20000));
        // The splash fades out as the tour comes.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !showsSplash(screenshot("onboarding-tour-step-1"), client); }, 10000));
        const QString settings = home.settingsFile();
        EXPECT_FALSE(
            QSettings(settings, QSettings::IniFormat).value("pelicarte.welcomeTourSeen").toBool());

        // Pressed on the keyboard while the tour has the focus. Sent to the tour's window
        // instead, xdotool posts the press through XTest but the release as an event to a window
        // that the press has closed: the key stays down and repeats into later tests' windows.
        ASSERT_EQ(QProcess::execute("xdotool", {"windowfocus", "--sync", tour}), 0);
        QProcess::execute("xdotool", {"key", "Escape"});
        // The tour records itself as seen at once; a busy machine takes longer to unmap it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowNamed(tourTitle).isEmpty(); }, 20000));
        EXPECT_TRUE(
            QSettings(settings, QSettings::IniFormat).value("pelicarte.welcomeTourSeen").toBool());
        ::kill(pid_t(app.pid()), SIGTERM);
        ASSERT_TRUE(app.waitForExit());
    }
    AppProcess again(home);
    ASSERT_TRUE(again.waitForFirstPaint());
    QString title;
    const QRect client = clientRectangle(again.pid(), &title);
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor([&] { return showsSplash(shot = grabScreen(), client); }, 10000));
    kept(shot, "onboarding-brief-splash");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !showsSplash(screenshot("onboarding-second-launch"), client); }, 10000));
    QTest::qWait(1500); // well past the 0.6 s after which an unseen tour would open
    EXPECT_TRUE(windowNamed(tourTitle).isEmpty());
}

} // namespace
} // namespace pelicarte
