/*
 * Exercises the terminal tab of the settings window: the launcher rows, the default launcher, the
 * administrator card and the preference switches. The rows show drafts, which may differ from the
 * saved launchers until a commit by Return, by leaving the tab, by closing the window or by a
 * direct call. The rig seeds the preferences first and opens the window afterwards, and the window
 * can be opened again on a new model to stand for a restart. Checks compare three things: the
 * drafts on screen, the values in the model and what reached the defaults store.
 */
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "support/OnboardingScreenshots.h"
#include <QFile>

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/settings/PreferenceSwitch.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/screens/settings/TerminalTab.h"
#include "PelicarteKit/servers/SharedServerViewer.h"

#include "support/AccessibilityAudit.h"
#include "support/model/AppModelFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::saveServers;

namespace terminal_tab_gui_test {

// Every call makes a new id, so two launchers with equal label and command are still different
// entries.
TerminalLauncher launcher(const QString& label, const QString& command) {
    return {QUuid::createUuid(), label, command};
}

// Holds one model and one settings window open on the terminal tab. Row numbers in its helpers are
// positions in the draft order, not in the saved list, which can be shorter because blank rows are
// left out.
class TerminalRig {
public:
    explicit TerminalRig(QList<TerminalLauncher> launchers = {launcher("Claude", "claude"),
                                                              launcher("Codex", "codex")}) {
        model = &fixture.make();
        Preferences& prefs = model->preferencesService();
        // The launchers go in before the default is chosen, so the id chosen next already belongs
        // to a saved launcher.
        prefs.replaceTerminalLaunchers(launchers);
        // An empty list gives no default, which also keeps launchers[0] from being read when there
        // is none.
        prefs.chooseDefaultLauncher(launchers.isEmpty() ? std::nullopt
                                                        : std::optional(launchers[0].id));
        open();
    }

    // Builds the window on whatever model currently points to. The restart test relies on this: it
    // drops the window, replaces the model and calls this again.
    void open() {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Settings"));
        view = new SettingsView(settingsViewServices(*model), window.get());
        window->resize(SettingsView::baseSize);
        view->tabs().setCurrentWidget(&tab());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    TerminalTab& tab() const { return *view->findChild<TerminalTab*>(); }
    QList<QWidget*> rows() const {
        // In the order of the drafts they show.
        QList<QWidget*> shown;
        // findChildren() follows the widget tree, which need not match the display order, so the
        // rows are matched to drafts by their launcherId property. Rows that are hidden themselves
        // are skipped, but isHidden() stays false for a row whose page is merely not the current
        // one.
        const QList<QWidget*> all = tab().findChildren<QWidget*>("launcherRow");
        for (const TerminalLauncher& draft : tab().drafts())
            for (QWidget* row : all)
                if (!row->isHidden() && row->property("launcherId").toUuid() == draft.id)
                    shown.append(row);
        return shown;
    }
    // The row must be below rows().size(); callers that add rows count on the new one being last.
    QLineEdit& field(int row, const char* name) const {
        return *rows().at(row)->findChild<QLineEdit*>(name);
    }
    QToolButton& button(int row, const char* name) const {
        return *rows().at(row)->findChild<QToolButton*>(name);
    }
    // Replaces the text with key presses, because setText() does not emit textEdited() as real
    // typing does. An empty text sends no keys after the Backspace and so leaves the field empty.
    void type(int row, const char* name, const QString& text) const {
        QLineEdit& edit = field(row, name);
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, text);
    }
    void press(const char* name) const { tab().findChild<QPushButton*>(name)->click(); }
    // Refers to the model's own list, so a test that needs the earlier state has to copy it.
    const QList<TerminalLauncher>& saved() const {
        return model->preferences().terminalLaunchers().get();
    }
    std::optional<QUuid> savedDefault() const {
        return model->preferences().defaultLauncherId().get();
    }
    void shot(const QString& name) const {
        QTest::qWait(20);
        pelicarte::testing::keepScreenshot(window->grab().toImage(),
                                           QStringLiteral("terminal-") + name);
    }

    // Comes before the window so that it outlives it: members are destroyed in reverse order, and
    // the view uses services of the fixture's model.
    AppModelFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<QWidget> window;
    SettingsView* view = nullptr;
};

// Leaves the ids out, so lists can be compared after a reset has replaced them. An empty command
// shows as a trailing equals sign, as in "Shell=".
QStringList labels(const QList<TerminalLauncher>& launchers) {
    QStringList made;
    for (const TerminalLauncher& each : launchers)
        made.append(each.label + "=" + each.command);
    return made;
}

// The set, in order, that both a reset and a commit of only blank rows are expected to save.
const QStringList builtIns{"Claude=claude", "Codex=codex", "Gemini=gemini", "Qwen=qwen",
                           "Grok=grok"};

// Follows drafts from a blank row to the stored value. Trimming applies to what is saved, not to
// the text on screen, and a row is dropped only when both of its fields are blank.
TEST(TerminalTabGuiTest, AddAgentSavesNothingAndReturnSavesTrimmedWhileTheFieldsKeepTheirSpaces) {
    TerminalRig rig;
    const QList<TerminalLauncher> before = rig.saved();
    rig.shot("two-launchers");
    rig.press("addAgentButton");
    ASSERT_EQ(rig.rows().size(), 3);
    EXPECT_EQ(rig.saved(), before);
    // Leaving the tab and coming back keeps the blank row on screen.
    rig.view->tabs().setCurrentIndex(0);
    // Leaving the tab commits, so this also shows that a blank draft is left out of the saved list
    // without losing its row.
    rig.view->tabs().setCurrentWidget(&rig.tab());
    ASSERT_EQ(rig.rows().size(), 3);
    EXPECT_EQ(rig.saved(), before);

    rig.type(2, "launcherName", "  Aider  ");
    rig.type(2, "launcherCommand", " aider --yes  ");
    // Typing alone reaches nothing.
    EXPECT_EQ(rig.saved(), before);
    QTest::keyClick(&rig.field(2, "launcherCommand"), Qt::Key_Return);
    EXPECT_EQ(labels(rig.saved()),
              (QStringList{"Claude=claude", "Codex=codex", "Aider=aider --yes"}));
    // The saved launcher takes the id of its draft, which ties the row to the entry even though
    // their texts differ by spaces.
    EXPECT_EQ(rig.saved()[2].id, rig.tab().drafts()[2].id);
    EXPECT_EQ(rig.field(2, "launcherName").text(), "  Aider  ");
    EXPECT_EQ(rig.field(2, "launcherCommand").text(), " aider --yes  ");

    // A name with no command is saved (a plain shell); spaces in both fields are not.
    rig.press("addAgentButton");
    rig.type(3, "launcherName", "Shell");
    rig.press("addAgentButton");
    rig.type(4, "launcherName", "   ");
    rig.type(4, "launcherCommand", "  ");
    QTest::keyClick(&rig.field(4, "launcherCommand"), Qt::Key_Return);
    // Skips the three launchers checked above. Of the two new rows only "Shell=" remains, since
    // the last one held nothing but spaces.
    EXPECT_EQ(labels(rig.saved()).mid(3), QStringList{"Shell="});
    rig.shot("added-rows");
    // Written under the model's key.
    const QString stored =
        rig.fixture.writtenStandard()->value("pelicarte.terminalLaunchers").toString();
    EXPECT_TRUE(stored.contains("aider --yes")) << stored.toStdString();
}

// Moves the default through marking, removal, a blank row and a reset, checking after each that
// the saved id belongs to a launcher in the saved list.
TEST(TerminalTabGuiTest, TheDefaultAlwaysNamesASavedLauncher) {
    TerminalRig rig(
        {launcher("Claude", "claude"), launcher("Codex", "codex"), launcher("Gemini", "gemini")});
    // Copied now, because the positions shift once a launcher is removed.
    const QUuid codex = rig.saved()[1].id;
    const QUuid gemini = rig.saved()[2].id;
    rig.button(1, "defaultMarker").click();
    // Marking takes effect at once, with no Return needed.
    EXPECT_EQ(rig.savedDefault(), codex);
    EXPECT_EQ(rig.button(1, "defaultMarker").toolTip(),
              "This is the default for the New terminal button");
    EXPECT_EQ(rig.button(0, "defaultMarker").toolTip(),
              "Make this the default for the New terminal button");
    // Removing the default makes the first remaining launcher the default.
    rig.button(1, "removeLauncher").click();
    // Runs pending events before the rows are counted.
    QTest::qWait(0);
    EXPECT_EQ(rig.rows().size(), 2);
    EXPECT_EQ(labels(rig.saved()), (QStringList{"Claude=claude", "Gemini=gemini"}));
    EXPECT_EQ(rig.savedDefault(), rig.saved()[0].id);
    // Making a blank row the default does not last.
    rig.button(1, "defaultMarker").click();
    // Row 1 is Gemini by now, as removing Codex moved it up.
    EXPECT_EQ(rig.savedDefault(), gemini);
    rig.press("addAgentButton");
    rig.button(2, "defaultMarker").click();
    // The blank row is not saved and cannot stay the default. The choice falls to the first saved
    // launcher, Claude, and not back to Gemini, which was the default just before.
    EXPECT_EQ(rig.savedDefault(), rig.saved()[0].id);
    EXPECT_EQ(rig.button(0, "defaultMarker").toolTip(),
              "This is the default for the New terminal button");
    EXPECT_EQ(rig.button(2, "defaultMarker").toolTip(),
              "Make this the default for the New terminal button");

    // Reset while another is the default: the built-in set, with Claude the default.
    rig.button(1, "defaultMarker").click();
    const QUuid oldClaude = rig.saved()[0].id;
    rig.press("resetAgentsButton");
    EXPECT_EQ(labels(rig.saved()), builtIns);
    // A reset makes new entries even where label and command are the same, so an id kept from
    // before no longer matches and the default has to be set again.
    EXPECT_NE(rig.saved()[0].id, oldClaude);
    EXPECT_EQ(rig.savedDefault(), rig.saved()[0].id);
    rig.shot("reset");
}

// With every draft blank there is nothing to save, so the built-in set is saved in its place,
// while the rows on screen stay as typed.
TEST(TerminalTabGuiTest, AllRowsBlankSavesTheBuiltInsWithFreshIdsAtEveryCommit) {
    TerminalRig rig;
    rig.type(0, "launcherName", "");
    rig.type(0, "launcherCommand", "");
    // A single space counts as blank, just like the empty fields of the first row.
    rig.type(1, "launcherName", " ");
    rig.type(1, "launcherCommand", "");
    QTest::keyClick(&rig.field(1, "launcherName"), Qt::Key_Return);
    EXPECT_EQ(labels(rig.saved()), builtIns);
    EXPECT_EQ(rig.savedDefault(), rig.saved()[0].id);
    EXPECT_EQ(rig.field(0, "launcherName").text(), "");
    // Two blank rows are on screen while five launchers are saved, so the row numbers here do not
    // index the saved list.
    EXPECT_EQ(rig.rows().size(), 2);
    const QUuid first = rig.saved()[0].id;
    QTest::keyClick(&rig.field(0, "launcherName"), Qt::Key_Return);
    EXPECT_EQ(labels(rig.saved()), builtIns);
    // The drafts are still blank, so the second Return saves the set anew. Its ids change each
    // time, and the default moves along with them.
    EXPECT_NE(rig.saved()[0].id, first);
    EXPECT_EQ(rig.savedDefault(), rig.saved()[0].id);
}

// Commits unchanged drafts by Return and by a direct call, and expects neither a notification nor
// a write.
TEST(TerminalTabGuiTest, ANoOpCommitWritesAndPublishesNothing) {
    TerminalRig rig;
    int published = 0;
    QObject context;
    rig.model->preferences().terminalLaunchers().subscribe(&context,
                                                           [&](const auto&) { ++published; });
    rig.model->preferences().defaultLauncherId().subscribe(&context,
                                                           [&](const auto&) { ++published; });
    // Cleared after subscribing, so that a call made during the subscription itself would not
    // count.
    published = 0;
    // Called for its effect, not its result: the writes made while setting up have to be out of
    // the way before the file is removed. From then on, the file can exist only if something
    // writes again.
    rig.fixture.writtenStandard();
    QFile::remove(rig.fixture.standardPath());
    QTest::keyClick(&rig.field(0, "launcherName"), Qt::Key_Return);
    rig.tab().commit();
    EXPECT_EQ(published, 0);
    // Forces out anything still pending, since a delayed write would otherwise go unnoticed.
    rig.fixture.dependencies.standardDefaults->sync();
    EXPECT_FALSE(QFile::exists(rig.fixture.standardPath()));
}

// Neither edit is followed by Return, so only the tab change and the closing of the window can
// have saved them.
TEST(TerminalTabGuiTest, LeavingTheTabOrClosingTheWindowCommits) {
    TerminalRig rig;
    rig.type(1, "launcherCommand", "codex --full-auto");
    rig.view->tabs().setCurrentIndex(0);
    EXPECT_EQ(rig.saved()[1].command, "codex --full-auto");
    rig.view->tabs().setCurrentWidget(&rig.tab());
    rig.type(0, "launcherCommand", "claude --resume");
    // Closing only hides the window here; the rig still owns it and destroys it later.
    rig.window->close();
    EXPECT_EQ(rig.saved()[0].command, "claude --resume");
}

// The limit counts rows, not saved launchers: one unsaved blank row is enough to enable the button
// on both rows.
TEST(TerminalTabGuiTest, TheRemoveButtonNeedsTwoRows) {
    TerminalRig rig({launcher("Claude", "claude")});
    EXPECT_FALSE(rig.button(0, "removeLauncher").isEnabled());
    EXPECT_EQ(rig.button(0, "removeLauncher").toolTip(),
              "Keep at least one way to start a terminal");
    rig.shot("one-launcher");
    rig.press("addAgentButton");
    for (int row : {0, 1}) {
        EXPECT_TRUE(rig.button(row, "removeLauncher").isEnabled());
        EXPECT_EQ(rig.button(row, "removeLauncher").toolTip(), "Remove this agent");
    }
}

// The card appears when at least one saved server logs in as an administrator, and follows changes
// to the server list while the window is open.
TEST(TerminalTabGuiTest, TheAdministratorCardNeedsAnAdministratorLogin) {
    TerminalRig rig;
    // Logins map to people, and the set names the administrators among those people. So "root"
    // counts through "Ops", while "ana" maps to "Ana", who is not in the set.
    rig.model->sharedServerViewer().setMultiuserIdentity(
        IdentityResolver({{"root", "Ops"}, {"ana", "Ana"}}, QSet<QString>{"Ops"}));
    QWidget& card = *rig.tab().findChild<QWidget*>("administratorCard");
    const auto serverAs = [](const QString& login) {
        Server server = pelicarte::testing::namedServer(login + "-box");
        server.username = login;
        return server;
    };
    const auto shows = [&](QList<Server> servers) {
        saveServers(rig.model->savedServersService(), std::move(servers));
        // Gives queued updates a chance to run before the card is read.
        QTest::qWait(0);
        return !card.isHidden();
    };
    EXPECT_FALSE(shows({}));
    EXPECT_FALSE(shows({serverAs("ana")}));
    // One administrator login is enough, even next to an ordinary one.
    EXPECT_TRUE(shows({serverAs("ana"), serverAs("root")}));
    // Scrolls the card into view so that the screenshot shows it.
    rig.tab().ensureWidgetVisible(&card);
    rig.shot("administrator");
    const auto audit = pelicarte::testing::auditAccessibility(*rig.window);
    EXPECT_TRUE(audit.passed()) << audit.report();
}

// Flips each listed switch away from its default, checks the stored keys, then builds a second
// model over the same store and expects the flipped values on screen.
TEST(TerminalTabGuiTest, EverySwitchRoundTripsItsKeyThroughARestart) {
    struct Case {
        const char* text;
        const char* key;
        bool byDefault;
    };
    // The text has to equal the switch's label exactly, since that is how it is found. The key
    // omits the "pelicarte." prefix, which is added when the store is read.
    const Case cases[] = {
        {"Name sessions that don't have a name yet", "autoNameUnnamedSessionsEnabled", true},
        {"File new sessions into the right workspace", "autoFileSessionsEnabled", false},
        {"Tell me when a session is ready for me", "notifyOnSessionReady", true},
        {"Tell me when a session needs my approval or has a question", "notifyOnSessionQuestion",
         true},
        {"Tell me when a session looks stuck", "notifyOnSessionStuck", true},
        {"Tell me when a session stops (its agent exited)", "notifyOnSessionExited", true},
        {"Automatically restart a stopped session", "autoResumeExitedAgents", false},
        {"Tell me when a task I handed off finishes or needs me", "notifyOnDoSomethingForMe", true},
        {"Show everyone's sessions", "showAllUsersSessions", false},
    };
    const auto switchNamed = [](TerminalRig& rig, const char* text) -> PreferenceSwitch& {
        for (PreferenceSwitch* each : rig.tab().findChildren<PreferenceSwitch*>())
            if (each->text() == QLatin1String(text))
                return *each;
        // A label with no match ends the test with that label as the message.
        throw std::runtime_error(text);
    };
    TerminalRig rig;
    for (const Case& each : cases) {
        PreferenceSwitch& toggle = switchNamed(rig, each.text);
        EXPECT_EQ(toggle.isChecked(), each.byDefault) << each.key;
        // Setting the opposite of the default guarantees a real change, so a stored value cannot
        // be mistaken for an untouched default.
        toggle.setChecked(!each.byDefault);
    }
    auto written = rig.fixture.writtenStandard();
    for (const Case& each : cases)
        EXPECT_EQ(written->value(QStringLiteral("pelicarte.") + each.key).toBool(), !each.byDefault)
            << each.key;
    // A new model over the same defaults shows them.
    rig.window.reset();
    // The old window is dropped first, because its view was built on services of the model being
    // replaced.
    rig.model = &rig.fixture.make();
    rig.open();
    for (const Case& each : cases)
        EXPECT_EQ(switchNamed(rig, each.text).isChecked(), !each.byDefault) << each.key;

    // An ephemeral run writes nothing.
    AppModelFixture ephemeral;
    // Set before make(), so the model is built with it.
    ephemeral.dependencies.storageIsEphemeral = true;
    ephemeral.make();
    {
        auto window = std::make_unique<QWidget>();
        auto* view = new SettingsView(settingsViewServices(*ephemeral.model), window.get());
        window->show();
        view->tabs().setCurrentWidget(view->findChild<TerminalTab*>());
        // Every switch is toggled and the launchers are reset, so that any write that still got
        // through would leave a key behind.
        for (PreferenceSwitch* each :
             view->findChildren<TerminalTab*>().front()->findChildren<PreferenceSwitch*>())
            each->toggle();
        view->findChild<TerminalTab*>()->findChild<QPushButton*>("resetAgentsButton")->click();
    }
    // Flushes pending values first, so the missing keys below mean that nothing was written rather
    // than that it was still waiting.
    ephemeral.dependencies.standardDefaults->sync();
    auto none = ephemeral.writtenStandard();
    for (const Case& each : cases)
        EXPECT_FALSE(none->contains(QStringLiteral("pelicarte.") + each.key)) << each.key;
    EXPECT_FALSE(none->contains("pelicarte.terminalLaunchers"));
}

} // namespace terminal_tab_gui_test
