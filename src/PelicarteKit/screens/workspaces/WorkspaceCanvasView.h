#pragma once

#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/workspaces/WorkspaceItemsModel.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteCore/model/Workspace.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace pelicarte {

class NothingHereView;
class PaneContributions;
class ScrollBand;
class SessionWindowsAsking;
class SessionLabelsReading;
class TerminalRowList;
class ViewHeader;
class WindowEventBus;
class WindowFocus;
class WorkspaceListReading;
class StaleSnapshotsReading;

// One workspace's terminals: the only one live, two or more as a list of cards, an empty state,
// or a note when no workspace has the id. The layout is chosen again on every publication; the
// view hears the samples itself, and a sample reads again only its sessions' cards.
class WorkspaceCanvasView : public QWidget {
    Q_OBJECT

public:
    struct LayoutChoice {
        enum class Case { singleTerminal, multipleTerminals, missing, empty };
        Case kind;
        std::optional<WorkspaceItem> item;
        std::optional<Workspace> workspace;
        bool operator==(const LayoutChoice&) const = default;
    };

    struct Sources {
        const WorkspaceListReading& workspaces;
        const StaleSnapshotsReading& staleSnapshots;
        const SessionLabelsReading& labels;
        SessionWindowsAsking& windows;
        // What the cards' rows are derived from.
        SessionGroupInputs groupInputs;
        // The one terminal's pane is made with these, the window's bus and its focus.
        TerminalPaneServices paneServices;
        const PaneContributions& contributions;
        WindowFocus& focus;
    };

    WorkspaceCanvasView(const QUuid& workspaceId, Sources sources, WindowEventBus& windowEvents,
                        QWidget* parent = nullptr);

    static LayoutChoice layoutChoice(const std::optional<Workspace>& workspace);
    std::optional<Workspace> workspace() const;
    LayoutChoice currentLayout() const { return m_layout; }

    // Shows the terminal in this window.
    void openTerminal(const WorkspaceItem& item);
    // Opens the terminal's own window and asks it to expand.
    void openTerminalInNewWindow(const WorkspaceItem& item);

    TerminalPaneView* pane() const { return m_pane; }
    TerminalRowList& rows() const { return *m_rows; }
    ViewHeader& header() const { return *m_header; }
    QScrollArea& listScroll() const { return *m_list; }

Q_SIGNALS:
    // Leaves the canvas, as its one terminal's pane does when it is dismissed.
    void closeRequested();

private:
    void follow(const SessionGroupChanges::Change& change);
    void refresh(const WorkspaceItemsModel::Reread& reread);
    void showPane(const WorkspaceItem& item);
    void followBand();

    const QUuid m_workspaceId;
    const Sources m_sources;
    WindowEventBus& m_windowEvents;
    QStackedLayout* m_pages;
    QLabel* m_missing;
    NothingHereView* m_empty;
    QScrollArea* m_list;
    ViewHeader* m_header;
    WorkspaceItemsModel* m_items;
    TerminalRowList* m_rows;
    ScrollBand* m_band;
    TerminalPaneView* m_pane = nullptr;
    LayoutChoice m_layout{LayoutChoice::Case::missing, {}, {}};
};

} // namespace pelicarte
