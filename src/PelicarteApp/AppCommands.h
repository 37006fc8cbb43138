#pragma once

#include <QObject>

#include <functional>

class QAction;

namespace pelicarte {

class ActiveFocusedValues;
class AppModel;

// The application's commands as one set of actions that every window's menu bar shows. A
// command that needs a focused value of the active window is enabled only while that window
// offers it, and reads the value again when it runs. Shortcuts apply in every window of the
// application; a focused terminal keeps its program's chords (Ctrl+letter, Alt+key), so the
// commands that would take one also answer to the Ctrl+Shift chord of the terminal column.
// GUI thread only.
class AppCommands : public QObject {
    Q_OBJECT

public:
    // What the application object does for the commands that open or end something.
    struct Routes {
        std::function<void()> openMainWindow;
        std::function<void()> openDispatchWindow;
        std::function<void()> openSettingsWindow;
        std::function<void()> presentExportPanel;
        std::function<void()> presentImportPanel;
        std::function<void()> showAboutPanel;
        std::function<void()> quit;
    };

    struct Actions {
        QAction* newSession;
        QAction* newWindow;
        QAction* dispatchRequest;
        QAction* exportWorkspaces;
        QAction* importWorkspaces;
        QAction* closeWindow;
        QAction* quit;
        QAction* findSession;
        QAction* doSomethingForMe;
        QAction* settings;
        QAction* toggleSidebar;
        QAction* readableView;
        QAction* fixDisplay;
        QAction* findInTerminal;
        QAction* dictate;
        QAction* compressWindow;
        QAction* defaultToReadableView;
        QAction* hideWhileWorking;
        QAction* guidedTour;
        QAction* about;
    };

    AppCommands(AppModel& model, Routes routes, QObject* parent = nullptr);
    ~AppCommands() override;

    const Actions& actions() const { return m_actions; }
    AppModel& model() const { return m_model; }
    ActiveFocusedValues& focused() const { return *m_focused; }

private:
    QAction* makeAction(const QString& text, std::function<void()> run);
    void makeFileActions();
    void makeEditActions();
    void makeViewActions();
    void makeTerminalActions();
    void makeHelpActions();
    void updateEnabled();

    AppModel& m_model;
    const Routes m_routes;
    ActiveFocusedValues* m_focused;
    Actions m_actions{};
};

} // namespace pelicarte
