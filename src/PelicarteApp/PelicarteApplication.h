#pragma once

#include "PelicarteKit/screens/sessionwindow/SessionWindowContent.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowOpening.h"
#include "PelicarteKit/shell/ShellFeatures.h"

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <optional>

namespace pelicarte {

class AppCommands;
class AppModel;
class AppModelMaking;
class DelayedActionScheduling;
class AppDelegate;
class MainWindow;
class SessionWindow;
class WorkspaceTransfer;

struct PelicarteApplicationOptions {
    // Tests drive Qt's own file panels.
    bool nativeFilePanels = true;
    // The timers of the export and import toast; the event loop's when none.
    DelayedActionScheduling* statusScheduler = nullptr;
    // What session windows are made with.
    SessionWindowContent::Options sessionWindow{};
};

// The application object: the delegate, the one model (made on first use and shared by every
// window), and the windows of each scene: any number of main windows, one session window per
// session identity, one Dispatch window and one settings window. Closing the last window it shows
// quits, as the Quit command does. GUI thread only.
class PelicarteApplication : public QObject, public SessionWindowOpening {
    Q_OBJECT

public:
    using Options = PelicarteApplicationOptions;

    static constexpr QSize dispatchDefaultSize{540, 560};
    static constexpr QSize dispatchMinimumContentSize{460, 420};
    static constexpr QSize settingsMinimumContentSize{520, 420};

    PelicarteApplication(std::shared_ptr<const ShellFeatures> features,
                         std::shared_ptr<const AppModelMaking> models, Options options = {});
    ~PelicarteApplication() override;

    // Runs the application in the process's QApplication: the first main window, the launch
    // wiring, the event loop. Returns the loop's exit status.
    int run();

    AppModel& model();
    AppDelegate& delegate() const { return *m_delegate; }
    // The menu commands and the export and import state, shared by every window; made with
    // the model.
    AppCommands& commands();
    WorkspaceTransfer& workspaceTransfer();

    // A new main window, cascaded from the last one; with a scene slot of the last launch, the
    // window that launch quit with, in its place.
    MainWindow* openMainWindow(std::optional<int> sceneSlot = std::nullopt);
    // Every main window the last launch quit with, else one new one.
    QList<MainWindow*> openKeptMainWindows();
    // Brings forward the window already showing the key's session, else opens one.
    SessionWindow* openSessionWindow(const SessionWindowKey& key);
    // The window shows the other session instead: a window of that session takes its place, open
    // even where this one was tucked, and it closes. A session with a window of its own elsewhere
    // is brought forward there instead; one the viewer may not see is not switched to.
    void switchSessionWindow(SessionWindow& window, const SessionWindowKey& to);
    // What the session windows, their restorer and the notices ask for.
    void requestSessionWindow(const SessionWindowKey& key) override;
    void requestMainWindow() override;
    void raiseMainWindow() override;
    QWidget* openDispatchWindow();
    QWidget* openSettingsWindow();

    QList<MainWindow*> mainWindows() const;
    SessionWindow* sessionWindow(const QString& identity) const;

    // The Quit command's path, also taken by SIGTERM, SIGINT, the end of the session and the
    // closing of the last window: the delegate's termination bookkeeping (once), then the end of
    // the event loop, whose closing of the windows keeps what they show for the next launch.
    void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The delegate's termination bookkeeping, and the main windows keep what they show.
    void terminateOnce();
    // Shows, raises and activates the window; its closing is watched for the last window and
    // for the place of its kind.
    void present(QWidget* window);
    // A new window goes to the place given (saved geometry), else where the last one of its kind
    // was at its close, else a title bar's height down and right of the last window of its scene,
    // else centred over the main window or the screen; wholly on the screen, frame included.
    void place(QWidget& window, const QString& kind, const QWidget* last,
               const QByteArray& given = {}) const;
    SessionWindow* makeSessionWindow(const SessionWindowKey& key);
    // Keeps the window's place; the last window's close quits.
    void windowClosing(const QWidget& window);
    static bool othersShowing(const QWidget& closing);

    const std::shared_ptr<const ShellFeatures> m_features;
    const std::shared_ptr<const AppModelMaking> m_models;
    const Options m_options;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<WorkspaceTransfer> m_transfer;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<AppDelegate> m_delegate;
    QList<QPointer<MainWindow>> m_mainWindows;
    QHash<QString, QPointer<SessionWindow>> m_sessionWindows;
    QPointer<SessionWindow> m_lastSessionWindow;
    QPointer<QWidget> m_dispatchWindow;
    QPointer<QWidget> m_settingsWindow;
    // Where each kind of window was at its last close.
    QHash<QString, QByteArray> m_placements;
    bool m_terminated = false;
};

} // namespace pelicarte
