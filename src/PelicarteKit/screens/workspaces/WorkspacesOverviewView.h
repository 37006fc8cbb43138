#pragma once

#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteCore/model/Workspace.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;

namespace pelicarte {

class AdaptiveCardGrid;
class NothingHereView;
class NextTurnRedraw;
class NewWorkspaceSheet;
class SessionLabelsReading;
class ViewHeader;
class WindowEventBus;
class WorkspaceListAsking;
class WorkspaceListReading;
class WorkspaceOverviewCard;
class SessionGroupsReading;

// Every workspace as a card in a grid sorted by name; a card opens its canvas, and "New
// workspace" names and creates one in a sheet.
class WorkspacesOverviewView : public QWidget {
    Q_OBJECT

public:
    // The workspaces shown and added, what their cards read, and the follow of what the cards'
    // rows are derived from.
    struct Sources {
        const WorkspaceListReading& workspaces;
        WorkspaceListAsking& workspacesAsking;
        const SessionGroupsReading& groups;
        const SessionLabelsReading& labels;
        SessionGroupInputs groupInputs;
    };

    WorkspacesOverviewView(Sources sources, WindowEventBus& windowEvents,
                           QWidget* parent = nullptr);

    // A stable sort by name, locale-aware and without letter case.
    static QList<Workspace> sortedForOverview(const QList<Workspace>& workspaces);
    static QString countLine(qsizetype count);

    // Opens the add sheet with an empty field.
    void beginAddingWorkspace();
    bool addingWorkspace() const;
    // Creates the workspace the sheet names, trimmed, and closes the sheet; a blank name does
    // nothing.
    void commitNewWorkspace();

    ViewHeader& header() const { return *m_header; }
    QPushButton& newWorkspaceButton() const { return *m_newWorkspace; }
    NewWorkspaceSheet& addSheet() const { return *m_sheet; }
    NothingHereView& emptyState() const { return *m_empty; }
    // The cards in grid order.
    QList<WorkspaceOverviewCard*> cards() const;

private:
    void refresh();
    void openWorkspace(const QUuid& workspaceId);

    const Sources m_sources;
    WindowEventBus& m_windowEvents;
    ViewHeader* m_header;
    QPushButton* m_newWorkspace;
    NothingHereView* m_empty;
    QWidget* m_gridBox;
    AdaptiveCardGrid* m_grid;
    NewWorkspaceSheet* m_sheet;
    NextTurnRedraw* m_redraw;
    QHash<QUuid, WorkspaceOverviewCard*> m_cards;
};

} // namespace pelicarte
