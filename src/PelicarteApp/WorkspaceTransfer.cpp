#include "PelicarteApp/WorkspaceTransfer.h"

#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include <QFileDialog>
#include <QFileInfo>

#include <chrono>

namespace pelicarte {

namespace {

const QString transferJsonFilter = QStringLiteral("JSON (*.json)");

} // namespace

WorkspaceTransfer::WorkspaceTransfer(WorkspaceList& workspaces, DelayedActionScheduling& scheduler,
                                     bool nativePanels, QObject* parent)
    : QObject(parent), m_workspaces(workspaces), m_scheduler(scheduler),
      m_nativePanels(nativePanels) {}

std::optional<QString> WorkspaceTransfer::runPanel(QFileDialog& panel) const {
    panel.setOption(QFileDialog::DontUseNativeDialog, !m_nativePanels);
    panel.setNameFilter(transferJsonFilter);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty() ||
        panel.selectedFiles().constFirst().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

void WorkspaceTransfer::presentExportPanel() {
    QFileDialog panel(nullptr, tr(exportPanelTitle));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setDefaultSuffix(QStringLiteral("json"));
    panel.selectFile(WorkspaceBackup::suggestedExportFilename());
    const auto path = runPanel(panel);
    if (!path)
        return;
    try {
        m_workspaces.writeExportBundle(*path);
        setStatus(tr("Exported to ") + QFileInfo(*path).fileName());
    } catch (const std::exception& error) {
        setStatus(tr("Export failed: ") + QString::fromUtf8(error.what()));
    }
}

void WorkspaceTransfer::presentImportPanel() {
    QFileDialog panel(nullptr, tr(importPanelTitle));
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    if (const auto path = runPanel(panel))
        pendingImportPath.set(*path);
}

void WorkspaceTransfer::answerImportQuestion(Answer answer) {
    const std::optional<QString> path = pendingImportPath.get();
    if (path && answer != Answer::cancel)
        performImport(*path, answer == Answer::merge ? WorkspaceImportMode::merge
                                                     : WorkspaceImportMode::overwrite);
    if (pendingImportPath.get())
        pendingImportPath.set(std::nullopt);
}

void WorkspaceTransfer::performImport(const QString& path, WorkspaceImportMode mode) {
    try {
        setStatus(WorkspaceImportStatusMessage::imported(m_workspaces.importBundle(path, mode)));
    } catch (const WorkspaceImportError& error) {
        setStatus(sentenceFor(error));
    } catch (const std::exception& error) {
        setStatus(tr("Import failed: ") + QString::fromUtf8(error.what()));
    }
}

QString WorkspaceTransfer::sentenceFor(const WorkspaceImportError& error) {
    switch (error.kind()) {
    case WorkspaceImportError::Kind::formatVersionTooNew:
        return tr("That export was written by a newer version of Pelicarte (format %1). Update "
                  "this build to import it.")
            .arg(error.formatVersion());
    case WorkspaceImportError::Kind::fileReadFailed:
        return tr("Couldn't read the file: ") + error.reason();
    case WorkspaceImportError::Kind::notARecognizedExport:
        break;
    }
    return tr("That file isn't an Pelicarte export.");
}

void WorkspaceTransfer::setStatus(const QString& sentence) {
    importStatusMessage.set(sentence);
    scheduleStatusClear();
}

// A newer, different sentence has its own timer and is left alone; an identical one is cleared
// by the older timer.
void WorkspaceTransfer::scheduleStatusClear() {
    const std::optional<QString> remembered = importStatusMessage.get();
    m_scheduler.schedule(std::chrono::seconds(statusSeconds), this, [this, remembered] {
        if (importStatusMessage.get() == remembered && importStatusMessage.get())
            importStatusMessage.set(std::nullopt);
    });
}

} // namespace pelicarte
