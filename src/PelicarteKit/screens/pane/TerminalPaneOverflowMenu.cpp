#include "PelicarteKit/screens/pane/TerminalPaneOverflowMenu.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/PaneToolbarContribution.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"

#include "PelicarteCore/model/AppShortcut.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/presentation/IconLabels.h"

#include <QApplication>

namespace pelicarte {

TerminalPaneOverflowMenu::TerminalPaneOverflowMenu(TerminalPaneView& pane, QWidget* anchor,
                                                   QWidget* parent)
    : QMenu(parent), m_pane(pane), m_anchor(anchor) {
    setObjectName(QStringLiteral("terminalOverflowMenu"));
    setAccessibleName(tr("More actions"));
    connect(this, &QMenu::aboutToShow, this, &TerminalPaneOverflowMenu::rebuild);
    rebuild();
}

void TerminalPaneOverflowMenu::rebuild() {
    clear();
    // clear() leaves the submenus of the last build behind.
    qDeleteAll(findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    addSessionItems();
    addSeparator();
    addWindowItems();
}

QAction* TerminalPaneOverflowMenu::addItem(const QString& title, const QString& symbolName) {
    QAction* const action = addAction(
        IconCatalogue::icon(symbolName, QApplication::palette().color(QPalette::Text)), title);
    action->setProperty("symbolName", symbolName);
    return action;
}

void TerminalPaneOverflowMenu::addSessionItems() {
    if (m_pane.mainWindowSidebarCollapsed().get())
        connect(addItem(tr("Open in new window"), QStringLiteral("macwindow.badge.plus")),
                &QAction::triggered, this, &TerminalPaneOverflowMenu::openInNewWindow);
    connect(addItem(tr("Session info"), QStringLiteral("info.circle")), &QAction::triggered, this,
            &TerminalPaneOverflowMenu::showInfo);
    if (const PaneToolbarContribution* items = m_pane.contributions().toolbarItems())
        items->addTagMenu(*this, m_pane);
    const bool voiceOn = m_pane.sessionModel().voiceEnabled().get();
    connect(
        addItem(voiceOn ? tr("Stop speaking replies") : QString(IconLabels::speakReplies),
                voiceOn ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.wave.2")),
        &QAction::triggered, this,
        [pane = &m_pane, voiceOn] { pane->sessionModel().setVoiceEnabled(!voiceOn); });
}

void TerminalPaneOverflowMenu::addWindowItems() {
    connect(addItem(tr("Find in terminal") + QStringLiteral("  ") +
                        AppShortcuts::findInTerminal().label(),
                    QStringLiteral("text.magnifyingglass")),
            &QAction::triggered, this, [pane = &m_pane] { pane->openFindBar(); });
    connect(addItem(AppShortcuts::fixDisplay().displayedWithShortcut(tr("Fix display")),
                    QStringLiteral("rectangle.stack.badge.minus")),
            &QAction::triggered, this, [pane = &m_pane] { pane->fixDisplay(); });
    connect(
        addItem(tr("Close window; leave running"), QStringLiteral("rectangle.on.rectangle.slash")),
        &QAction::triggered, this, [pane = &m_pane] { pane->closeLeavingRunning(); });
}

void TerminalPaneOverflowMenu::openInNewWindow() {
    const TerminalPaneView::Session& session = m_pane.session();
    m_pane.services().windowsAsking.requestOpenSessionWindow(SessionWindowKey{
        session.serverId, session.sessionName, session.socketName, m_pane.displayLabel()});
}

void TerminalPaneOverflowMenu::showInfo() {
    const PanePopoverContribution* const popover =
        m_pane.contributions().popover(PanePopoverContribution::Opener::sessionInfo);
    if (!popover)
        return;
    m_infoPopover = popover->showPopover(m_pane, m_anchor);
}

} // namespace pelicarte
