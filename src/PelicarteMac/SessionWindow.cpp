#include "PelicarteMac/SessionWindow.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/shell/WindowEventBus.h"
#include "PelicarteKit/shell/WindowFocus.h"
#include "PelicarteKit/shell/WindowFrontTracker.h"

namespace pelicarte {

SessionWindow::SessionWindow(SessionWindowKey key, AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window), m_key(std::move(key)), m_bus(new WindowEventBus(this)),
      m_focus(new WindowFocus(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_key.title.value_or(tr("Session")));
    setMinimumWidth(minimumContentWidth);
    resize(defaultSize);
    new WindowFrontTracker(
        FrontmostWindowMarker::session(m_key.id()),
        [model = QPointer<AppModel>(&model)](const FrontmostWindowMarker& marker) {
            if (model)
                model->noteFrontmostWindow(marker);
        },
        this);
}

SessionWindow::~SessionWindow() = default;

} // namespace pelicarte
