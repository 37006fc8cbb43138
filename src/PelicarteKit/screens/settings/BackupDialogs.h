#pragma once

#include "PelicarteCore/persistence/WorkspaceExportBundle.h"

#include <QString>

#include <optional>

class QWidget;

namespace pelicarte {

// The Backup tab's file panels and its merge-or-replace question: here Qt's own non-native
// panels and a message box. Each answers nothing when cancelled.
class BackupDialogs {
public:
    virtual ~BackupDialogs() = default;

    virtual std::optional<QString> chooseExportFile(QWidget* parent);
    virtual std::optional<QString> chooseImportFile(QWidget* parent);
    // The question with its three buttons in order; nothing for Cancel.
    virtual std::optional<WorkspaceImportMode> askImportMode(QWidget* parent);
};

} // namespace pelicarte
