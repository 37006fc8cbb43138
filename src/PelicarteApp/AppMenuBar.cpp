/*
 * Builds a menu bar by putting the shared QAction objects of AppCommands into new menus, so a
 * change to an action's text or enabled state shows in every window's bar at once. addTo creates
 * the bar and populate fills it, menu by menu, in the order they are displayed. The Theme content
 * and the update check are the exceptions: they are made anew for each bar.
 */
#include "PelicarteApp/AppMenuBar.h"

#include "PelicarteApp/AppCommands.h"
#include "PelicarteApp/CheckForUpdatesMenuItem.h"
#include "PelicarteApp/ThemeMenuContent.h"

#include "PelicarteKit/update/UpdateReadyModel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMenuBar>

namespace pelicarte::AppMenuBar {

namespace {

// Translates at the time of the call, under the context "AppMenuBar"; translations have to be
// filed under that same name.
QString menuTitle(const char* text) {
    return QCoreApplication::translate("AppMenuBar", text);
}

// The menu only refers to these actions and does not own them, so destroying one window's bar
// leaves them intact for the others.
void fillFileMenu(QMenu& menu, const AppCommands::Actions& a) {
    menu.addActions({a.newSession, a.newWindow});
    menu.addSeparator();
    menu.addAction(a.dispatchRequest);
    menu.addSeparator();
    menu.addActions({a.exportWorkspaces, a.importWorkspaces});
    menu.addSeparator();
    menu.addActions({a.closeWindow, a.quit});
}

void fillEditMenu(QMenu& menu, const AppCommands::Actions& a) {
    menu.addActions({a.findSession, a.doSomethingForMe});
    menu.addSeparator();
    menu.addAction(a.settings);
}

void fillViewMenu(QMenu& menu, const AppCommands::Actions& a) {
    menu.addAction(a.toggleSidebar);
}

void fillTerminalMenu(QMenu& menu, const AppCommands::Actions& a) {
    menu.addActions({a.readableView, a.fixDisplay, a.findInTerminal, a.dictate, a.compressWindow});
    menu.addSeparator();
    menu.addActions({a.defaultToReadableView, a.hideWhileWorking});
}

} // namespace

void populate(QMenuBar& bar, AppCommands& commands) {
    const AppCommands::Actions& actions = commands.actions();
    fillFileMenu(*bar.addMenu(menuTitle("&File")), actions);
    fillEditMenu(*bar.addMenu(menuTitle("&Edit")), actions);
    fillViewMenu(*bar.addMenu(menuTitle("&View")), actions);
    fillTerminalMenu(*bar.addMenu(menuTitle("&Terminal")), actions);
    // The mnemonic is M because Terminal already uses T.
    QMenu* const theme = bar.addMenu(menuTitle("The&me"));
    new ThemeMenuContent(*theme, commands.model(), commands.focused());
    fillHelpMenu(*bar.addMenu(menuTitle("&Help")), commands);
}

QMenuBar* addTo(QBoxLayout& windowLayout, AppCommands& commands) {
    // parentWidget() is null until the layout is installed on a widget, so install it on the
    // window first.
    auto* const bar = new QMenuBar(windowLayout.parentWidget());
    populate(*bar, commands);
    windowLayout.setMenuBar(bar);
    return bar;
}

void fillHelpMenu(QMenu& menu, const AppCommands& commands) {
    menu.addAction(commands.actions().guidedTour);
    menu.addSeparator();
    menu.addAction(commands.actions().about);
    CheckForUpdatesMenuItem::addTo(menu, UpdateReadyModel::shared(),
                                   CheckForUpdatesMenuItem::updaterChecking());
}

} // namespace pelicarte::AppMenuBar
