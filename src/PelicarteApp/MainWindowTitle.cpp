/*
 * Recomputes the window's title whenever the detail path, the top view's title, the window's own
 * title or the focused session name changes. Those signals all lead to apply, which leaves the
 * title alone while the focus holds a session name.
 */
#include "PelicarteApp/MainWindowTitle.h"

#include "PelicarteKit/screens/mainwindow/DetailContainerView.h"
#include "PelicarteKit/screens/mainwindow/RootView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/ui/WindowFocus.h"

namespace pelicarte {

MainWindowTitle::MainWindowTitle(QWidget& window, const RootView& root, WindowFocus& focus)
    : QObject(&window), m_window(window), m_root(root), m_focus(focus) {
    connect(&root.detail(), &DetailContainerView::detailPathChanged, this,
            &MainWindowTitle::followTopView);
    connect(&window, &QWidget::windowTitleChanged, this, &MainWindowTitle::apply);
    focus.sessionName().subscribe(this, [this](const std::optional<QString>&) {
        // Read after the change is stored.
        QMetaObject::invokeMethod(this, &MainWindowTitle::apply, Qt::QueuedConnection);
    });
    followTopView();
}

void MainWindowTitle::followTopView() {
    // Drops the link to the former top view, whose later titles no longer matter; on the first
    // call there is none to drop.
    disconnect(m_topTitle);
    m_topTitle = connect(m_root.detail().topView(), &QWidget::windowTitleChanged, this,
                         &MainWindowTitle::apply);
    apply();
}

void MainWindowTitle::apply() {
    if (m_focus.sessionName().get())
        return;
    const DetailContainerView& detail = m_root.detail();
    // An empty path means the column's root. There, or under a top view without a title, the
    // sidebar's title is used.
    QString title = detail.detailPath().isEmpty() ? QString() : detail.topView()->windowTitle();
    if (title.isEmpty() && m_root.sidebar())
        title = m_root.sidebar()->navigationTitle();
    // Setting the title signals windowTitleChanged and so calls apply again; that pass finds both
    // titles equal and stops.
    if (!title.isEmpty() && title != m_window.windowTitle())
        m_window.setWindowTitle(title);
}

} // namespace pelicarte
