#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/screens/sidebar/WorkspaceDeletionConfirmation.h"
#include "PelicarteKit/screens/sidebar/WorkspaceSessionLine.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/Workspace.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QMimeData;
class QPushButton;
class QToolButton;

namespace pelicarte {

class CurationAsking;
class CurationReading;
class FavoritesAsking;
class FavoritesReading;
class GroupSessionsModel;
class SessionCreationAsking;
class SessionCreationReading;
class SessionLabelsReading;
class SessionWindowsAsking;
class SessionWindowsReading;
class SessionUpkeepAsking;
class SessionGroupsReading;
class SingleOrDoubleClick;
class StatusSamplingReading;
class WindowEventBus;
class WindowFocus;
class WorkspaceListAsking;
class WorkspaceListReading;
class WorkspaceRowHost;

// One workspace of the sidebar: a header (folder, name or its inline rename field, the count of
// shown sessions) that opens the workspace, takes dropped sessions and carries the workspace's
// menu; and, while open, one line per shown session and "Add terminal here". The lines follow
// the rows of the workspace's sessions model, so one session's sample redraws its line only.
class WorkspaceSidebarRow : public QWidget {
    Q_OBJECT

public:
    // The features the row reads and changes.
    struct Services {
        const WorkspaceListReading& workspaces;
        WorkspaceListAsking& workspacesAsking;
        const SessionGroupsReading& groups;
        const StatusSamplingReading& statusSampling;
        const SessionLabelsReading& labels;
        const CurationReading& curation;
        CurationAsking& curationAsking;
        const FavoritesReading& favorites;
        FavoritesAsking& favoritesAsking;
        const SessionWindowsReading& windows;
        SessionWindowsAsking& windowsAsking;
        const SessionCreationReading& creation;
        SessionCreationAsking& creationAsking;
        SessionUpkeepAsking& upkeep;
        SessionGroupInputs groupInputs;
    };

    WorkspaceSidebarRow(const Services& services, WindowEventBus& windowEvents,
                        WindowFocus& windowFocus, WorkspaceRowHost& host,
                        QWidget* parent = nullptr);

    // A new value of the workspace (and whether its rename should start on its own), then a
    // redraw from the features.
    void setWorkspace(const Workspace& workspace, bool autoStartRename);
    void refresh();
    const Workspace& workspace() const { return m_workspace; }

    bool isCurrent(const WorkspaceItem& item) const;
    // The shown sessions in display order, as the select mode's list of this row.
    QList<SessionRef> workspaceSelectRefs() const;
    QString selectionGroupKey() const;
    QString sidebarHoverHint(const WorkspaceItem& item) const;
    // The label as title, or none when it is only the tmux session name.
    SessionNavigationTarget target(const WorkspaceItem& item) const;
    static SessionNavigationTarget target(const WorkspaceItem& item, const QString& label);

    void beginRename();
    void commitRename();
    void cancelRename();
    bool isEditingName() const { return m_editingName; }

    void fillSessionMenu(QMenu& menu, const WorkspaceItem& item);
    void fillHeaderMenu(QMenu& menu);
    // Nothing added when there is no target.
    void moveToWorkspaceMenu(QMenu& menu, const WorkspaceItem& item);
    void moveAllSessionsMenu(QMenu& menu);
    // The other workspaces in the workspace name order.
    QList<Workspace> moveTargets() const;

    // Files the dropped sessions here; false when the data held none.
    bool acceptDrop(const QMimeData& payload);

    // A deletion waiting for its answer; setting one shows the confirmation.
    const WorkspaceDeletionConfirmationState& deletionConfirmation() const {
        return m_deletionConfirmation;
    }
    void requestDeletion();
    void confirmDeletion();
    QMessageBox* deletionDialog() const { return m_deletionDialog; }
    static QString deletionTitle(const WorkspaceDeletionConfirmationState& state);

    QWidget* header() const { return m_header; }
    QToolButton* disclosure() const { return m_disclosure; }
    QLabel* nameLabel() const { return m_name; }
    QLineEdit* nameField() const { return m_nameField; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* addTerminalButton() const { return m_addTerminal; }
    QList<WorkspaceSessionLine*> lines() const { return m_lineOrder; }
    bool isDropTargeted() const { return m_dropTargeted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The item a drop files, with the title that keeps a dropped plain shell shown (none for a
    // session that shows anyway).
    template <typename Kind>
    static WorkspaceItem droppedItem(const SessionTarget<Kind>& dropped,
                                     std::optional<QString> cachedTitle);
    void buildHeader();
    bool selecting() const;
    void scheduleAutoRename();
    void activateHeader();
    void refreshHeader(qsizetype shown);
    // The lines exist from the first time the row is open.
    void followSessions();
    void insertLines(int first, int last);
    void removeLines(int first, int last);
    void moveLine(int from, int to);
    void chainLines();
    void refreshLine(int row);
    WorkspaceSessionLine::Content lineContent(const WorkspaceItem& item) const;
    WorkspaceSessionLine* makeLine(const WorkspaceSessionLine::Content& content);
    void openOwnWindow(const WorkspaceItem& item);
    void openInThisWindow(const WorkspaceItem& item);
    void lineClicked(const WorkspaceSessionLine& line, Qt::KeyboardModifiers modifiers);
    void showSessionMenu(const WorkspaceSessionLine& line, const QPoint& at);
    void showHeaderMenu(const QPoint& at);
    void postSessionRequest(void (WindowEventBus::*request)(const QVariantMap&),
                            const WorkspaceItem& item);
    void copyConnectionInfo(const WorkspaceItem& item);
    void setDropTargeted(bool targeted);
    // The filed item of a session; one the row's value has yet to file stands as a bare item.
    WorkspaceItem filedItem(const SessionRef& ref) const;
    std::optional<WorkspaceItem> findItem(const SessionNavigationTarget& session) const;

    const Services m_services;
    WindowEventBus& m_windowEvents;
    WindowFocus& m_windowFocus;
    WorkspaceRowHost& m_host;
    Workspace m_workspace;
    bool m_autoStartRename = false;

    bool m_dropTargeted = false;
    WorkspaceDeletionConfirmationState m_deletionConfirmation;
    bool m_editingName = false;

    QWidget* m_header;
    QToolButton* m_disclosure;
    QLabel* m_folder;
    QLabel* m_name;
    QLineEdit* m_nameField;
    QLabel* m_count;
    SingleOrDoubleClick* m_headerClicks;
    QWidget* m_content;
    QPushButton* m_addTerminal;
    GroupSessionsModel* m_sessions = nullptr;
    QList<WorkspaceSessionLine*> m_lineOrder;
    bool m_linesPlaced = true;
    QPointer<QMessageBox> m_deletionDialog;
};

} // namespace pelicarte
