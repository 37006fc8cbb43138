/*
 * Asks the user for the file to export to or import from, and for how an import should treat
 * existing data. Each function blocks in a modal dialog and returns an empty optional when the
 * user backs out, so callers must test the result before acting. Nothing is read, written or
 * imported here.
 */
#include "PelicarteKit/screens/settings/BackupDialogs.h"

#include "PelicarteKit/screens/settings/BackupTab.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace pelicarte {

namespace {

// The panel's chosen file, or nothing when cancelled.
std::optional<QString> backupRunPanel(QFileDialog& panel) {
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setNameFilter(QStringLiteral("JSON (*.json)"));
    // An accepted panel with no file or an empty name counts as cancelled, so a returned path is
    // never empty.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty() ||
        panel.selectedFiles().constFirst().isEmpty())
        return std::nullopt;
    return panel.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> BackupDialogs::chooseExportFile(QWidget* parent) {
    QFileDialog panel(parent, BackupTab::tr(BackupTab::exportPanelTitle));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets one: "backup" comes back as "backup.json".
    panel.setDefaultSuffix(QStringLiteral("json"));
    panel.selectFile(WorkspaceBackup::suggestedExportFilename());
    return backupRunPanel(panel);
}

std::optional<QString> BackupDialogs::chooseImportFile(QWidget* parent) {
    QFileDialog panel(parent, BackupTab::tr("Import Pelicarte Workspaces & Servers"));
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    // The user has to pick one file that exists, whereas the export panel also accepts a new name.
    panel.setFileMode(QFileDialog::ExistingFile);
    return backupRunPanel(panel);
}

std::optional<WorkspaceImportMode> BackupDialogs::askImportMode(QWidget* parent) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("backupImportQuestion"));
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(BackupTab::tr("Import this file?"));
    box.setText(BackupTab::tr("Import this file?"));
    box.setInformativeText(
        BackupTab::tr("\"Add\" keeps your current workspaces and servers and brings in "
                      "anything new. \"Replace\" wipes what's here and uses the imported "
                      "set."));
    QPushButton* const add =
        box.addButton(BackupTab::tr("Add to what's here"), QMessageBox::AcceptRole);
    QPushButton* const replace =
        box.addButton(BackupTab::tr("Replace everything"), QMessageBox::DestructiveRole);
    QPushButton* const cancel = box.addButton(QMessageBox::Cancel);
    // Enter picks the choice that keeps current data; replacing takes a deliberate press.
    box.setDefaultButton(add);
    box.setEscapeButton(cancel);
    box.exec();
    // The clicked button is compared by pointer because exec returns an opaque value for custom
    // buttons. Cancel and Escape match neither test and give nothing.
    if (box.clickedButton() == add)
        return WorkspaceImportMode::merge;
    if (box.clickedButton() == replace)
        return WorkspaceImportMode::overwrite;
    return std::nullopt;
}

} // namespace pelicarte
