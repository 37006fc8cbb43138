#pragma once

#include <QMainWindow>

#include <memory>
#include <optional>

namespace pelicarte {

class AppCommands;
class AppModel;
class AppDelegate;
class MainWindowRegistry;
struct ShellFeatures;
class WindowEventBus;
class WindowFocus;
class WindowSceneStorage;
class WorkspaceTransfer;

// One main window: its own event bus, focus and stored texts, the root view, the application's
// menu bar, the export and import toast and question, and the background views that record it as
// frontmost and as the main window. While in front it offers New Session. Showing its content
// starts the model's bootstrap and hands the model to the delegate. Closed by the user it forgets
// its stored texts, so no later window reopens what it showed; closed by the application's quit it
// keeps them, with its place on the screen, for the next launch.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1280, 800};
    static constexpr QSize minimumContentSize{900, 600};

    // The stored text that keeps the window's place for the next launch.
    static constexpr const char* placeSceneStorageKey = "Pelicarte.windowPlace.v1";

    // With a slot of the last launch, the window takes up what that launch's window kept.
    MainWindow(AppModel& model, AppDelegate& delegate, const ShellFeatures& features,
               MainWindowRegistry& registry, AppCommands& commands, WorkspaceTransfer& transfer,
               std::optional<int> sceneSlot = std::nullopt, QWidget* parent = nullptr);
    ~MainWindow() override;

    WindowEventBus& eventBus() const { return *m_bus; }
    WindowFocus& focus() const { return *m_focus; }
    // The application quits: the stored texts stay for the next launch as they are now, with the
    // window's place.
    void keepSceneForNextLaunch();
    // The place the window had when the last launch quit (saved geometry), empty when none.
    QByteArray keptPlace() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startContentTasks();

    AppModel& m_model;
    AppDelegate& m_delegate;
    WindowEventBus* m_bus;
    WindowFocus* m_focus;
    std::shared_ptr<WindowSceneStorage> m_sceneStorage;
    bool m_contentTasksStarted = false;
};

} // namespace pelicarte
