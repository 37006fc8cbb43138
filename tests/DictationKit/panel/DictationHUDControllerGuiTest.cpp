#include "DictationKit/panel/DictationHUDController.h"

#include "../desktop/TypingTargetProcess.h"
#include "DictationKit/desktop/DesktopWindows.h"
#include "DictationKit/panel/DictationHUDLevelBar.h"
#include "DictationKit/panel/DictationHUDView.h"
#include "DictationKit/panel/MeetingElapsedLabel.h"
#include "DictationKit/panel/RecordingPulseDot.h"
#include "support/AccessibilityAudit.h"
#include "support/WindowManagerSuite.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

using dictation::DesktopWindows;
using dictation::DictationHUDController;
using dictation::DictationHUDLevelBar;
using dictation::DictationHUDState;
using dictation::DictationHUDView;
using dictation::LiveAudioDiagnostic;
using dictation::MeetingElapsedLabel;
using dictation::RecordingPulseDot;
using dictation::testing::TypingTargetProcess;

namespace {

// Stands for the engine, which the controller holds weakly.
struct Engine {
    // Only this object's lifetime tells the controller whether the engine is alive. The counters
    // sit outside it, so they can still be read after it is reset.
    std::unique_ptr<QObject> object = std::make_unique<QObject>();
    int stops = 0;
    int dismissals = 0;
};

// The callbacks hold the engine by reference, so it has to exist whenever a button is clicked,
// even after its inner object is gone.
void attach(DictationHUDController& controller, Engine& engine) {
    controller.attach(
        engine.object.get(), "Dictation",
        {.stop = [&engine] { ++engine.stops; }, .dismiss = [&engine] { ++engine.dismissals; }});
}

// The base state that tests copy and alter. Its peak of 0.08 gives a level bar reading of 0.08 × 5
// = 0.4.
const DictationHUDState listening{
    .isRecording = true,
    .statusMessage = "Listening… Tap the shortcut again to stop.",
    .audioDiagnostic = LiveAudioDiagnostic{0.08f, 32000},
    .hotkeyDisplayShortcut = "Shift+Super+R",
};

QString saveScreenshot(QWidget& window, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    // grab renders the widget itself, so windows lying over the panel do not appear in the
    // picture.
    window.grab().save(path);
    return path;
}

// Returns the text if a label shows it, otherwise an empty string, so callers test with isEmpty.
QString labelText(const DictationHUDView& view, const QString& text) {
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        // Labels belonging to another state may exist but be hidden; they must not count as a
        // match.
        if (label->isVisibleTo(&view) && label->text() == text)
            return label->text();
    }
    return {};
}

// A 32-bit property of a window, read over a connection of the test's own.
QList<quint32> windowProperty(quint32 window, const char* name, xcb_atom_t type) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    // The length argument of 64 counts 32-bit units, whereas the reply's value length is in bytes,
    // hence the division by 4 below.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom ? atom->atom : 0, type, 0, 64),
        nullptr);
    QList<quint32> words;
    if (reply) {
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply));
        // The values point into the reply's memory, so they are copied before the reply is freed.
        // Without a reply the list stays empty.
        words = QList<quint32>(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    free(atom);
    xcb_disconnect(connection);
    return words;
}

QList<QByteArray> windowStates(quint32 window) {
    QList<QByteArray> names;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // Atoms are numbered per X server, not per connection, so values read over one connection can
    // be named over another.
    for (quint32 atom : windowProperty(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        xcb_get_atom_name_reply_t* name =
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
        // The name in the reply has no terminating zero, so its length must be passed along.
        names.append(QByteArray(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
        free(name);
    }
    xcb_disconnect(connection);
    return names;
}

// Shows the panel and waits for its exposure; a window mapped while the window manager is busy
// may miss its first one, so it is shown once more.
bool showExposed(DictationHUDController& controller) {
    controller.setVisible(true);
    // The window is null while no engine is attached; that is reported as a failure instead of
    // being waited on.
    DictationHUDView* const panel = controller.window();
    if (!panel)
        return false;
    if (QTest::qWaitForWindowExposed(panel, 5000))
        return true;
    // Hiding first makes the second call map the window again, which brings a new exposure. The
    // two waits together can take 20 seconds.
    controller.setVisible(false);
    controller.setVisible(true);
    return QTest::qWaitForWindowExposed(panel, 15000);
}

class DictationHUDControllerGuiTest : public pelicarte::testing::WindowManagerSuite {};

} // namespace

TEST_F(DictationHUDControllerGuiTest, ThePanelFloatsTopRightWithoutTakingTheFocus) {
    TypingTargetProcess target;
    ASSERT_TRUE(target.waitUntilReady());
    // Another process has to hold the focus before the panel appears, or there would be nothing
    // for the panel to steal.
    ASSERT_TRUE(target.activate());
    DictationHUDController controller;
    // Asking for visibility before an engine is attached creates no window.
    controller.setVisible(true);
    EXPECT_EQ(controller.window(), nullptr);

    Engine engine;
    attach(controller, engine);
    controller.setState(listening);
    ASSERT_TRUE(showExposed(controller));
    DictationHUDView* panel = controller.window();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->width(), 320);
    // The panel sits 16 pixels in from the top and right edges of the available area, which leaves
    // out space reserved by docks and bars.
    EXPECT_EQ(panel->geometry().right(), area.right() - 16);
    EXPECT_EQ(panel->geometry().top(), area.top() + 16);
    // Focus changes arrive asynchronously; the pause gives a wrongly taken focus time to show up
    // before the check.
    QTest::qWait(300);
    EXPECT_EQ(DesktopWindows().activeWindow(), target.window());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Openbox keeps a window on every desktop by its desktop number, not by the sticky state.
    const auto window = quint32(panel->winId());
    // The value 0xffffffff means all desktops. The window manager sets it in its own time, so the
    // property is polled.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return windowProperty(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) ==
                   QList<quint32>{0xffffffff};
        },
        3000));
    const QList<QByteArray> states = windowStates(window);
    for (const char* state :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(states.contains(state)) << state << " in " << states.join(' ').toStdString();

    // Dragged by its background, hidden and shown again: the same panel where the user left it.
    const QPoint grip(160, panel->height() - 4);
    QTest::mousePress(panel, Qt::LeftButton, {}, grip);
    // Subtracting (200, -150) moves the pointer 200 pixels left and 150 down.
    QTest::mouseMove(panel, grip - QPoint(200, -150));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, grip - QPoint(200, -150));
    // The right edge starts 16 pixels from the area's edge and should end about 216 away, so a
    // threshold of 100 tells a real move from the starting place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->geometry().right() < area.right() - 100; }));
    const QPoint moved = panel->pos();
    controller.setVisible(false);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(showExposed(controller));
    EXPECT_EQ(controller.window(), panel);
    // The window manager may place a newly mapped window first, so the old position is awaited
    // rather than read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->pos() == moved; }, 3000));
    EXPECT_EQ(DesktopWindows().activeWindow(), target.window());
}

TEST_F(DictationHUDControllerGuiTest, TheButtonsReachTheEngineOnlyWhileItLives) {
    DictationHUDController controller;
    Engine engine;
    attach(controller, engine);
    controller.setState(listening);
    controller.setVisible(true);
    DictationHUDView* panel = controller.window();
    ASSERT_NE(panel, nullptr);
    // The buttons are found by type alone: the stop button is the push button and the hide button
    // is the tool button. Adding another of either type to the panel could change which one is
    // found.
    auto* stop = panel->findChild<QPushButton*>();
    auto* hide = panel->findChild<QToolButton*>();
    ASSERT_TRUE(stop && hide);
    EXPECT_EQ(hide->toolTip(), "Hide this floating panel. Restore it from Settings.");
    stop->click();
    hide->click();
    EXPECT_EQ(engine.stops, 1);
    EXPECT_EQ(engine.dismissals, 1);
    // Hiding is the host's call: the panel stays.
    EXPECT_TRUE(panel->isVisible());

    // Destroying the object ends the engine's life for the controller. Clicks after this must not
    // reach the callbacks, so both counts stay at 1.
    engine.object.reset();
    stop->click();
    hide->click();
    EXPECT_EQ(engine.stops, 1);
    EXPECT_EQ(engine.dismissals, 1);
    // Losing the engine does not discard the panel: it can still be hidden and shown, and remains
    // the same window.
    controller.setVisible(false);
    controller.setVisible(true);
    EXPECT_EQ(controller.window(), panel);
}

// The panel never takes the focus; where the view sits in a window that does, the keyboard
// reaches both buttons and Escape stops.
TEST_F(DictationHUDControllerGuiTest, TheKeyboardReachesTheButtonsOfAFocusableView) {
    int stops = 0;
    DictationHUDView view("Dictation", {.stop = [&stops] { ++stops; }, .dismiss = [] {}});
    view.setWindowTitle("Dictation");
    view.setState(listening);
    ASSERT_TRUE(pelicarte::testing::SuiteWindowManager::showExposed(view));
    const auto audit = pelicarte::testing::auditAccessibility(view);
    EXPECT_TRUE(audit.passed()) << audit.report();
    // Tab visits exactly two widgets, the two buttons named below.
    EXPECT_EQ(audit.tabOrder.size(), 2);
    EXPECT_EQ(view.findChild<QPushButton*>()->accessibleName(), "Stop");
    EXPECT_EQ(view.findChild<QToolButton*>()->accessibleName(), "Hide");
    // The key goes to the view and not to a button, so the view itself has to turn Escape into a
    // stop.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(stops, 1);
}

// One panel is taken through its states in turn, so each step also shows that nothing from the
// previous state lingers where it is checked. The pictures are for viewing; only the meeting
// picture is read back.
TEST_F(DictationHUDControllerGuiTest, ScreenshotsOfListeningFinishingAndAMeeting) {
    DictationHUDController controller;
    Engine engine;
    attach(controller, engine);
    controller.setState(listening);
    ASSERT_TRUE(showExposed(controller));
    DictationHUDView* panel = controller.window();
    EXPECT_FALSE(labelText(*panel, "Dictation is listening").isEmpty());
    auto* bar = panel->findChild<DictationHUDLevelBar*>();
    EXPECT_NEAR(bar->level(), 0.4, 1e-6);
    QTest::qWait(200);
    saveScreenshot(*panel, "hud-listening");

    DictationHUDState finishing = listening;
    finishing.isRecording = false;
    finishing.statusMessage = "Finishing up…";
    // Without a diagnostic the bar must fall to 0 and not hold its last level.
    finishing.audioDiagnostic.reset();
    controller.setState(finishing);
    EXPECT_FALSE(labelText(*panel, "Dictation is finishing up").isEmpty());
    EXPECT_EQ(bar->level(), 0);
    QTest::qWait(200);
    saveScreenshot(*panel, "hud-finishing");

    // Peaks of 0.01 and 0.02: 5 % grey, then 10 % green.
    DictationHUDState quiet = listening;
    quiet.audioDiagnostic = LiveAudioDiagnostic{0.01f, 0};
    controller.setState(quiet);
    EXPECT_NEAR(bar->level(), 0.05, 1e-6);
    // The colour for no diagnostic serves as the grey reference, so the shade is not repeated
    // here.
    EXPECT_EQ(bar->fillColor(), DictationHUDLevelBar::colorFor(std::nullopt));
    quiet.audioDiagnostic = LiveAudioDiagnostic{0.02f, 0};
    controller.setState(quiet);
    EXPECT_NEAR(bar->level(), 0.1, 1e-6);
    EXPECT_EQ(bar->fillColor(), QColor(0x34, 0xc7, 0x59));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    DictationHUDState meeting = listening;
    meeting.isMeetingRecording = true;
    meeting.statusMessage = "Recording the meeting to meeting-2026-12-19.md";
    // 12 × 3600 + 34 × 60 + 56 = 45296 seconds, which the clock shows as 12:34:56.
    meeting.meetingStartedAt = now.addSecs(-45296);
    auto* clock = panel->findChild<MeetingElapsedLabel*>();
    // The clock is frozen before the state is applied; with a running clock the text could already
    // read one second more.
    clock->setClock([now] { return now; });
    controller.setState(meeting);
    EXPECT_EQ(clock->text(), "12:34:56");
    EXPECT_EQ(clock->accessibleName(), "Recording for 12:34:56");
    EXPECT_TRUE(panel->findChild<RecordingPulseDot*>()->isVisible());
    EXPECT_FALSE(labelText(*panel, "Recording meeting").isEmpty());
    // The meeting has no topic yet, so a placeholder stands in its place.
    EXPECT_FALSE(labelText(*panel, "Detecting topic…").isEmpty());
    auto* stop = panel->findChild<QPushButton*>();
    EXPECT_EQ(stop->text(), "Stop Recording");
    QTest::qWait(300);
    const QString meetingShot = saveScreenshot(*panel, "hud-meeting");
    // The Stop Recording button is red.
    const QImage image(meetingShot);
    // The point lies 4 pixels inside the button's left edge at half height, so it samples the fill
    // and not the caption. The wide limits on red and green accept any clearly red shade.
    const QPoint centre = stop->mapTo(panel, QPoint(4, stop->height() / 2));
    const QColor pixel = image.pixelColor(centre * image.devicePixelRatio());
    EXPECT_GT(pixel.red(), 200);
    EXPECT_LT(pixel.green(), 100);

    meeting.meetingTopic = "Quarterly planning and the release date";
    controller.setState(meeting);
    EXPECT_FALSE(labelText(*panel, "Quarterly planning and the release date").isEmpty());
    QTest::qWait(200);
    saveScreenshot(*panel, "hud-meeting-topic");
}
