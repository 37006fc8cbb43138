/*
 * Makes the model and what depends on it on first demand, opens or reuses the windows of each
 * scene, and runs the termination work once. A new window is made, placed and then presented;
 * presenting installs this object as its event filter, which is how a later close reaches
 * windowClosing. That stores the window's place and, when nothing else shows, starts the
 * termination. The Quit command, the last close and aboutToQuit all meet in terminateOnce. Windows
 * are held through QPointers, so a deleted one reads as null and is made anew when next asked for.
 */
#include "PelicarteApp/PelicarteApplication.h"

#include "PelicarteApp/AboutPanel.h"
#include "PelicarteApp/AppCommands.h"
#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/AppMenuBar.h"
#include "PelicarteApp/AppModelMaking.h"
#include "PelicarteApp/FirstPaintReport.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/SessionWindow.h"
#include "PelicarteApp/WindowPlacement.h"
#include "PelicarteApp/WorkspaceTransfer.h"

#include "PelicarteKit/agents/views/DispatchWindowView.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/screens/mainwindow/SettingsViewServices.h"
#include "PelicarteKit/screens/sessionwindow/NotificationSessionOpener.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowRestorer.h"
#include "PelicarteKit/screens/settings/SettingsView.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"
#include "PelicarteKit/shell/WindowSceneStorage.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/update/UpdateReadySceneContainer.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace pelicarte {

namespace {

// The kind of window a window is, for its place.
const char* const placementKind = "pelicarte.placement";

// A window of a scene with the application's menu bar over its content, which goes into the
// layout returned and keeps the sizes given; wrapped for the update banner.
QVBoxLayout* makeSceneWindow(QPointer<QWidget>& slot, AppCommands& commands, UpdateReadyScene scene,
                             const QString& title, QSize minimumContent, QSize size) {
    auto* const window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto* const layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sizes given are for the content alone, so the bar's height is added to both. With a 24
    // px bar, Dispatch opens at 540 by 584 and shrinks no further than 460 by 444.
    const QSize bar(0, AppMenuBar::addTo(*layout, commands)->sizeHint().height());
    window->setMinimumSize(minimumContent + bar);
    // A preferred size below the minimum is raised in each direction on its own: 500 by 600
    // against 520 by 420 gives 520 by 600, before the bar.
    window->resize(size.expandedTo(minimumContent) + bar);
    UpdateReadySceneContainer::wrap(*window, scene);
    // Filled before returning, because callers use the slot as the parent of what they add.
    slot = window;
    return layout;
}

} // namespace

// Members are initialised in the order of their declaration, so m_features has to stay declared
// ahead of m_delegate, which is built from it.
PelicarteApplication::PelicarteApplication(std::shared_ptr<const ShellFeatures> features,
                                           std::shared_ptr<const AppModelMaking> models,
                                           Options options)
    : m_features(std::move(features)), m_models(std::move(models)), m_options(options),
      m_delegate(std::make_unique<AppDelegate>(*m_features)) {
    // Covers an event loop that ends without passing through quit; after a quit the flag makes
    // this call do nothing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PelicarteApplication::terminateOnce);
}

PelicarteApplication::~PelicarteApplication() {
    // The windows go before the model they show.
    for (const QPointer<MainWindow>& window : std::as_const(m_mainWindows))
        delete window.data();
    // Entries of windows already closed are null, and deleting null does nothing.
    for (const QPointer<SessionWindow>& window : std::as_const(m_sessionWindows))
        delete window.data();
    delete m_dispatchWindow.data();
    delete m_settingsWindow.data();
}

int PelicarteApplication::run() {
    // Launch wiring first: the launch event reads the last run's memory peak before this run's
    // model samples its own.
    m_delegate->applicationDidFinishLaunching();
    // The list has at least one window, since openKeptMainWindows opens a new one when no slot is
    // stored.
    MainWindow* const first = openKeptMainWindows().constFirst();
    if (FirstPaintReport::isRequested())
        new FirstPaintReport(first);
    return QApplication::exec();
}

AppModel& PelicarteApplication::model() {
    // Set once and kept until destruction, so the references handed out stay valid for as long as
    // the windows live.
    if (!m_model)
        m_model = m_models->makeModel();
    return *m_model;
}

WorkspaceTransfer& PelicarteApplication::workspaceTransfer() {
    if (!m_transfer)
        m_transfer = std::make_unique<WorkspaceTransfer>(model().workspaceListService(),
                                                         m_options.statusScheduler
                                                             ? *m_options.statusScheduler
                                                             : DelayedActionScheduling::timers(),
                                                         m_options.nativeFilePanels);
    return *m_transfer;
}

AppCommands& PelicarteApplication::commands() {
    if (!m_commands) {
        // The routes below hold the transfer by reference. m_commands is declared after m_transfer
        // and m_model and is therefore destroyed before both.
        WorkspaceTransfer& transfer = workspaceTransfer();
        m_commands = std::make_unique<AppCommands>(
            model(), AppCommands::Routes{
                         .openMainWindow = [this] { openMainWindow(); },
                         .openDispatchWindow = [this] { openDispatchWindow(); },
                         .openSettingsWindow = [this] { openSettingsWindow(); },
                         .presentExportPanel = [&transfer] { transfer.presentExportPanel(); },
                         .presentImportPanel = [&transfer] { transfer.presentImportPanel(); },
                         .showAboutPanel = [] { AboutPanel::showStandard(); },
                         .quit = [this] { quit(); },
                     });
    }
    return *m_commands;
}

MainWindow* PelicarteApplication::openMainWindow(std::optional<int> sceneSlot) {
    // Taken before the new window joins m_mainWindows, so the last entry is an earlier window to
    // cascade from.
    const QList<MainWindow*> open = mainWindows();
    auto* const window =
        new MainWindow(model(), *m_delegate, *m_features, MainWindowRegistry::shared(), commands(),
                       workspaceTransfer(), sceneSlot);
    place(*window, QStringLiteral("main"), open.isEmpty() ? nullptr : open.constLast(),
          window->keptPlace());
    // Drops the null entries of closed windows, which would otherwise pile up.
    m_mainWindows.removeIf([](const QPointer<MainWindow>& w) { return w.isNull(); });
    m_mainWindows.append(window);
    // Each main window opens the session windows the model asks for, and the first one reopens
    // those of the last run (the model hands them out once).
    new NotificationSessionOpener(model().sessionWindows(), model().sessionWindowsAsking(), *this,
                                  window);
    auto* const restorer =
        new SessionWindowRestorer(model().sessionWindows(), model().sessionWindowsAsking(),
                                  model().sessionDiscoveryAsking(), *this, {}, window);
    present(window);
    restorer->restoreWhenReady();
    return window;
}

QList<MainWindow*> PelicarteApplication::openKeptMainWindows() {
    // No desktop restores the windows for us.
    const QList<int> kept = WindowSceneStorage::storedSlots(DefaultsStoreAsking::standard());
    if (kept.isEmpty())
        return {openMainWindow()};
    QList<MainWindow*> opened;
    for (const int slot : kept)
        opened.append(openMainWindow(slot));
    return opened;
}

SessionWindow* PelicarteApplication::openSessionWindow(const SessionWindowKey& key) {
    // An unknown identity and one whose window is deleted both give null; makeSessionWindow then
    // replaces any stale entry.
    SessionWindow* window = m_sessionWindows.value(key.id());
    if (!window)
        window = makeSessionWindow(key);
    present(window);
    return window;
}

SessionWindow* PelicarteApplication::makeSessionWindow(const SessionWindowKey& key) {
    auto* const window = new SessionWindow(key, model(), m_features->paneContributions(),
                                           commands(), *this, m_options.sessionWindow);
    connect(window, &SessionWindow::switchRequested, this,
            [this, window](const SessionWindowKey& to) { switchSessionWindow(*window, to); });
    // The key's id serves as the kind, so each session has a remembered place of its own. Once the
    // last session window is deleted its pointer is null, and the new window is centred instead of
    // cascaded.
    place(*window, key.id(), m_lastSessionWindow);
    m_sessionWindows.insert(key.id(), window);
    m_lastSessionWindow = window;
    return window;
}

void PelicarteApplication::switchSessionWindow(SessionWindow& window, const SessionWindowKey& to) {
    if (to.id() == window.key().id() ||
        !model().sharedServerViewer().sessionVisibleToCurrentViewer(to.serverId, to.sessionName))
        return;
    // The other session already has a window: that one comes forward and this one stays open.
    if (m_sessionWindows.value(to.id())) {
        openSessionWindow(to);
        return;
    }
    SessionWindow* const next = makeSessionWindow(to);
    // Overrides the place makeSessionWindow has just chosen. The frame's corner is used because
    // move positions the frame, not the content.
    next->resize(window.openSize());
    next->move(window.frameGeometry().topLeft());
    // The window the user acted in was in front, and the new one takes its place there.
    model().sessionWindowsService().noteFrontmostWindow(FrontmostWindowMarker::session(to.id()));
    // The new window must show before the old one closes. Were the old one the only window,
    // closing it first would leave windowClosing nothing else showing and end the application.
    present(next);
    window.close();
}

void PelicarteApplication::requestSessionWindow(const SessionWindowKey& key) {
    openSessionWindow(key);
}

void PelicarteApplication::requestMainWindow() {
    openMainWindow();
}

void PelicarteApplication::raiseMainWindow() {
    MainWindowRegistry::shared().bringToFront();
}

QWidget* PelicarteApplication::openDispatchWindow() {
    if (!m_dispatchWindow) {
        QVBoxLayout* const layout =
            makeSceneWindow(m_dispatchWindow, commands(), UpdateReadyScene::dispatch,
                            tr("Dispatch"), dispatchMinimumContentSize, dispatchDefaultSize);
        AppModel& appModel = model();
        // The features are shared with the closure, while the model is only referenced; it
        // outlives the view because the destructor deletes the windows first.
        auto runDispatch = [&appModel, features = m_features](QString request) {
            return features->runDispatch(appModel, std::move(request));
        };
        layout->addWidget(new DispatchWindowView(appModel.agentCommands(), std::move(runDispatch),
                                                 m_features->makeDictation(), m_dispatchWindow));
        place(*m_dispatchWindow, QStringLiteral("dispatch"), nullptr);
    }
    present(m_dispatchWindow);
    return m_dispatchWindow;
}

QWidget* PelicarteApplication::openSettingsWindow() {
    if (!m_settingsWindow) {
        // Made before its window, whose size comes from the view; adding it to the layout then
        // gives it that window as parent.
        auto* const view = new SettingsView(settingsViewServices(model()));
        QVBoxLayout* const layout =
            makeSceneWindow(m_settingsWindow, commands(), UpdateReadyScene::settings,
                            tr("Settings"), settingsMinimumContentSize, view->defaultSize());
        layout->addWidget(view);
        auto* const close = new QShortcut(QKeySequence(Qt::Key_Escape), m_settingsWindow);
        // Going through close sends a Close event, so Escape also stores the place and can end the
        // application.
        connect(close, &QShortcut::activated, m_settingsWindow, &QWidget::close);
        place(*m_settingsWindow, QStringLiteral("settings"), nullptr);
    }
    present(m_settingsWindow);
    return m_settingsWindow;
}

QList<MainWindow*> PelicarteApplication::mainWindows() const {
    QList<MainWindow*> open;
    for (const QPointer<MainWindow>& window : m_mainWindows)
        if (window)
            open.append(window);
    return open;
}

SessionWindow* PelicarteApplication::sessionWindow(const QString& identity) const {
    return m_sessionWindows.value(identity);
}

void PelicarteApplication::quit() {
    // Must come before the quit, which closes the windows: a main window whose storage is not yet
    // frozen would discard its texts in closeEvent.
    terminateOnce();
    QCoreApplication::quit();
}

bool PelicarteApplication::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the event before the window's own closeEvent. The geometry is thus read
    // while the window is still up, and for a last main window terminateOnce freezes the texts
    // ahead of the discard.
    if (event->type() == QEvent::Close && watched->isWidgetType())
        windowClosing(*static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void PelicarteApplication::windowClosing(const QWidget& window) {
    // The kind was set by place; a window without one has no place stored.
    if (const QVariant kind = window.property(placementKind); kind.isValid())
        m_placements.insert(kind.toString(), window.saveGeometry());
    // The last window's close goes on as a window closed at the quit; the event loop ends after it.
    if (!m_terminated && !othersShowing(window)) {
        terminateOnce();
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
}

bool PelicarteApplication::othersShowing(const QWidget& closing) {
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [&closing](const QWindow* other) {
        // Popups, tool tips and hidden windows do not count, nor does a dialog belonging to
        // another window, so none of them keeps the application running.
        return other != closing.windowHandle() && other->isVisible() && !other->transientParent() &&
               (other->type() == Qt::Window || other->type() == Qt::Dialog);
    });
}

void PelicarteApplication::terminateOnce() {
    if (m_terminated)
        return;
    // Set before the work, so a call arriving during it returns at once.
    m_terminated = true;
    for (MainWindow* const window : mainWindows())
        window->keepSceneForNextLaunch();
    m_delegate->applicationWillTerminate();
}

void PelicarteApplication::place(QWidget& window, const QString& kind, const QWidget* last,
                                 const QByteArray& given) const {
    // Set ahead of the early returns, so the close is recorded however the window was placed.
    window.setProperty(placementKind, kind);
    // Restoring keeps a saved place on a screen.
    if (!given.isEmpty() && window.restoreGeometry(given))
        return;
    // These places last for this run only; a main window's place from the last launch comes in as
    // the given one. A geometry that cannot be restored falls through to the next choice.
    if (const auto saved = m_placements.constFind(kind);
        saved != m_placements.cend() && window.restoreGeometry(*saved))
        return;
    const QWidget* over = MainWindowRegistry::shared().window();
    // The registry may already name the window being placed, which cannot be centred over itself.
    if (over == &window)
        over = nullptr;
    // The frame a shown window has tells what the window manager adds to this one.
    const QWidget* const framed = last ? last : over;
    // With no window to measure, only a title bar of the fallback height is assumed.
    const QMargins margins = framed ? WindowPlacement::frameMargins(*framed)
                                    : QMargins(0, WindowPlacement::fallbackTitleBarHeight, 0, 0);
    const QRect area =
        (framed ? framed->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // From here the reckoning is in frame sizes. Content of 1280 by 800 with margins of 30 at the
    // top and 1 on the other sides makes a frame of 1282 by 831.
    QRect frame({}, window.size().grownBy(margins));
    if (last) {
        // A frame without a top margin would give a step of zero and put the new window exactly
        // over the last.
        const int step =
            margins.top() > 0 ? margins.top() : WindowPlacement::fallbackTitleBarHeight;
        frame = WindowPlacement::cascaded(last->frameGeometry(), frame.size(), area, step);
    } else {
        frame.moveCenter(over ? over->frameGeometry().center() : area.center());
    }
    // The smallest size is grown by the same margins because keptWithin compares frames: 900 by
    // 600 becomes 902 by 631 in the example above.
    const QSize smallest = window.minimumSize().expandedTo(window.minimumSizeHint());
    frame = WindowPlacement::keptWithin(frame, area, smallest.grownBy(margins));
    // Resizing takes the content's size, so the margins come off again, while move takes the
    // frame's corner as it is.
    window.resize(frame.size().shrunkBy(margins));
    window.move(frame.topLeft());
}

void PelicarteApplication::present(QWidget* window) {
    // Presenting a window again does not double the filter: Qt moves one already installed instead
    // of adding it twice.
    window->installEventFilter(this);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace pelicarte
