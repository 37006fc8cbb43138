/*
 * Shrinks the top-level window to its chrome by hiding the central widget, and gives it its old
 * height back later. apply() records the wanted shape, updates the install control and then
 * collapses or expands. m_savedFrameHeight holds a value exactly while the window is collapsed,
 * which makes repeated calls harmless. A delayed second pass fits the height again after the
 * toolbar's layout may have changed.
 */
#include "PelicarteKit/screens/sessionwindow/WindowCollapser.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessionwindow/SessionToolbarButton.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/update/UpdateReadyModel.h"

#include <QAction>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

namespace pelicarte {

WindowCollapser::WindowCollapser(QMainWindow& content, QToolBar& toolbar,
                                 DelayedActionScheduling* scheduling)
    : QObject(&content), m_content(content), m_toolbar(toolbar),
      m_scheduling(scheduling ? *scheduling : DelayedActionScheduling::timers()) {}

// The delayed pass uses this object, so it must not outlive it.
WindowCollapser::~WindowCollapser() {
    cancelChromeReconciliation();
}

QString WindowCollapser::updateControlLabel(const QString& bannerTitle) {
    return tr("Relaunch to Install. ") + bannerTitle;
}

// The old location is read before it is overwritten, to detect a moved control. The wishes are
// stored even when there is no window to shape. The control is updated before the collapse, so
// that the toolbar already has it when the height is measured.
void WindowCollapser::apply(bool collapsed, SessionUpdateActionLocation actionLocation,
                            UpdateReadyModel* updateModel) {
    const SessionUpdateActionLocation previousLocation = m_desiredActionLocation;
    m_desiredCollapsed = collapsed;
    m_desiredActionLocation = actionLocation;
    m_updateModel = updateModel;
    QWidget* const target = window();
    if (!target)
        return;
    synchronizeUpdateAccessory();
    if (m_desiredCollapsed)
        collapse(*target);
    else
        expand(*target);
    // The control changes the toolbar's height, which the collapsed height follows.
    if (m_desiredCollapsed && actionLocation != previousLocation)
        scheduleChromeReconciliation();
}

// Without a central widget there is nothing to hide or measure, so callers get null and stop.
QWidget* WindowCollapser::window() const {
    return m_content.centralWidget() ? m_content.window() : nullptr;
}

// The sizes are saved only on the first call. A window 600 high keeps 600 as its saved height
// however often it is fitted again; saving once more would record the collapsed height and
// expand() would restore that.
void WindowCollapser::collapse(QWidget& window) {
    if (m_savedFrameHeight) {
        fitCollapsedHeight(window);
        return;
    }
    m_savedFrameHeight = window.height();
    m_savedContentMinHeight = window.minimumHeight();
    // Qt does not let a window shrink below its minimum height, so the minimum is lifted until
    // expand() sets it again.
    window.setMinimumHeight(0);
    fitCollapsedHeight(window);
    scheduleChromeReconciliation();
}

// The chrome is what stays: the window's height less its central widget's. Once the central
// widget is hidden, the window's layout alone measures the chrome (a grown toolbar included).
void WindowCollapser::fitCollapsedHeight(QWidget& window) {
    QWidget* const central = m_content.centralWidget();
    // Must be measured before the central widget is hidden. A window 640 high with a central
    // widget of 590 has a chrome of 50.
    const int chrome = central->isVisible() ? window.height() - central->height()
                                            : window.minimumSizeHint().height();
    const int target = std::max(chrome, smallestCollapsedHeight);
    // Hidden, the central widget no longer holds the window's layout open.
    central->hide();
    if (window.height() != target)
        resizeKeepingTop(window, target);
}

// Drops a waiting second pass first. A window that was not collapsed keeps its size.
void WindowCollapser::expand(QWidget& window) {
    cancelChromeReconciliation();
    if (!m_savedFrameHeight)
        return;
    m_content.centralWidget()->show();
    resizeKeepingTop(window, *m_savedFrameHeight);
    if (m_savedContentMinHeight)
        window.setMinimumHeight(*m_savedContentMinHeight);
    // Clearing both values marks the window as open, so the next collapse saves the height it has
    // by then.
    m_savedFrameHeight.reset();
    m_savedContentMinHeight.reset();
}

// Left, top and width are kept, so only the bottom edge moves.
void WindowCollapser::resizeKeepingTop(QWidget& window, int height) {
    const QRect frame = window.geometry();
    window.setGeometry(frame.left(), frame.top(), frame.width(), height);
}

// At most one pass waits at a time; a new request replaces the old one and restarts the delay.
void WindowCollapser::scheduleChromeReconciliation() {
    cancelChromeReconciliation();
    QWidget* const target = window();
    if (!target)
        return;
    m_reconciliation = m_scheduling.schedule(
        reconciliationDelay, this, [this, expected = QPointer<QWidget>(target)] {
            m_reconciliation.reset();
            QWidget* const current = window();
            // The window may have been destroyed, replaced or expanded during the delay; then the
            // pass does nothing.
            if (!expected || current != expected || !m_desiredCollapsed)
                return;
            synchronizeUpdateAccessory();
            // The height is already saved at this point, so this only fits it again and does not
            // schedule another pass.
            collapse(*current);
        });
}

void WindowCollapser::cancelChromeReconciliation() {
    if (m_reconciliation)
        m_reconciliation->cancel();
    m_reconciliation.reset();
}

// The control exists only while the window is tucked, the place is the title bar and there is a
// title; otherwise it is removed. An existing button is reused, with its label and enabled state
// refreshed.
void WindowCollapser::synchronizeUpdateAccessory() {
    const std::optional<QString> bannerTitle =
        m_updateModel ? m_updateModel->bannerTitle() : std::nullopt;
    if (!m_desiredCollapsed || m_desiredActionLocation != SessionUpdateActionLocation::titlebar ||
        !bannerTitle) {
        removeUpdateAccessory();
        return;
    }
    if (!m_accessoryButton) {
        auto* const button = new SessionToolbarButton(&m_toolbar);
        button->setObjectName(QLatin1String(updateControlName));
        button->setFixedSize(updateControlSize, updateControlSize);
        button->setIcon(IconCatalogue::icon(QStringLiteral("arrow.down.circle.fill"),
                                            IconCatalogue::accent(button->palette()), 22));
        button->setIconSize(QSize(22, 22));
        connect(button, &QToolButton::clicked, this, &WindowCollapser::relaunchToInstall);
        m_accessoryAction = m_toolbar.addWidget(button);
        m_accessoryButton = button;
    }
    const QString label = updateControlLabel(*bannerTitle);
    m_accessoryButton->setToolTip(label);
    m_accessoryButton->setAccessibleName(label);
    m_accessoryButton->setEnabled(m_updateModel->isActionEnabled());
}

// The toolbar's action owns the button it wraps, so the action is taken out of the toolbar and
// deleted first. Calling this without a control does nothing.
void WindowCollapser::removeUpdateAccessory() {
    if (m_accessoryAction) {
        m_toolbar.removeAction(m_accessoryAction);
        delete m_accessoryAction;
    }
    m_accessoryAction = nullptr;
    delete m_accessoryButton.data();
    m_accessoryButton = nullptr;
}

// The click is handled before the install starts.
void WindowCollapser::relaunchToInstall() {
    if (!m_updateModel)
        return;
    // The action is captured at the click and runs on the next turn of the event loop. With this
    // object as context, it is dropped if the collapser is destroyed first.
    if (std::optional<UpdateReadyModel::CapturedAction> captured =
            m_updateModel->captureVisibleAction())
        QTimer::singleShot(0, this, [action = std::move(captured->action)] { action(); });
}

} // namespace pelicarte
