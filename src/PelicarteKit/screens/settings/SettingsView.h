#pragma once

#include "PelicarteKit/screens/settings/BackupTab.h"
#include "PelicarteKit/screens/settings/ProfilePhotoCard.h"

#include <QWidget>

class QTabWidget;

namespace pelicarte {

class CurationAsking;
class CurationReading;
class AgentInstructionFilesAsking;
class AgentInstructionFilesReading;
class CloudBackupAsking;
class CloudBackupReading;
class CredentialGateAsking;
class CredentialGateReading;
class DelayedActionScheduling;
class DeviceKeyService;
class DiagnosticsAsking;
class GatewaySessionAsking;
class GatewaySessionReading;
class IdentityResolver;
class PreferencesAsking;
class PreferencesReading;
class LiveDebugSupportAsking;
class ProfileAvatarAsking;
class ProfileAvatarReading;
class SavedServersReading;
class SignInOpening;
class SteeringAsking;
class SteeringReading;
class StorageNoticesReading;
class StorageWarningBanner;
class TerminalDictationHotkeyAsking;
class TerminalDictationHotkeyReading;
class WorkspaceListAsking;
class WorkspaceListReading;

// The settings: the storage warning banner, while storage is in trouble, above the eleven tabs.
// It follows the size of its window, opens on Account and builds every tab afresh each time it
// is made.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    // What the banner and the tabs read and change.
    struct Services {
        const StorageNoticesReading& storageNotices;
        const DeviceKeyService& deviceKey;
        const GatewaySessionReading& gatewaySession;
        GatewaySessionAsking& gatewaySessionAsking;
        SignInOpening& signIn;
        const ProfileAvatarReading& profileAvatar;
        ProfileAvatarAsking& profileAvatarAsking;
        const SteeringReading& steering;
        SteeringAsking& steeringAsking;
        const SavedServersReading& savedServers;
        const AgentInstructionFilesReading& agentInstructionFiles;
        AgentInstructionFilesAsking& agentInstructionFilesAsking;
        const PreferencesReading& preferences;
        PreferencesAsking& preferencesAsking;
        const IdentityResolver& multiuserIdentity;
        const CurationReading& curation;
        CurationAsking& curationAsking;
        const CloudBackupReading& cloudBackup;
        CloudBackupAsking& cloudBackupAsking;
        const WorkspaceListReading& workspaceList;
        WorkspaceListAsking& workspaceListAsking;
        DiagnosticsAsking& diagnostics;
        const CredentialGateReading& credentialGate;
        CredentialGateAsking& credentialGateAsking;
        LiveDebugSupportAsking& liveDebugSupport;
        // The dictation shortcut the whole application shares.
        const TerminalDictationHotkeyReading& dictationHotkey;
        TerminalDictationHotkeyAsking& dictationHotkeyAsking;
    };

    struct Environment {
        // The event loop's timers when none.
        DelayedActionScheduling* scheduling = nullptr;
        // The file dialog when none.
        std::shared_ptr<PhotoFilePicking> pickPhoto;
        // Qt's file panels and question box when empty.
        std::shared_ptr<BackupDialogs> backupDialogs;
    };

    // The size the pages are laid out for; the window opens at least this large.
    static constexpr QSize baseSize{600, 500};

    explicit SettingsView(const Services& services, QWidget* parent = nullptr);
    SettingsView(const Services& services, Environment environment, QWidget* parent = nullptr);

    // The base size, widened so that every tab shows without scroll arrows.
    QSize defaultSize() const;
    QTabWidget& tabs() const { return *m_tabs; }
    StorageWarningBanner& banner() const { return *m_banner; }

private:
    void addTabs(const Services& services, Environment& environment);

    StorageWarningBanner* m_banner;
    QTabWidget* m_tabs;
};

} // namespace pelicarte
