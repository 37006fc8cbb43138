/*
 * Shows the active workspace's name on a button whose menu switches it. A choice goes only to the
 * asking side; the label changes when the published workspaces or active id do, not on the click
 * itself. Both references are kept for the widget's whole life, so the models must outlive it.
 */
#include "PelicarteKit/screens/sessions/WorkspacePicker.h"

#include "PelicarteKit/screens/sessions/MenuSymbols.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace pelicarte {

WorkspacePicker::WorkspacePicker(const WorkspaceListReading& workspaces,
                                 WorkspaceListAsking& workspacesAsking, Layout layout,
                                 QWidget* parent)
    : QWidget(parent), m_workspaces(workspaces), m_workspacesAsking(workspacesAsking),
      m_button(new QToolButton(this)) {
    auto* const line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    if (layout == Layout::header) {
        line->setSpacing(6);
        auto* const caption = new QLabel(tr("Sessions in"), this);
        QFont small = caption->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        caption->setFont(small);
        caption->setForegroundRole(QPalette::PlaceholderText);
        line->addWidget(caption);
        line->addWidget(m_button);
        line->addStretch(1);
    } else {
        auto* const icon = new QLabel(this);
        icon->setPixmap(
            MenuSymbols::icon(QStringLiteral("folder.fill"), palette().color(QPalette::Text))
                .pixmap(16, 16));
        line->addWidget(icon);
        line->addWidget(new QLabel(tr("Workspace"), this));
        line->addStretch(1);
        line->addWidget(m_button);
    }
    QFont semibold = m_button->font();
    semibold.setWeight(QFont::DemiBold);
    m_button->setFont(semibold);
    m_button->setAutoRaise(true);
    m_button->setPopupMode(QToolButton::InstantPopup);
    auto* const menu = new QMenu(m_button);
    // Filling on each opening means the menu needs no subscription of its own to stay current.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillMenu(*menu); });
    m_button->setMenu(menu);
    refreshLabel();
    const auto later = [this](const auto&) {
        // A published value is stored only after its subscribers have run, so refreshing right
        // here would read the old one. The queued call runs in a later turn of the event loop, and
        // Qt drops it if the picker is destroyed first.
        QMetaObject::invokeMethod(this, &WorkspacePicker::refreshLabel, Qt::QueuedConnection);
    };
    m_workspaces.workspaces().subscribe(this, later);
    m_workspaces.activeWorkspaceId().subscribe(this, later);
}

// Falls back to "All sessions" both when no workspace is active and when the active id matches
// none in the list, as after its removal.
QString WorkspacePicker::activeWorkspaceName(const WorkspaceListReading& workspaces) {
    const std::optional<QUuid> active = workspaces.activeWorkspaceId().get();
    if (active)
        for (const Workspace& workspace : workspaces.workspaces().get())
            if (workspace.id == *active)
                return workspace.name;
    return tr("All sessions");
}

void WorkspacePicker::fillMenu(QMenu& menu) {
    // Also deletes the previous entries the menu owns, and their connections with them; without it
    // each opening would add another set.
    menu.clear();
    const std::optional<QUuid> active = m_workspaces.activeWorkspaceId().get();
    for (const Workspace& workspace : m_workspaces.workspaces().get()) {
        QAction* const entry = menu.addAction(workspace.name);
        // An empty optional equals no id, so nothing is checked when no workspace is active.
        if (workspace.id == active) {
            MenuSymbols::set(*entry, QStringLiteral("checkmark"));
        }
        // The id is copied because the loop's workspace reference may be gone by the time of the
        // click.
        connect(entry, &QAction::triggered, this,
                [this, id = workspace.id] { m_workspacesAsking.setActiveWorkspace(id); });
    }
}

void WorkspacePicker::refreshLabel() {
    const QString name = activeWorkspaceName(m_workspaces);
    m_button->setText(name);
    // The prefix tells assistive tools what the bare name on the button refers to.
    m_button->setAccessibleName(tr("Workspace: ") + name);
}

} // namespace pelicarte
