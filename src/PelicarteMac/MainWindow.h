#pragma once

#include <QMainWindow>

#include <optional>

namespace pelicarte {

class AppModel;
class MacAppDelegate;
class MainWindowRegistry;
struct ShellFeatures;
class WindowEventBus;
class WindowFocus;

// One main window: its own event bus and focus, the root view, and the background views that
// record it as frontmost and as the main window. Showing its content starts the model's bootstrap
// and hands the model to the delegate.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1280, 800};
    static constexpr QSize minimumContentSize{900, 600};

    MainWindow(AppModel& model, MacAppDelegate& delegate, const ShellFeatures& features,
               MainWindowRegistry& registry, QWidget* parent = nullptr);
    ~MainWindow() override;

    WindowEventBus& eventBus() const { return *m_bus; }
    WindowFocus& focus() const { return *m_focus; }

Q_SIGNALS:
    // The Quit command was chosen.
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void startContentTasks();

    AppModel& m_model;
    MacAppDelegate& m_delegate;
    WindowEventBus* m_bus;
    WindowFocus* m_focus;
    bool m_contentTasksStarted = false;
};

} // namespace pelicarte
