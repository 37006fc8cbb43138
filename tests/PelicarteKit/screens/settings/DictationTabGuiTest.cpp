/*
 * Tests the dictation settings page inside a full settings window, with system-wide shortcuts
 * grabbed from X11. The rig puts a model, a shortcut controller and the window on one settings
 * store; calling open() again rebuilds the controller and window, which plays the part of a
 * restart. Tests act through widgets, preferences or the account gateway, then read the labels,
 * the toggle count and the written settings. Key presses come from xdotool, outside Qt, so their
 * effects have to be waited for.
 */
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "support/OnboardingScreenshots.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/settings/DictationShortcutCard.h"
#include "PelicarteKit/screens/settings/DictationTab.h"
#include "PelicarteKit/screens/settings/PreferenceSwitch.h"
#include "PelicarteKit/screens/settings/SettingsView.h"

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

namespace dictation_tab_gui_test {

// The keys go through the X server, so a system-wide grab can catch them. Success means that they
// were sent, not that the shortcut has fired. A failed ASSERT leaves this helper, not the calling
// test.
void pressKeys(const QString& keys) {
    ASSERT_EQ(QProcess::execute("xdotool", {"key", keys}), 0) << keys.toStdString();
}

// The Dictation tab over a model and a shortcut controller of its own, both on the rig's
// standard defaults, with a real X11 monitor.
class DictationRig {
public:
    DictationRig() {
        model = &fixture.make();
        open();
    }

    void open() {
        // The old window goes first because its page was built on the old shortcut controller,
        // which is replaced below.
        window.reset();
        DefaultsStore& defaults = *fixture.dependencies.standardDefaults;
        hotkey = std::make_unique<TerminalDictationHotkey>(defaults, defaults,
                                                           std::make_unique<GlobalHotkeyMonitor>());
        // Called once the assignment has destroyed the previous controller, so two of them do not
        // register the same keys.
        hotkey->applyRegistration();
        // The toggle belongs to the controller, so it has to be set again after each rebuild. The
        // count itself carries on across open().
        hotkey->setActiveToggle(QStringLiteral("viewed-pane"), [this] { ++toggles; });
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Settings"));
        // The window is the view's parent and deletes it, so view is a plain pointer that becomes
        // stale when window is reset.
        view = new SettingsView(settingsViewServices(*model, *hotkey), window.get());
        window->resize(SettingsView::baseSize);
        view->tabs().setCurrentWidget(&tab());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    DictationTab& tab() const { return *view->findChild<DictationTab*>(); }
    DictationShortcutCard& card() const { return *tab().findChild<DictationShortcutCard*>(); }
    QString status() const {
        // Lets pending events run first, so the text is read after any queued update.
        QTest::qWait(0);
        return tab().findChild<QLabel*>("dictationStatusText")->text();
    }
    QString silenceValue() const { return tab().findChild<QLabel*>("silenceValue")->text(); }
    bool pickerShown() const {
        // isHidden() tells whether the row itself was hidden. isVisible() would also be false when
        // a parent is not shown.
        return !tab().findChild<QWidget*>("dictationShortcutPickerRow")->isHidden();
    }
    void shot(const QString& name) const {
        QTest::qWait(20);
        pelicarte::testing::keepScreenshot(window->grab().toImage(),
                                           QStringLiteral("dictation-") + name);
    }

    AppModelFixture fixture;
    AppModel* model = nullptr;
    // Declared before window, so it is destroyed after the page that uses it.
    std::unique_ptr<TerminalDictationHotkey> hotkey;
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
    int toggles = 0;
};

TEST(DictationTabGuiTest, TheStatusLineFollowsTheAccountAndASignInWhileOpen) {
    DictationRig rig;
    const pelicarte::testing::IsolatedGatewaySession& gateway = rig.fixture.gateway;
    EXPECT_EQ(rig.status(), "Sign in on the Account tab to turn on cloud transcription.");
    PreferenceSwitch& cloud = *rig.tab().findChild<PreferenceSwitch*>("cloudDictationSwitch");
    // The switch shows the preference, not the account state, so it is on and usable while signed
    // out.
    EXPECT_TRUE(cloud.isChecked());
    EXPECT_TRUE(cloud.isEnabled());
    rig.shot("signed-out");

    // A sign-in completes while the window stays open: the notification rebuilds the line.
    const int tick = rig.tab().statusTick();
    gateway.signIn(QStringLiteral("pk_live_key"));
    // Exactly one more: a sign-in must rebuild the line once, and the test allows no extra wait
    // for it.
    EXPECT_EQ(rig.tab().statusTick(), tick + 1);
    EXPECT_EQ(rig.status(), "Signed in — cloud transcription is available.");
    rig.shot("signed-in");

    gateway.expire();
    // Changed through the model and not by a click, so the open switch has to follow the
    // preference.
    rig.model->preferencesAsking().setSwitch(Preferences::Switch::preferCloudDictation, false);
    EXPECT_EQ(rig.status(), "Your session expired — sign in again on the Account tab to use "
                            "cloud transcription.");
    EXPECT_FALSE(cloud.isChecked());
    EXPECT_TRUE(cloud.isEnabled());
    // An expired session does not lock the switch: the click turns the preference back on and it
    // is written to the store.
    cloud.click();
    EXPECT_TRUE(rig.model->preferencesService().preferCloudDictation().get());
    EXPECT_TRUE(rig.fixture.writtenStandard()->value("pelicarte.preferCloudDictation").toBool());
    rig.shot("expired");
}

TEST(DictationTabGuiTest, TheSilenceStepperGoesByFiveFromNeverToAnHour) {
    DictationRig rig;
    QSpinBox& stepper = rig.tab().silenceStepper();
    Preferences& preferences = rig.model->preferencesService();
    const Published<qint64>& minutes = preferences.dictationSilenceTimeoutMinutes();
    EXPECT_EQ(minutes.get(), 15);
    EXPECT_EQ(rig.silenceValue(), "15 min");
    stepper.setFocus();
    // Two steps down from 15 go to 10 and then 5.
    QTest::keyClick(&stepper, Qt::Key_Down);
    QTest::keyClick(&stepper, Qt::Key_Down);
    EXPECT_EQ(minutes.get(), 5);
    EXPECT_EQ(rig.silenceValue(), "5 min");
    EXPECT_EQ(stepper.text(), "5 min");
    QTest::keyClick(&stepper, Qt::Key_Down);
    // The first press went from 5 to 0, and this one must stay at 0, which is shown as "Never".
    QTest::keyClick(&stepper, Qt::Key_Down);
    EXPECT_EQ(minutes.get(), 0);
    EXPECT_EQ(rig.silenceValue(), "Never");
    EXPECT_EQ(stepper.text(), "Never");
    rig.shot("never");
    // Jumps to the upper end through the preferences. The stepper has to pick up 60, and the Up
    // key must then change nothing.
    preferences.setDictationSilenceTimeoutMinutes(60);
    QTest::keyClick(&stepper, Qt::Key_Up);
    EXPECT_EQ(minutes.get(), 60);
    EXPECT_EQ(
        rig.fixture.writtenStandard()->value("pelicarte.dictationSilenceTimeoutMinutes").toInt(),
        60);
}

TEST(DictationTabGuiTest, TheShortcutSwitchGrabsTheChosenKeysAndSurvivesARestart) {
    DictationRig rig;
    DictationShortcutCard& card = rig.card();
    EXPECT_FALSE(card.shortcutSwitch().isChecked());
    EXPECT_FALSE(rig.pickerShown());
    rig.shot("shortcut-off");
    pressKeys("super+shift+r");
    // Nothing is expected, so there is no condition to wait for; the pause gives a wrongly held
    // grab time to show itself.
    QTest::qWait(100);
    EXPECT_EQ(rig.toggles, 0);

    card.shortcutSwitch().click();
    EXPECT_TRUE(rig.pickerShown());
    EXPECT_EQ(card.picker().currentData().toString(), "command-shift-r");
    EXPECT_EQ(card.picker().currentText(), "Super + Shift + R   Shift+Super+R");
    rig.shot("shortcut-on");
    pressKeys("super+shift+r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.toggles == 1; }, 3000));

    // Choosing another combination moves the grab at once.
    const int index = card.picker().findData(QStringLiteral("control-option-space"));
    card.picker().setCurrentIndex(index);
    // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so the test
    // emits it by hand.
    Q_EMIT card.picker().activated(index);
    EXPECT_EQ(rig.hotkey->selectedHotkey().get().id, "control-option-space");
    // The old combination must have been let go, so the count stays at 1.
    pressKeys("super+shift+r");
    QTest::qWait(200);
    EXPECT_EQ(rig.toggles, 1);
    pressKeys("ctrl+alt+space");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.toggles == 2; }, 3000));

    auto written = rig.fixture.writtenStandard();
    EXPECT_TRUE(written->value("pelicarte.dictationHotkeyEnabled").toBool());
    EXPECT_EQ(written->value("pelicarte.dictationHotkeyId").toString(), "control-option-space");

    // After a restart both come back; off releases the grab and hides the picker.
    rig.open();
    EXPECT_TRUE(rig.card().shortcutSwitch().isChecked());
    EXPECT_EQ(rig.card().picker().currentData().toString(), "control-option-space");
    // The reopened controller must grab the stored combination by itself, before anything on the
    // page is touched. The count goes from 2 to 3.
    pressKeys("ctrl+alt+space");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.toggles == 3; }, 3000));
    rig.card().shortcutSwitch().click();
    EXPECT_FALSE(rig.pickerShown());
    pressKeys("ctrl+alt+space");
    QTest::qWait(200);
    EXPECT_EQ(rig.toggles, 3);
    EXPECT_FALSE(rig.fixture.writtenStandard()->value("pelicarte.dictationHotkeyEnabled").toBool());

    // Turned on again so that the audit runs with the picker row showing.
    rig.card().shortcutSwitch().click();
    const auto audit = pelicarte::testing::auditAccessibility(*rig.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

} // namespace dictation_tab_gui_test

namespace dictation_tab_gui_test {

// Without X11 the switch cannot reserve keys: it is disabled and the sentence says why. Under X11
// the test runs itself again on the offscreen platform.
TEST(DictationTabGuiTest, OutsideX11TheShortcutSwitchIsDisabledAndSaysWhy) {
    // The platform is fixed once the application starts, so another one needs a new process. In
    // the child the name is offscreen, so it skips this branch and does not start a further child.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        // Puts standard output and errors in one stream, so readAll() shows both when the child
        // fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=DictationTabGuiTest.OutsideX11*"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    DictationRig rig;
    EXPECT_FALSE(rig.card().shortcutSwitch().isEnabled());
    auto* const why = rig.card().findChild<QLabel*>("shortcutUnavailable");
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->text().startsWith("System-wide shortcuts need an X11 desktop;"))
        << why->text().toStdString();
}

} // namespace dictation_tab_gui_test
