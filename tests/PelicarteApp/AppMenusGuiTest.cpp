#include "MenuAppFixture.h"

#include "PelicarteApp/AboutPanel.h"
#include "PelicarteApp/AppCommands.h"
#include "PelicarteApp/AppFeatures.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/ThemeMenuContent.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/ui/ActiveFocusedValues.h"
#include "PelicarteKit/update/SelfUpdater.h"

#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/model/BundleInfo.h"

#include "support/AccessibilityAudit.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>

namespace pelicarte {
namespace {

using testing::SessionWindowStandIn;

// A pane's theme choice is marked inside the entry's text, so tests append this string to the
// title they look up. The app-wide theme uses the action's checked state instead.
const QString check = QString::fromUtf8(ThemeMenuContent::checkMark);

class AppMenusGuiTest : public testing::MenuAppFixture {};

// Opens two main windows so that their menus can be compared: File must hold the same actions in
// both, while the Theme menu must be a separate object in each.
TEST_F(AppMenusGuiTest, EveryWindowShowsTheSameMenusOverSharedCommands) {
    PelicarteApplication& application = makeApp();
    MainWindow* const first = application.openMainWindow();
    MainWindow* const second = application.openMainWindow();
    QStringList menus;
    for (const QAction* const action : first->menuBar()->actions())
        menus.append(action->text());
    // A single ampersand marks the mnemonic, so "The&me" opens with Alt+M and stays clear of
    // "&Terminal", which has Alt+T.
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Terminal", "The&me", "&Help"}));
    QMenu* const file = menu(first->menuBar(), "&File");
    EXPECT_EQ(titles(file),
              (QStringList{"New Session", "New Window", "Dispatch Request…",
                           "Export Workspaces && Servers…", "Import Workspaces && Servers…",
                           "Close Window", "Quit Pelicarte"}));
    // Separators are left out because they carry no command, and a menu may own its own ones; what
    // remains are pointers to the actions themselves.
    const auto commandsOf = [](const QMenu* shown) {
        QList<QAction*> commands = shown->actions();
        commands.removeIf([](const QAction* action) { return action->isSeparator(); });
        return commands;
    };
    // The lists hold pointers, so they are equal only if both windows show the very same QAction
    // objects in the same order. Two sets of actions with equal titles would fail here.
    EXPECT_EQ(commandsOf(file), commandsOf(menu(second->menuBar(), "&File")));
    EXPECT_EQ(titles(menu(first->menuBar(), "&Edit")),
              (QStringList{"Find Session…", "Do Something For Me…", "Settings…"}));
    EXPECT_EQ(titles(menu(first->menuBar(), "&View")), QStringList{"Hide Sidebar"});
    EXPECT_EQ(titles(menu(first->menuBar(), "&Help")),
              (QStringList{"Guided Tour", "About Pelicarte", "Check for Updates\u2026"}));
    EXPECT_EQ(
        titles(menu(first->menuBar(), "&Terminal")),
        (QStringList{"Readable View", "Fix Display", "Find in Terminal", "Dictate into Terminal",
                     "Compress Window", "Default to Readable View", "Hide While Working"}));

    // The menu shows the first chord; the terminal's own follows.
    const AppCommands::Actions& a = application.commands().actions();
    EXPECT_EQ(a.newSession->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+N"), QKeySequence("Ctrl+Shift+N")}));
    EXPECT_EQ(a.findSession->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+F"), QKeySequence("Ctrl+Shift+S")}));
    EXPECT_EQ(a.compressWindow->shortcut(), QKeySequence("Ctrl+Shift+M"));
    EXPECT_EQ(a.readableView->shortcut(), QKeySequence("Ctrl+Shift+B"));
    EXPECT_EQ(a.toggleSidebar->shortcut(), QKeySequence("Ctrl+Shift+H"));
    // Close Window has one chord and no second one for use inside a terminal; ChordTableX11GuiTest
    // shows Ctrl+W going to the program when a terminal has focus.
    EXPECT_EQ(a.closeWindow->shortcuts().size(), 1);

    // Every window's Theme menu is its own content over the same model.
    EXPECT_NE(menu(first->menuBar(), "The&me"), menu(second->menuBar(), "The&me"));
}

// Whether a menu text has an ampersand that the menu would take as a mnemonic mark though no
// letter follows it: it vanishes, and the next character is underlined instead.
bool losesAnAmpersand(const QString& text) {
    // Looks at the character after each ampersand. "&File" gives false because F is a letter,
    // "Workspaces & Servers" gives true because a space follows, and a text that ends in a single
    // "&" gives true as well.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // A doubled ampersand shows as one literal "&", so both characters are stepped over.
        // Without the extra step the second one in "Workspaces && Servers" would be judged by
        // itself, and the space after it would be reported as a loss. The length is tested first
        // so that text[i + 1] is never read past the end.
        if (i + 1 < text.size() && text[i + 1] == '&')
            ++i;
        else if (i + 1 == text.size() || !text[i + 1].isLetterOrNumber())
            return true;
    }
    return false;
}

// Walks the menus depth first and appends to the list without clearing it. An action that opens a
// submenu is added before the submenu's entries, so the titles of the menus are checked as well as
// the entries in them.
void collectActions(const QList<QAction*>& actions, QList<QAction*>& into) {
    for (QAction* const action : actions) {
        if (action->isSeparator())
            continue;
        into.append(action);
        if (action->menu())
            collectActions(action->menu()->actions(), into);
    }
}

TEST_F(AppMenusGuiTest, NoMenuTextLosesAnAmpersand) {
    PelicarteApplication& application = makeApp();
    MainWindow* const main = application.openMainWindow();
    // A terminal in front fills the Theme menu with every entry.
    SessionWindowStandIn standIn(QStringLiteral("pane-1"));
    activate(&standIn);
    QList<QAction*> actions;
    collectActions(main->menuBar()->actions(), actions);
    // The loop below would pass without checking anything if the walk found no actions, so a
    // minimum count is required first.
    ASSERT_GT(actions.size(), 30);
    for (const QAction* const action : actions)
        EXPECT_FALSE(losesAnAmpersand(action->text())) << action->text().toStdString();
    EXPECT_TRUE(
        losesAnAmpersand(QStringLiteral("Export Workspaces & Servers…"))); // the check itself
    QMenu* const file = menu(main->menuBar(), "&File");
    EXPECT_TRUE(shootPopup(file, main->mapToGlobal(QPoint(20, 20)), QStringLiteral("file-menu")));
}

// Takes the shared commands through a main window, windows that publish nothing, and a session
// window whose pane comes and goes, checking after each change which commands are enabled.
TEST_F(AppMenusGuiTest, CommandsFollowTheValuesOfTheActiveWindow) {
    PelicarteApplication& application = makeApp();
    const AppCommands::Actions& a = application.commands().actions();
    MainWindow* const main = application.openMainWindow();
    activate(main);
    EXPECT_TRUE(a.newSession->isEnabled());
    // These commands act on a terminal pane, and the main window in front offers none here. The
    // two switches checked after the loop set preferences, so they stay enabled without a pane.
    for (QAction* const paneCommand :
         {a.readableView, a.fixDisplay, a.findInTerminal, a.dictate, a.compressWindow})
        EXPECT_FALSE(paneCommand->isEnabled()) << paneCommand->text().toStdString();
    EXPECT_TRUE(a.defaultToReadableView->isEnabled());
    EXPECT_TRUE(a.hideWhileWorking->isEnabled());

    // The settings and Dispatch windows publish nothing.
    for (QWidget* const window :
         {application.openSettingsWindow(), application.openDispatchWindow()}) {
        activate(window);
        // New Session needs a value from the window in front, so it turns off here. New Window and
        // Dispatch Request do not depend on such a value and must stay usable.
        EXPECT_FALSE(a.newSession->isEnabled());
        EXPECT_TRUE(a.newWindow->isEnabled());
        EXPECT_TRUE(a.dispatchRequest->isEnabled());
    }

    // Held by a unique_ptr so that the window can be destroyed partway through the test, while the
    // application and its commands live on.
    auto standIn = std::make_unique<SessionWindowStandIn>(QStringLiteral("pane-1"));
    activate(standIn.get());
    EXPECT_TRUE(a.newSession->isEnabled());
    EXPECT_TRUE(a.readableView->isEnabled());
    // A pane alone is not enough for Compress Window: it is enabled only while the agent works, as
    // the two setAgentWorking calls show by turning it on and off again.
    EXPECT_FALSE(a.compressWindow->isEnabled());
    standIn->setAgentWorking(true);
    EXPECT_TRUE(a.compressWindow->isEnabled());
    a.compressWindow->trigger();
    a.readableView->trigger();
    a.newSession->trigger();
    EXPECT_EQ(standIn->compressions, 1);
    EXPECT_EQ(standIn->briefToggles, 1);
    EXPECT_EQ(standIn->newSessions, 1);
    standIn->setAgentWorking(false);
    EXPECT_FALSE(a.compressWindow->isEnabled());

    // The pane goes: its entries go with it, and the commands find nothing when run.
    delete standIn->pane;
    // The pane is deleted while its window is still in front, so the command has to notice the
    // loss without any change of active window.
    EXPECT_FALSE(a.readableView->isEnabled());
    a.readableView->trigger();
    // Still 1 from the trigger before the pane was deleted, so the second trigger reached nothing.
    EXPECT_EQ(standIn->briefToggles, 1);
    // New Session survives the loss of the pane, as it does not depend on the pane's values.
    EXPECT_TRUE(a.newSession->isEnabled());

    // Whatever widget of the main window has focus, its values are the ones read.
    activate(main);
    EXPECT_FALSE(a.readableView->isEnabled());
    EXPECT_EQ(application.commands().focused().window(), main);
    // Destroying a window that is not in front must leave the focused window as it is. The same
    // check before and after the reset shows that the main window remains the source of the
    // values.
    standIn.reset();
    EXPECT_EQ(application.commands().focused().window(), main);
}

// Covers the two kinds of choice in the Theme menu: the app-wide theme, and an override for the
// pane in front that is stored under the pane's id. Picking an entry that is already chosen must
// not write the preference again.
TEST_F(AppMenusGuiTest, ThemeMenuMarksThePaneChoiceAndWritesOnlyChanges) {
    PelicarteApplication& application = makeApp();
    MainWindow* const main = application.openMainWindow();
    activate(main);
    QMenu* const theme = menu(main->menuBar(), "The&me");
    EXPECT_EQ(titles(theme),
              (QStringList{"Light", "Dark", "This Terminal", "No terminal in front"}));
    // Neither entry can be chosen: one says that there is no pane to set a theme for, and the
    // other is the heading that the pane's entries follow once a terminal is in front.
    EXPECT_FALSE(item(theme, "No terminal in front")->isEnabled());
    EXPECT_FALSE(item(theme, "This Terminal")->isEnabled());

    Preferences& preferences = application.model().preferencesService();
    int overrideWrites = 0;
    preferences.terminalThemeOverrides().subscribe(main, [&](const auto&) { ++overrideWrites; });
    // Counting starts here, so the checks below hold whether or not subscribing already called the
    // handler with the current value.
    overrideWrites = 0;

    SessionWindowStandIn standIn(QStringLiteral("pane-1"));
    activate(&standIn);
    // The same QMenu pointer is read again after the change of window, so the menu must refill
    // itself in place and not be replaced by a new one. With no override stored for the pane, the
    // mark is on "Match App Theme".
    EXPECT_EQ(titles(theme),
              (QStringList{"Light", "Dark", "This Terminal", "Match App Theme" + check, "Mint",
                           "Rose", "Sky", "Lavender", "Peach", "Lemon", "Sage", "Sand"}));
    EXPECT_FALSE(item(theme, "Sky")->icon().isNull());
    // This entry is already the pane's choice, so triggering it must leave the write count at 0.
    item(theme, "Match App Theme" + check)->trigger();
    EXPECT_EQ(overrideWrites, 0);

    item(theme, "Sky")->trigger();
    EXPECT_EQ(overrideWrites, 1);
    EXPECT_EQ(preferences.terminalThemeOverrides().get().value("pane-1"), TerminalTheme::sky);
    // The mark has moved: "Match App Theme" is found without it and "Sky" with it. The entries are
    // looked up afresh after each change because their texts, and perhaps the actions, are no
    // longer the same.
    EXPECT_TRUE(item(theme, "Match App Theme"));
    EXPECT_TRUE(item(theme, "Sky" + check));
    // Choosing the marked entry again is no change, so the count stays at 1.
    item(theme, "Sky" + check)->trigger();
    EXPECT_EQ(overrideWrites, 1);

    // The app-wide theme has the menu's own check mark; changing it keeps the pane's marks.
    EXPECT_TRUE(item(theme, "Light")->isChecked());
    // Changes the app-wide theme while the pane has its own override. The checked entry moves from
    // Light to Dark, but the pane must keep both its "Sky" mark and its stored value.
    item(theme, "Dark")->trigger();
    EXPECT_EQ(preferences.terminalTheme().get(), TerminalTheme::dark);
    EXPECT_TRUE(item(theme, "Dark")->isChecked());
    EXPECT_FALSE(item(theme, "Light")->isChecked());
    EXPECT_TRUE(item(theme, "Sky" + check));
    EXPECT_EQ(preferences.terminalThemeOverrides().get().value("pane-1"), TerminalTheme::sky);

    EXPECT_TRUE(
        shootPopup(theme, standIn.mapToGlobal(QPoint(20, 20)), QStringLiteral("theme-menu")));
}

// Checks the link between switches and preferences both ways: triggering the action writes the
// preference, and a preference set elsewhere changes the action's check mark.
TEST_F(AppMenusGuiTest, TerminalMenuTogglesWriteThePreferences) {
    PelicarteApplication& application = makeApp();
    MainWindow* const main = application.openMainWindow();
    activate(main);
    const AppCommands::Actions& a = application.commands().actions();
    Preferences& preferences = application.model().preferencesService();
    EXPECT_FALSE(a.defaultToReadableView->isChecked());
    a.defaultToReadableView->trigger();
    EXPECT_TRUE(preferences.defaultToBriefView().get());
    // Set through the preferences and not through the menu, so the checked state can only have
    // come from the action following the preference. The trigger after it then has to turn the
    // value from true to false.
    preferences.setSwitch(Preferences::Switch::hideContentWhileWorking, true);
    EXPECT_TRUE(a.hideWhileWorking->isChecked());
    a.hideWhileWorking->trigger();
    EXPECT_FALSE(preferences.hideContentWhileWorking().get());

    QMenu* const terminal = menu(main->menuBar(), "&Terminal");
    EXPECT_TRUE(
        shootPopup(terminal, main->mapToGlobal(QPoint(40, 40)), QStringLiteral("terminal-menu")));
}

// Triggers actions directly and checks that each request is posted exactly once on the shared
// event bus, or that the window asked for opens.
TEST_F(AppMenusGuiTest, MenuItemsPostTheirRequests) {
    PelicarteApplication& application = makeApp();
    activate(application.openMainWindow());
    const AppCommands::Actions& a = application.commands().actions();
    // The bus is shared by the whole process, so the spies are made before the triggers and count
    // only what is emitted from here on.
    QSignalSpy finds(&AppEventBus::shared(), &AppEventBus::showFind);
    QSignalSpy doSomething(&AppEventBus::shared(), &AppEventBus::showDoSomethingForMe);
    QSignalSpy tours(&AppEventBus::shared(), &AppEventBus::showWelcomeTour);
    a.findSession->trigger();
    a.doSomethingForMe->trigger();
    a.guidedTour->trigger();
    EXPECT_EQ(finds.count(), 1);
    EXPECT_EQ(doSomething.count(), 1);
    EXPECT_EQ(tours.count(), 1);

    a.newWindow->trigger();
    // One window was opened at the start of the test, so New Window brings the count to two.
    EXPECT_EQ(application.mainWindows().size(), 2);
    a.settings->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(application.openSettingsWindow()));
}

// The Dispatch and settings windows carry the same menu bar: its menus open by their mnemonics
// there and their shortcuts act there.
TEST_F(AppMenusGuiTest, DispatchAndSettingsWindowsCarryTheMenuBar) {
    PelicarteApplication& application = makeApp();
    MainWindow* const main = application.openMainWindow();
    QSignalSpy finds(&AppEventBus::shared(), &AppEventBus::showFind);
    // Each window opens only when its turn comes: opened together, the later one can take the
    // activation back from the earlier one late on a busy machine. Both close on request, and
    // are deleted then, so they are held by guarded pointers.
    using Open = QWidget* (PelicarteApplication::*)();
    // The loop holds pointers to member functions and not the windows themselves, so a window is
    // created only when its opener is called in the loop body.
    for (const Open open :
         {&PelicarteApplication::openDispatchWindow, &PelicarteApplication::openSettingsWindow}) {
        const QPointer<QWidget> window = (application.*open)();
        // The bar is looked for inside the window itself, so a menu bar that belongs to the main
        // window cannot satisfy the check.
        auto* const bar = window->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr) << window->windowTitle().toStdString();
        QStringList menus;
        for (const QAction* const action : bar->actions())
            menus.append(action->text());
        EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Terminal", "The&me", "&Help"}));
        EXPECT_EQ(titles(menu(bar, "&File")), titles(menu(main->menuBar(), "&File")));
        // Compares pointers: the entry here has to be the shared command itself and not a second
        // action with the same title.
        EXPECT_EQ(item(menu(bar, "&File"), "New Window"),
                  application.commands().actions().newWindow);

        activate(window);
        // The guarded pointer turns null if the window was deleted while it was being activated.
        // Stopping here keeps the key presses below from going to some other window.
        ASSERT_TRUE(window);
        // The spy lives across both rounds of the loop, so each round compares with its own
        // starting count: 0 for the Dispatch window, then 1 for the settings window.
        const qsizetype before = finds.count();
        ASSERT_TRUE(xdotool({"key", "ctrl+f"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return finds.count() == before + 1; }, 5000));
        ASSERT_TRUE(xdotool({"key", "alt+e"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget(); }, 5000));
        auto* const edit = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit, menu(bar, "&Edit"));
        // An open popup takes the keyboard, so it is hidden before the next window is opened and
        // sent keys.
        edit->hide();
        ASSERT_TRUE(window);
    }
    // The View menu's command belongs to main windows.
    EXPECT_FALSE(application.commands().actions().toggleSidebar->isEnabled());
}

// Ctrl+Shift+H hides the sidebar of the main window in front and shows it again; the command's
// title tells which it does.
TEST_F(AppMenusGuiTest, TheViewMenuHidesAndShowsTheSidebarOfTheWindowInFront) {
    // Uses AppFeatures because the test needs the real RootView with its sidebar, which it finds
    // in the main window below.
    PelicarteApplication& application = makeApp(std::make_shared<AppFeatures>());
    // Done before the first main window opens, so the tour already counts as seen when that window
    // is built.
    application.model().preferencesAsking().markWelcomeTourSeen();
    MainWindow* const main = application.openMainWindow();
    activate(main);
    auto* const root = main->findChild<RootView*>();
    ASSERT_NE(root, nullptr);
    QAction* const toggle = application.commands().actions().toggleSidebar;
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(toggle->text(), "Hide Sidebar");
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+h"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->sidebarCollapsed(); }, 5000));
    EXPECT_EQ(toggle->text(), "Show Sidebar");
    // The collapsed flag and the layout are waited for separately, since the flag can change
    // before the widgets have moved. The picture is taken once the detail area starts at the left
    // edge, at x 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->detail().x() == 0; }, 5000));
    saveShot(main->grab().toImage(), QStringLiteral("main-window-sidebar-hidden"));

    // Another main window keeps its own sidebar, and the title follows the window in front.
    MainWindow* const other = application.openMainWindow();
    activate(other);
    // The first window is still collapsed at this point, so the title can only come from the
    // window now in front. Activating the first one again brings "Show Sidebar" back without any
    // change to either sidebar.
    EXPECT_EQ(toggle->text(), "Hide Sidebar");
    EXPECT_FALSE(other->findChild<RootView*>()->sidebarCollapsed());
    activate(main);
    EXPECT_EQ(toggle->text(), "Show Sidebar");
    // Triggered directly this time, so the result is checked at once, without the wait that the
    // key press needed.
    toggle->trigger();
    EXPECT_FALSE(root->sidebarCollapsed());
    EXPECT_TRUE(root->sidebar()->isVisible());
}

TEST_F(AppMenusGuiTest, AboutPanelFloatsWithNameVersionAndGreyBuildLine) {
    PelicarteApplication& application = makeApp();
    MainWindow* const main = application.openMainWindow();
    activate(main);
    application.commands().actions().about->trigger();
    AboutPanel* panel = nullptr;
    // The command hands back no pointer, so the panel is searched for by type among the
    // application's top-level widgets.
    for (QWidget* const window : QApplication::topLevelWidgets())
        if (auto* const about = qobject_cast<AboutPanel*>(window))
            panel = about;
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // Finds labels by object name, so the names used here have to match the ones the panel gives
    // to its labels.
    const auto label = [&](const char* name) {
        return panel->findChild<QLabel*>(QString::fromLatin1(name));
    };
    EXPECT_EQ(label("aboutName")->text(), "Pelicarte");
    EXPECT_EQ(label("aboutVersion")->text(), BundleInfo::shortVersion());
    EXPECT_EQ(label("aboutCredits")->text(), BuildInfo::displayLine());
    EXPECT_LT(label("aboutCredits")->font().pointSizeF(),
              label("aboutVersion")->font().pointSizeF());
    // The grey is compared with the palette's placeholder colour and not with a fixed value, so
    // the check does not depend on the colours of the current theme.
    EXPECT_EQ(label("aboutCredits")->palette().color(QPalette::WindowText),
              label("aboutCredits")->palette().color(QPalette::PlaceholderText));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // This build has no update key, so it says it cannot update itself.
    EXPECT_EQ(label("aboutUpdates")->text(), SelfUpdater::updatesOffReason());
    EXPECT_TRUE(label("aboutUpdates")->isVisible());

    // Raised and made active above the main window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(panel));
    saveShot(panel->grab().toImage(), QStringLiteral("about-panel"));
    const auto audit = testing::auditAccessibility(*panel);
    EXPECT_TRUE(audit.passed()) << audit.report();
    QTest::keyClick(panel, Qt::Key_Escape);
    // Escape must not just hide the panel: a hidden widget would still be in the list of top-level
    // widgets, so this waits for its deletion. The pointer is only compared and never followed,
    // because the panel may be gone by then.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QApplication::topLevelWidgets().indexOf(panel) < 0; }));

    // Without a short version the version line is empty.
    AboutPanel bare(QString(), QStringLiteral("build line"));
    EXPECT_EQ(bare.findChild<QLabel*>("aboutVersion")->text(), QString());
    // The bare panel is never shown, so isVisible would be false for any label in it. isHidden is
    // true only for a label that was hidden explicitly, which is what is checked here.
    EXPECT_TRUE(bare.findChild<QLabel*>("aboutUpdates")->isHidden());
}

} // namespace
} // namespace pelicarte
