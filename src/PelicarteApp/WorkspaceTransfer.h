#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/persistence/WorkspaceExportBundle.h"

#include <QObject>
#include <QString>

#include <optional>

class QFileDialog;

namespace pelicarte {

class DelayedActionScheduling;
class WorkspaceList;

// Export and import of the servers and workspaces, for the whole application: the two file
// panels, the merge-or-replace question (shown over every main window while a file waits for
// it), and the one status sentence every main window shows as a toast for 6 s. GUI thread only.
class WorkspaceTransfer : public QObject {
    Q_OBJECT

public:
    enum class Answer { merge, overwrite, cancel };

    static constexpr int statusSeconds = 6;
    static constexpr const char* exportPanelTitle = "Export Pelicarte Workspaces & Servers";
    static constexpr const char* importPanelTitle = "Import Pelicarte Workspaces & Servers";

    // The platform's own file panels unless told otherwise (tests drive Qt's).
    WorkspaceTransfer(WorkspaceList& workspaces, DelayedActionScheduling& scheduler,
                      bool nativePanels = true, QObject* parent = nullptr);

    // The toast's sentence; none while no toast shows.
    Published<std::optional<QString>> importStatusMessage{this, {}};
    // The file chosen for import while the question is open.
    Published<std::optional<QString>> pendingImportPath{this, {}};

    void presentExportPanel();
    void presentImportPanel();
    // The question's buttons; any other dismissal counts as cancel.
    void answerImportQuestion(Answer answer);
    void performImport(const QString& path, WorkspaceImportMode mode);

    static QString sentenceFor(const WorkspaceImportError& error);

private:
    // Runs the panel modally; the chosen file, or none when cancelled.
    std::optional<QString> runPanel(QFileDialog& panel) const;
    void setStatus(const QString& sentence);
    void scheduleStatusClear();

    WorkspaceList& m_workspaces;
    DelayedActionScheduling& m_scheduler;
    const bool m_nativePanels;
};

} // namespace pelicarte
