#pragma once

#include "PelicarteKit/account/AccountDisplayState.h"
#include "PelicarteKit/screens/settings/BackupDialogs.h"
#include "PelicarteKit/screens/settings/SettingsPage.h"

#include "PelicarteCore/persistence/WorkspaceExportBundle.h"

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelicarte {

class CloudBackupAsking;
class CloudBackupReading;
class GatewaySessionReading;
class WorkspaceListAsking;
class WorkspaceListReading;

// The Backup tab: the servers and workspaces written to and read from an export file, and the
// settings backed up to and restored from the user's account. It holds only its status line; the
// account card shows the model's backup state as the model publishes it.
class BackupTab : public SettingsPage {
    Q_OBJECT

public:
    static constexpr const char* exportPanelTitle = "Export Pelicarte Workspaces & Servers";

    // Without dialogs, Qt's own.
    BackupTab(const CloudBackupReading& cloudBackup, CloudBackupAsking& cloudBackupAsking,
              const GatewaySessionReading& session, const WorkspaceListReading& workspaceList,
              WorkspaceListAsking& workspaceListAsking, std::shared_ptr<BackupDialogs> dialogs = {},
              QWidget* parent = nullptr);

    const std::optional<QString>& importStatus() const { return m_importStatus; }

    // "Export…": the panel, then the file written whole; throws the encoding or writing error.
    void writeExportWithSavePanel();
    // Every outcome ends in the status line.
    void applyImport(const QString& path, WorkspaceImportMode mode);
    void exportPressed();
    void importPressed();

    static QString sentenceFor(const WorkspaceImportError& error);

private:
    QWidget* makeIncludedCard();
    QWidget* makeTransferCard();
    QWidget* makeCloudCard();
    void setImportStatus(const QString& text);
    void showAccountState(AccountDisplayState state);
    void showCloudState();

    struct CloudState {
        std::optional<QString> status;
        bool inFlight = false;
        std::optional<QDateTime> lastSyncedAt;
    };

    CloudBackupAsking& m_cloudBackup;
    const WorkspaceListReading& m_workspaceList;
    WorkspaceListAsking& m_workspaceListAsking;
    const std::shared_ptr<BackupDialogs> m_dialogs;
    std::optional<QString> m_importStatus;
    QWidget* m_importStatusRow = nullptr;
    QLabel* m_importStatusText = nullptr;
    AccountDisplayState m_accountState = AccountDisplayState::signedOut;
    // The model's backup values as last delivered (a subscriber runs before the value is stored).
    CloudState m_cloud;
    QLabel* m_accountNotice = nullptr;
    QWidget* m_cloudControls = nullptr;
    QPushButton* m_backUp = nullptr;
    QPushButton* m_restore = nullptr;
    QProgressBar* m_spinner = nullptr;
    QLabel* m_lastSynced = nullptr;
    QLabel* m_cloudStatus = nullptr;
};

} // namespace pelicarte
