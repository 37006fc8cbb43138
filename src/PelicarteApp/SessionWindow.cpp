#include "PelicarteApp/SessionWindow.h"

#include "PelicarteApp/AppMenuBar.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowUpdatePresentationModifier.h"
#include "PelicarteKit/screens/sessionwindow/WindowCollapser.h"
#include "PelicarteKit/shell/WindowFrontTracker.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/windows/SessionWindows.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

SessionWindow::SessionWindow(SessionWindowKey key, AppModel& model,
                             const PaneContributions& contributions, AppCommands& commands,
                             SessionWindowOpening& opening, SessionWindowContent::Options options,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_key(std::move(key)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(minimumContentWidth);
    resize(defaultSize);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AppMenuBar::addTo(*layout, commands);
    m_content = new SessionWindowContent(
        m_key, {terminalPaneServicesOf(model), contributions, model.sessionCreation()}, opening,
        options, this);
    // A main window is a window of its own unless told otherwise.
    m_content->setWindowFlags(Qt::Widget);
    layout->addWidget(m_content);
    m_content->show();
    setWindowTitle(m_content->windowTitle());
    setAccessibleName(windowTitle());
    // The pane titles the window with the session's live label from then on.
    connect(this, &QWidget::windowTitleChanged, this, &QWidget::setAccessibleName);
    connect(&eventBus(), &WindowEventBus::switchSession, this,
            [this](const SessionNavigationTarget& target) {
                Q_EMIT switchRequested(
                    {target.serverId, target.sessionName, target.socketName, target.title});
            });
    new WindowFrontTracker(
        FrontmostWindowMarker::session(m_key.id()),
        [model = QPointer<AppModel>(&model)](const FrontmostWindowMarker& marker) {
            if (model)
                model->sessionWindowsService().noteFrontmostWindow(marker);
        },
        this);
}

SessionWindow::~SessionWindow() = default;

QSize SessionWindow::openSize() const {
    return {width(),
            m_content->updatePresentation().collapser().savedFrameHeight().value_or(height())};
}

WindowEventBus& SessionWindow::eventBus() const {
    return m_content->windowEvents();
}

WindowFocus& SessionWindow::focus() const {
    return m_content->windowFocus();
}

} // namespace pelicarte
