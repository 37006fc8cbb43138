#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/backup/SettingsDocument.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/SettingsSyncPayload.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/Tag.h"
#include "PelicarteCore/persistence/ListStoring.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class CloudBackup;
class CurationAsking;
class CurationReading;
class GatewaySessionAsking;
class GatewaySessionReading;
class PreferencesAsking;
class PreferencesReading;
class SavedServersReading;
class SessionDiscoveryReading;
class SettingsSyncFetching;
class Sleeping;
class SteeringAsking;
class SteeringReading;
class WorkspaceListAsking;
class WorkspaceListReading;

// The settings document of this device, laid over it by a restore or merged into it from the
// account at launch, and the automatic backup that follows its edits.
class SettingsSync : public QObject, public SettingsDocument {
    Q_OBJECT

public:
    struct Sources {
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const WorkspaceListReading& workspaceList;
        WorkspaceListAsking& workspaceListAsking;
        const CurationReading& curation;
        CurationAsking& curationAsking;
        const SteeringReading& steering;
        SteeringAsking& steeringAsking;
        const PreferencesReading& preferences;
        PreferencesAsking& preferencesAsking;
        // Keeps the account's version and the time of the last sync, and runs the backup.
        CloudBackup& cloudBackup;
        // Its key is read; a 401 marks it expired.
        std::shared_ptr<const GatewaySessionReading> session;
        std::shared_ptr<GatewaySessionAsking> sessionAsking;
        std::shared_ptr<SettingsSyncFetching> settingsSyncClient;
        const Clock& clock;
        Sleeping& loopSleep;
        std::shared_ptr<ListStoring<Tag>> tagStore;
        std::shared_ptr<ListStoring<CannedPrompt>> cannedPromptsStore;
        std::shared_ptr<ListStoring<SteeringPrompt>> steeringPromptStore;
    };

    explicit SettingsSync(Sources sources);
    ~SettingsSync() override;

    // Settings backup: the merge at launch and the debounced automatic backup.
    QCoro::Task<void> autoSyncFromCloudOnLaunch() override;
    void startAutoCloudBackup();
    // Backs up after edits settle: a new call replaces the pending backup.
    void scheduleAutoBackup();
    // An automatic backup talks to the account now (its debounce has run out).
    bool autoBackupRunning() const { return m_autoBackupTask && m_autoBackupTask->isRunning(); }
    // The settings document of this device: everything but servers and credentials.
    SettingsSyncPayload snapshotSettingsForSync() const override;
    QList<SyncedWorkspace> snapshotWorkspacesForSync() const;
    // A restore: the backup's lists, launchers and switches replace the local ones (a list the
    // backup does not hold stays), its workspaces are merged. All or nothing: the lists are
    // written before anything is published, and a failed write puts the written ones back and
    // throws.
    void applySyncedSettings(const SettingsSyncPayload& payload,
                             const QSet<QString>& absentMembers = {}) override;
    // The merges at launch only add: a workspace's pending session hashes, then the tags and
    // prompts whose ids are new here. Merging the same backup again changes and saves nothing.
    void mergeSyncedWorkspaces(const QList<SyncedWorkspace>& workspaces);
    void mergeTagsAdditively(const QList<Tag>& tags);
    void mergeCannedPromptsAdditively(const QList<CannedPrompt>& prompts);
    void mergeSteeringPromptsAdditively(const QList<SteeringPrompt>& prompts);

private:
    // Schedules the backup once the edits have paused for the debounce interval.
    void debounceAutoBackup();

    const Sources m_sources;
    std::optional<TaskHandle> m_autoBackupTask;
    // Lives while the automatic backup watches its properties; set once.
    QObject* m_autoBackupSubscription = nullptr;
    bool m_autoBackupSkippedFirst = false;
    std::optional<TaskHandle> m_autoBackupDebounce;
};

} // namespace pelicarte
