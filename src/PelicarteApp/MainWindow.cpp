/*
 * Builds one main window, starts the model's work at its first show, and settles at a close or
 * quit what the next launch will find. The bus, the focus and the scene storage are made before
 * the body runs, because the root view is built from them. The other helpers hang off the window
 * or its content widget. An accepted close discards the stored texts, so at a quit
 * keepSceneForNextLaunch has to run before the windows close.
 */
#include "PelicarteApp/MainWindow.h"

#include "PelicarteApp/AppDelegate.h"
#include "PelicarteApp/AppMenuBar.h"
#include "PelicarteApp/ImportQuestion.h"
#include "PelicarteApp/ImportStatusToast.h"
#include "PelicarteApp/MainWindowTitle.h"

#include "PelicarteKit/desktop/SessionNotificationCoordinator.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/shell/MainWindowCapture.h"
#include "PelicarteKit/shell/ShellFeatures.h"
#include "PelicarteKit/shell/WindowFrontTracker.h"
#include "PelicarteKit/shell/WindowSceneStorage.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/NewSessionAction.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/update/UpdateReadySceneContainer.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/BundleInfo.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

namespace pelicarte {

MainWindow::MainWindow(AppModel& model, AppDelegate& delegate, const ShellFeatures& features,
                       MainWindowRegistry& registry, AppCommands& commands,
                       WorkspaceTransfer& transfer, std::optional<int> sceneSlot, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_delegate(delegate), m_bus(new WindowEventBus(this)),
      m_focus(new WindowFocus(this)),
      m_sceneStorage(std::make_shared<WindowSceneStorage>(
          DefaultsStoreReading::standard(), DefaultsStoreAsking::standard(), sceneSlot)) {
    // Closing also deletes the window, so PelicarteApplication holds it through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Pelicarte"));
    setAccessibleName(QStringLiteral("Pelicarte"));
    AppMenuBar::populate(*menuBar(), commands);

    auto* const content = new QWidget(this);
    content->setMinimumSize(minimumContentSize);
    auto* const layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* const root = features.makeRootView(model, *m_bus, *m_focus, m_sceneStorage, content);
    layout->addWidget(root);
    // The cast gives null when the features supply another kind of root, and then nothing makes
    // the title follow it.
    if (const auto* const rootView = qobject_cast<RootView*>(root))
        new MainWindowTitle(*this, *rootView, *m_focus);
    setCentralWidget(content);
    resize(defaultSize);
    UpdateReadySceneContainer::wrap(*this, UpdateReadyScene::main);
    new ImportStatusToast(transfer, *content);
    new ImportQuestion(transfer, *this);
    // The action keeps a reference to the features, which must outlive the window.
    // PelicarteApplication holds them and deletes its windows first.
    FocusedValues::of(this).publish<NewSessionActionKey>(
        NewSessionAction{
            [this, &features] { features.startNewSession(m_model, *m_bus, *m_focus); }},
        content);

    new WindowFrontTracker(
        FrontmostWindowMarker::main(),
        [this](const FrontmostWindowMarker& marker) {
            m_model.sessionWindowsService().noteFrontmostWindow(marker);
        },
        content);
    new MainWindowCapture(registry, content);
    features.presentSplashIfNeeded(*this, BundleInfo::shortVersion());
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent* event) {
    // A window hidden and shown again comes through here each time; the flag in startContentTasks
    // lets only the first show do the work.
    QMainWindow::showEvent(event);
    startContentTasks();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // A close that was refused leaves the window open, and it still needs its texts.
    if (event->isAccepted())
        m_sceneStorage->discard();
}

void MainWindow::keepSceneForNextLaunch() {
    // The place is written before the freeze so that it is among the texts kept. Base64 turns the
    // binary geometry into ASCII, which survives Latin-1 both ways.
    m_sceneStorage->setText(placeSceneStorageKey, QString::fromLatin1(saveGeometry().toBase64()));
    m_sceneStorage->freeze();
}

QByteArray MainWindow::keptPlace() const {
    // An empty text decodes to an empty array, which PelicarteApplication::place takes as no place
    // given.
    return QByteArray::fromBase64(m_sceneStorage->text(placeSceneStorageKey).toLatin1());
}

// The content's tasks, once per window: the model's bootstrap and the model's wiring into the
// delegate.
void MainWindow::startContentTasks() {
    if (m_contentTasksStarted)
        return;
    // Set before the work starts, so a show event arriving meanwhile returns above.
    m_contentTasksStarted = true;
    // The task holds the model weakly: if the model is gone when the task runs, it does nothing.
    TaskHandle::start(
        [model = QPointer<AppModel>(&m_model)](CancellationToken) -> QCoro::Task<void> {
            if (model)
                co_await model->bootstrap();
        });
    m_delegate.setAppModel(&m_model);
    SessionNotificationCoordinator::shared().setModel(&m_model);
}

} // namespace pelicarte
