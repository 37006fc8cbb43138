#include "PelicarteApp/PelicarteApplication.h"

#include "PelicarteApp/AboutPanel.h"
#include "PelicarteApp/AppCommands.h"
#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/AppMenuBar.h"
#include "PelicarteApp/FirstPaintReport.h"
#include "PelicarteApp/MainWindow.h"
#include "PelicarteApp/SessionWindow.h"
#include "PelicarteApp/WorkspaceTransfer.h"

#include "PelicarteKit/dispatch/DispatchWindowView.h"
#include "PelicarteKit/mainwindow/SettingsViewServices.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/onboarding/DelayedActionScheduling.h"
#include "PelicarteKit/sessionwindow/NotificationSessionOpener.h"
#include "PelicarteKit/sessionwindow/SessionWindowRestorer.h"
#include "PelicarteKit/settings/SettingsView.h"
#include "PelicarteKit/shell/MainWindowRegistry.h"
#include "PelicarteKit/shell/MakeAppModel.h"
#include "PelicarteKit/support/DiagnosticsUploader.h"
#include "PelicarteKit/support/LiveDebugSession.h"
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
    const QSize bar(0, AppMenuBar::addTo(*layout, commands)->sizeHint().height());
    window->setMinimumSize(minimumContent + bar);
    window->resize(size.expandedTo(minimumContent) + bar);
    UpdateReadySceneContainer::wrap(*window, scene);
    slot = window;
    return layout;
}

} // namespace

PelicarteApplication::PelicarteApplication(std::shared_ptr<const ShellFeatures> features,
                                           ModelFactory makeModel, Options options)
    : m_features(std::move(features)),
      m_makeModel(makeModel ? std::move(makeModel)
                            : [] { return makeAppModel({}, LiveDebugSession::factory(),
                              DiagnosticsUploader::production()); }),
      m_options(options), m_delegate(std::make_unique<AppDelegate>(*m_features)) {
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PelicarteApplication::terminateOnce);
}

PelicarteApplication::~PelicarteApplication() {
    // The windows go before the model they show.
    for (const QPointer<MainWindow>& window : std::as_const(m_mainWindows))
        delete window.data();
    for (const QPointer<SessionWindow>& window : std::as_const(m_sessionWindows))
        delete window.data();
    delete m_dispatchWindow.data();
    delete m_settingsWindow.data();
}

int PelicarteApplication::run() {
    // Launch wiring first: the launch event reads the last run's memory peak before this run's
    // model samples its own.
    m_delegate->applicationDidFinishLaunching();
    MainWindow* const first = openMainWindow();
    if (FirstPaintReport::isRequested())
        new FirstPaintReport(first);
    return QApplication::exec();
}

AppModel& PelicarteApplication::model() {
    if (!m_model)
        m_model = m_makeModel();
    return *m_model;
}

WorkspaceTransfer& PelicarteApplication::workspaceTransfer() {
    if (!m_transfer)
        m_transfer = std::make_unique<WorkspaceTransfer>(model().workspaceList(),
                                                         m_options.statusScheduler
                                                             ? *m_options.statusScheduler
                                                             : DelayedActionScheduling::timers(),
                                                         m_options.nativeFilePanels);
    return *m_transfer;
}

AppCommands& PelicarteApplication::commands() {
    if (!m_commands) {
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

MainWindow* PelicarteApplication::openMainWindow() {
    auto* const window =
        new MainWindow(model(), *m_delegate, *m_features, MainWindowRegistry::shared(), commands(),
                       workspaceTransfer());
    m_mainWindows.removeIf([](const QPointer<MainWindow>& w) { return w.isNull(); });
    m_mainWindows.append(window);
    // Each main window opens the session windows the model asks for, and the first one reopens
    // those of the last run (the model hands them out once).
    new NotificationSessionOpener(model().sessionWindows(), *this, window);
    auto* const restorer = new SessionWindowRestorer(model().sessionWindows(),
                                                     model().sessionDiscovery(), *this, {}, window);
    present(window);
    restorer->restoreWhenReady();
    return window;
}

SessionWindow* PelicarteApplication::openSessionWindow(const SessionWindowKey& key) {
    QPointer<SessionWindow>& slot = m_sessionWindows[key.id()];
    if (!slot) {
        slot = new SessionWindow(key, model(), commands(), *this, m_options.sessionWindow);
        place(*slot, key.id());
    }
    present(slot);
    return slot;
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
        auto runDispatch = [&appModel, features = m_features](QString request) {
            return features->runDispatch(appModel, std::move(request));
        };
        layout->addWidget(new DispatchWindowView(appModel.agentCommands(), std::move(runDispatch),
                                                 m_features->makeDictation(), m_dispatchWindow));
        place(*m_dispatchWindow, QStringLiteral("dispatch"));
    }
    present(m_dispatchWindow);
    return m_dispatchWindow;
}

QWidget* PelicarteApplication::openSettingsWindow() {
    if (!m_settingsWindow) {
        auto* const view = new SettingsView(settingsViewServices(model()));
        QVBoxLayout* const layout =
            makeSceneWindow(m_settingsWindow, commands(), UpdateReadyScene::settings,
                            tr("Settings"), settingsMinimumContentSize, view->defaultSize());
        layout->addWidget(view);
        auto* const close = new QShortcut(QKeySequence(Qt::Key_Escape), m_settingsWindow);
        connect(close, &QShortcut::activated, m_settingsWindow, &QWidget::close);
        place(*m_settingsWindow, QStringLiteral("settings"));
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
    terminateOnce();
    QCoreApplication::quit();
}

bool PelicarteApplication::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType())
        windowClosing(*static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void PelicarteApplication::windowClosing(const QWidget& window) {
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
        return other != closing.windowHandle() && other->isVisible() && !other->transientParent() &&
               (other->type() == Qt::Window || other->type() == Qt::Dialog);
    });
}

void PelicarteApplication::terminateOnce() {
    if (m_terminated)
        return;
    m_terminated = true;
    for (MainWindow* const window : mainWindows())
        window->keepSceneForNextLaunch();
    m_delegate->applicationWillTerminate();
}

void PelicarteApplication::place(QWidget& window, const QString& kind) const {
    window.setProperty(placementKind, kind);
    if (const auto saved = m_placements.constFind(kind);
        saved != m_placements.cend() && window.restoreGeometry(*saved))
        return;
    const QWidget* const over = MainWindowRegistry::shared().window();
    QScreen* const screen = over ? over->screen() : QGuiApplication::primaryScreen();
    QRect frame({}, window.size());
    frame.moveCenter(over ? over->frameGeometry().center() : screen->availableGeometry().center());
    // Whole on the screen, its top-left corner first.
    const QRect area = screen->availableGeometry();
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    window.move(frame.topLeft());
}

void PelicarteApplication::present(QWidget* window) {
    window->installEventFilter(this);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace pelicarte
