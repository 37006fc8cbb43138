#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace pelicarte {

class WorkspaceListAsking;
class WorkspaceListReading;

// The active-workspace menu of a server's list, as a header ("Sessions in …") or as a row
// ("Workspace … "). It only ever chooses a workspace; "All sessions" names no choice.
class WorkspacePicker : public QWidget {
    Q_OBJECT

public:
    enum class Layout { header, row };

    WorkspacePicker(const WorkspaceListReading& workspaces, WorkspaceListAsking& workspacesAsking,
                    Layout layout, QWidget* parent = nullptr);

    static QString activeWorkspaceName(const WorkspaceListReading& workspaces);
    QToolButton& button() const { return *m_button; }
    // The entries as they stand now; the button rebuilds them each time it opens.
    void fillMenu(QMenu& menu);

private:
    void refreshLabel();

    const WorkspaceListReading& m_workspaces;
    WorkspaceListAsking& m_workspacesAsking;
    QToolButton* m_button;
};

} // namespace pelicarte
