/*
 * Creates the application's menu commands as shared actions and keeps them in step with what has
 * focus. Commands reach their work by three ways: routes given at construction, signals on the
 * shared event bus, and closures that the focused part of the window offers through
 * ActiveFocusedValues. Those closures are looked up when the command runs, not when the action is
 * made. Each change of the focused values refreshes which actions are enabled and how the sidebar
 * command is worded. Two checkable actions mirror preferences instead.
 */
#include "PelicarteApp/AppCommands.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/screens/pane/TerminalPaneActions.h"
#include "PelicarteKit/shell/AppShortcutSequence.h"
#include "PelicarteKit/ui/ActiveFocusedValues.h"
#include "PelicarteKit/ui/CompressWindowAction.h"
#include "PelicarteKit/ui/NewSessionAction.h"
#include "PelicarteKit/ui/SidebarToggleAction.h"
#include "PelicarteKit/welcome/WelcomeTourContent.h"

#include "PelicarteCore/model/AppShortcut.h"

#include <QAction>
#include <QApplication>

namespace pelicarte {

namespace {

using Keys = QList<QKeySequence>;

QKeySequence commandsChord(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    return QKeySequence(QKeyCombination(modifiers, key));
}

QKeySequence commandsShiftChord(Qt::Key key) {
    return commandsChord(key, Qt::ControlModifier | Qt::ShiftModifier);
}

// The pane's closure, when a pane still offers its actions when the command runs.
void commandsRunPaneAction(const ActiveFocusedValues& focused,
                           std::function<void()> TerminalPaneActions::*member) {
    // Tests the offered actions and then the chosen closure, because a pane may leave one unset
    // and calling an empty std::function throws.
    if (const auto actions = focused.value<TerminalPaneActionsKey>(); actions && (*actions).*member)
        ((*actions).*member)();
}

} // namespace

// The make functions must all run before updateEnabled(), which dereferences the actions they
// create. Connecting to changed comes after them for the same reason.
AppCommands::AppCommands(AppModel& model, Routes routes, QObject* parent)
    : QObject(parent), m_model(model), m_routes(std::move(routes)),
      m_focused(new ActiveFocusedValues(this)) {
    makeFileActions();
    makeEditActions();
    makeViewActions();
    makeTerminalActions();
    makeHelpActions();
    connect(m_focused, &ActiveFocusedValues::changed, this, &AppCommands::updateEnabled);
    updateEnabled();
}

AppCommands::~AppCommands() = default;

// The action belongs to this object. The closure is stored in the connection, so changing m_routes
// later would not affect actions already made. It is called without a check, so a route has to be
// set before its command is triggered.
QAction* AppCommands::makeAction(const QString& text, std::function<void()> run) {
    auto* const action = new QAction(text, this);
    // Every window's menu bar shows the same action: its shortcut works in whichever window of
    // the application is active, also in one without a menu bar.
    action->setShortcutContext(Qt::ApplicationShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

void AppCommands::makeFileActions() {
    Actions& a = m_actions;
    a.newSession = makeAction(tr("New Session"), [this] {
        // Focus may have moved since the action was last enabled, so both the value and its
        // closure are checked again.
        if (const auto action = m_focused->value<NewSessionActionKey>(); action && action->perform)
            (*action)();
    });
    // Ctrl+N is also a control character that terminal programs read, so the command has a second
    // chord with Shift.
    a.newSession->setShortcuts(Keys{commandsChord(Qt::Key_N), commandsShiftChord(Qt::Key_N)});
    a.newWindow = makeAction(tr("New Window"), m_routes.openMainWindow);
    a.newWindow->setShortcut(commandsShiftChord(Qt::Key_W));
    a.dispatchRequest = makeAction(tr("Dispatch Request…"), m_routes.openDispatchWindow);
    a.dispatchRequest->setShortcut(commandsShiftChord(Qt::Key_L));
    // A lone ampersand would underline the space after it; doubled, the menu shows one.
    a.exportWorkspaces =
        makeAction(tr("Export Workspaces && Servers…"), m_routes.presentExportPanel);
    a.importWorkspaces =
        makeAction(tr("Import Workspaces && Servers…"), m_routes.presentImportPanel);
    a.closeWindow = makeAction(tr("Close Window"), [] {
        // There is no active window while another application has the focus, and then nothing is
        // closed.
        if (QWidget* const window = QApplication::activeWindow())
            window->close();
    });
    // Inside a terminal Ctrl+Shift+W is New Window; the window manager's close still works.
    a.closeWindow->setShortcut(commandsChord(Qt::Key_W));
    a.quit = makeAction(tr("Quit Pelicarte"), m_routes.quit);
    a.quit->setShortcuts(Keys{commandsChord(Qt::Key_Q), commandsShiftChord(Qt::Key_Q)});
    // On macOS the role moves the entry into the application menu, whichever menu it was added to.
    // The settings and about actions carry their roles for the same purpose.
    a.quit->setMenuRole(QAction::QuitRole);
}

void AppCommands::makeEditActions() {
    Actions& a = m_actions;
    a.findSession =
        makeAction(tr("Find Session…"), [] { Q_EMIT AppEventBus::shared().showFind(); });
    // Ctrl+Shift+F is Find in Terminal.
    a.findSession->setShortcuts(Keys{commandsChord(Qt::Key_F), commandsShiftChord(Qt::Key_S)});
    a.doSomethingForMe = makeAction(tr("Do Something For Me…"),
                                    [] { Q_EMIT AppEventBus::shared().showDoSomethingForMe(); });
    // Ctrl+Shift+D is Fix Display.
    a.doSomethingForMe->setShortcuts(Keys{commandsChord(Qt::Key_D), commandsShiftChord(Qt::Key_J)});
    a.settings = makeAction(tr("Settings…"), m_routes.openSettingsWindow);
    a.settings->setShortcuts(Keys{commandsChord(Qt::Key_Comma), commandsShiftChord(Qt::Key_P)});
    a.settings->setMenuRole(QAction::PreferencesRole);
}

void AppCommands::makeViewActions() {
    // The text here is a starting value; updateEnabled() switches it between Hide and Show.
    m_actions.toggleSidebar = makeAction(tr("Hide Sidebar"), [this] {
        if (const auto action = m_focused->value<SidebarToggleActionKey>();
            action && action->perform)
            action->perform();
    });
    // The same chord in and out of a terminal: Ctrl+Shift+letter is never the program's.
    m_actions.toggleSidebar->setShortcut(commandsShiftChord(Qt::Key_H));
}

void AppCommands::makeTerminalActions() {
    Actions& a = m_actions;
    // Makes a command for one closure of the focused pane. The pointer to member names which
    // closure to run, while the pane itself is found at the moment of the trigger, so one action
    // serves whichever pane has focus.
    const auto paneCommand = [this](const QString& text, const AppShortcut& shortcut,
                                    std::function<void()> TerminalPaneActions::*member) {
        QAction* const action =
            makeAction(text, [this, member] { commandsRunPaneAction(*m_focused, member); });
        action->setShortcut(appShortcutSequence(shortcut));
        return action;
    };
    // What the menu calls Readable View is named brief in the code, here and in the preference
    // behind the default.
    a.readableView = paneCommand(tr("Readable View"), AppShortcuts::briefMode(),
                                 &TerminalPaneActions::toggleBrief);
    a.fixDisplay = paneCommand(tr("Fix Display"), AppShortcuts::fixDisplay(),
                               &TerminalPaneActions::fixDisplay);
    a.findInTerminal = paneCommand(tr("Find in Terminal"), AppShortcuts::findInTerminal(),
                                   &TerminalPaneActions::toggleFind);
    a.dictate = paneCommand(tr("Dictate into Terminal"), AppShortcuts::dictate(),
                            &TerminalPaneActions::toggleDictation);
    a.compressWindow = makeAction(tr("Compress Window"), [this] {
        if (const auto action = m_focused->value<CompressWindowActionKey>();
            action && action->perform)
            action->perform();
    });
    a.compressWindow->setShortcut(appShortcutSequence(AppShortcuts::compressWindow()));

    // Makes a check mark bound to one preference in both directions: the subscription moves the
    // mark, and a trigger by the user writes the switch. The preferences object is held by
    // reference, so it must outlive these actions.
    const auto toggle = [this](const QString& text, Preferences::Switch which) {
        Preferences& preferences = m_model.preferencesService();
        // The closure is empty because makeAction() drops the checked state; the second connection
        // to triggered receives it.
        QAction* const action = makeAction(text, [] {});
        action->setCheckable(true);
        // setChecked() emits toggled but not triggered, so following the preference does not write
        // it back and start a loop.
        preferences.switchValue(which).subscribe(action,
                                                 [action](bool on) { action->setChecked(on); });
        // Only the user's choice writes the preference, never the check mark following it.
        connect(action, &QAction::triggered, this,
                [&preferences, which](bool on) { preferences.setSwitch(which, on); });
        return action;
    };
    a.defaultToReadableView =
        toggle(tr("Default to Readable View"), Preferences::Switch::defaultToBriefView);
    a.hideWhileWorking =
        toggle(tr("Hide While Working"), Preferences::Switch::hideContentWhileWorking);
}

void AppCommands::makeHelpActions() {
    m_actions.guidedTour = makeAction(WelcomeTourLabels::guidedTourMenuItem,
                                      [] { Q_EMIT AppEventBus::shared().showWelcomeTour(); });
    m_actions.about = makeAction(tr("About Pelicarte"), m_routes.showAboutPanel);
    m_actions.about->setMenuRole(QAction::AboutRole);
}

// Runs once at construction and again on each change of the focused values. An action is enabled
// as soon as its value is offered, even if the closure inside is empty; the commands test for that
// themselves.
void AppCommands::updateEnabled() {
    const bool pane = m_focused->value<TerminalPaneActionsKey>().has_value();
    m_actions.newSession->setEnabled(m_focused->value<NewSessionActionKey>().has_value());
    // These four commands act on a pane, so they are switched on and off together.
    for (QAction* const action : {m_actions.readableView, m_actions.fixDisplay,
                                  m_actions.findInTerminal, m_actions.dictate})
        action->setEnabled(pane);
    m_actions.compressWindow->setEnabled(m_focused->value<CompressWindowActionKey>().has_value());
    const auto sidebar = m_focused->value<SidebarToggleActionKey>();
    m_actions.toggleSidebar->setEnabled(sidebar.has_value());
    // Show Sidebar appears only when a sidebar is offered and currently hidden. With none offered,
    // the disabled action goes back to Hide Sidebar.
    m_actions.toggleSidebar->setText(sidebar && !sidebar->sidebarShown ? tr("Show Sidebar")
                                                                       : tr("Hide Sidebar"));
}

} // namespace pelicarte
