#pragma once

class QBoxLayout;
class QMenu;
class QMenuBar;

namespace pelicarte {

class AppCommands;

// The one menu bar of every window: File, Edit, View, Terminal, Theme and Help over the shared
// commands, each window with its own Theme menu content.
namespace AppMenuBar {

void populate(QMenuBar& bar, AppCommands& commands);
// A window without a main window's frame: the menu bar, populated, tops the window's layout.
QMenuBar* addTo(QBoxLayout& windowLayout, AppCommands& commands);

// The Help menu's items, all in one place.
void fillHelpMenu(QMenu& menu, const AppCommands& commands);

} // namespace AppMenuBar

} // namespace pelicarte
