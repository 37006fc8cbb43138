#pragma once

#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/services/SSHConfigHost.h"
#include "PelicarteCore/services/SSHConfigHostKey.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteKit/servers/views/AddServerRules.h"
#include "PelicarteKit/servers/views/AddServerValues.h"

#include <QDialog>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace pelicarte {

class DefaultsStoreAsking;
class DeviceKeyService;
class FailureBlock;
class HelpLinkOpening;
class KnownHostsStoring;
class QuickStartRowButton;
class SavedServersAsking;
class SavedServersReading;
class SecretStoring;
class ServerConnectionsAsking;
class StorageNoticesReading;
class SymbolLabel;

// Where the sheet reads the user's SSH configuration and who the user is.
struct AddServerEnvironment {
    std::function<QList<SSHConfigHost>()> readSSHConfig; // absent: ~/.ssh/config
    std::shared_ptr<HelpLinkOpening> openUrl;            // absent: the default browser
    QString loginName;                                   // empty: the current user's
    bool appStoreBuild = false;
    SSHConnectionFactory::Dependencies connections; // how tests and installs connect
    std::optional<QString> sshConfigFile;           // the file ssh reads; absent: the user's own
    // The key path's bounds, which a test through the SSH configuration borrows.
    std::chrono::milliseconds sshConfigConnectLimit = std::chrono::seconds(8);
    std::chrono::milliseconds sshConfigCommandLimit = std::chrono::seconds(90);
};

// The sheet that adds a server, or edits a saved one. A new server is saved only once its
// sign-in was proven for exactly the details on screen: by installing the device key, or by a
// connection test.
class AddServerView : public QDialog {
    Q_OBJECT

public:
    using OnAdded = std::function<void(const QUuid&)>;

    using Environment = AddServerEnvironment;

    // What the sheet reads and changes of the model.
    struct Services {
        const DeviceKeyService& deviceKey;
        const StorageNoticesReading& storageNotices;
        DefaultsStoreAsking& standardDefaults;
        const SavedServersReading& savedServers;
        SavedServersAsking& savedServersAsking;
        ServerConnectionsAsking& connections;
        std::shared_ptr<SecretStoring> secretStore;
        std::shared_ptr<KnownHostsStoring> knownHosts;
    };

    AddServerView(Services services, std::optional<Server> editing, OnAdded onAdded,
                  QWidget* parent, Environment environment = {});

    bool isEditing() const { return m_editing.has_value(); }
    bool canSave() const;
    bool duplicateHostHint() const;
    bool pickedThisComputer() const;
    bool canRunInstall() const;
    bool installSucceededForCurrentFields() const;
    std::optional<InstallResult> visibleInstallResult() const;
    bool hasStaleAutomaticInstallSuccess() const;
    QString staleAutomaticInstallMessage() const;
    QString connectionTestAuthIdentifier() const;
    std::optional<ConnectionTestTarget> currentConnectionTestTarget() const;
    std::optional<InstallResult> visibleTestResult() const;
    bool connectionTestSucceededForCurrentFields() const;

    const SignInMethod& signInMethod() const { return m_signInMethod; }
    const std::optional<QString>& selectedAlias() const { return m_selectedAlias; }
    const std::optional<SSHConfigHost>& detectedMatch() const { return m_detectedMatch; }
    const std::optional<InstallResult>& installResult() const { return m_installResult; }
    const QList<SSHConfigHost>& sshConfigHosts() const { return m_sshConfigHosts; }

    void applyThisComputer();
    void applySSHConfigEntry(const SSHConfigHost& host);
    // Store build: the user picks the configuration file, which is remembered.
    void importSSHConfigViaPanel();
    void selectMethod(const SignInMethod& method);
    void runTestConnection();
    void runAutomaticInstall();
    void trustNewIdentityAndReconnect();
    void saveAfterMaybeInstalling();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildQuickStart(QVBoxLayout* form);
    void buildSSHConfigSection(QVBoxLayout* form);
    void buildConnectionSection(QVBoxLayout* form);
    void buildSignInSection(QVBoxLayout* form);
    QWidget* buildInstallControls();
    QWidget* buildManualKeyControls();
    QWidget* buildTestControls();
    QRadioButton* methodRow(QVBoxLayout* layout, const QString& title, const QString& subtitle);

    void prefillFromEditedServer();
    void loadSSHConfig();
    void readSSHConfigOffThread(const QString& path);
    void showSSHConfigHosts(const QList<SSHConfigHost>& hosts);
    void onHostChanged();
    void onPortChanged(const QString& text);
    void onUsernameChanged();
    void invalidateSelectedAliasIfNeeded();
    void refreshDetectedMatch(const QString& hostText);
    void setFieldQuietly(QLineEdit* field, const QString& text);

    AddServerRules::ConnectionFields fields() const;
    ServerAuthMethod chosenAuthMethod() const;
    Server throwAwayServer(const ServerAuthMethod& authMethod) const;
    void refresh();
    void refreshConnection();
    void refreshSSHConfigSection();
    QString loginName() const;
    QString thisComputerCaption(bool picked) const;
    void refreshSignIn();
    void refreshInstall();
    void refreshManual();
    void refreshTest();
    void refreshHostKeyQuestion(bool failed);
    void askToTrust(const SSHConfigHostKey::NewKey& key, const ConnectionTestTarget& tested);
    void trustNewSSHConfigKey();

    const Services m_services;
    const std::optional<Server> m_editing;
    const OnAdded m_onAdded;
    const Environment m_environment;

    QList<SSHConfigHost> m_sshConfigHosts;
    std::optional<QString> m_selectedAlias;
    std::optional<SSHConfigAliasSelectionTarget> m_selectedAliasTarget;
    std::optional<SSHConfigHost> m_detectedMatch;
    SignInMethod m_signInMethod = SignInMethod::installKeyAutomatically();
    bool m_methodPicked = false;

    bool m_installInProgress = false;
    std::optional<InstallResult> m_installResult;
    std::optional<AutomaticInstallTarget> m_successfulInstallTarget;
    std::optional<AutomaticInstallTarget> m_failedInstallTarget;

    bool m_testInProgress = false;
    std::optional<InstallResult> m_testResult;
    std::optional<ConnectionTestTarget> m_testedConnectionTarget;
    std::optional<HostKeyResetOffer> m_hostKeyResetOffer;
    // The key an SSH config entry's server presents that the user's known hosts lack, until the
    // user trusts it.
    std::optional<SSHConfigHostKey::NewKey> m_newHostKey;

    QLineEdit* m_displayName = nullptr;
    QLineEdit* m_hostname = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_username = nullptr;
    SymbolLabel* m_duplicateHint = nullptr;
    QuickStartRowButton* m_suggestion = nullptr;
    QuickStartRowButton* m_thisComputer = nullptr;
    QLabel* m_thisComputerHint = nullptr;
    QWidget* m_sshConfigSection = nullptr;
    QLabel* m_sshConfigCaption = nullptr;
    QVBoxLayout* m_sshConfigRows = nullptr;
    QList<QuickStartRowButton*> m_sshConfigButtons;
    QPushButton* m_chooseOtherSSHConfig = nullptr;
    QLabel* m_importPrompt = nullptr;
    QuickStartRowButton* m_importSSHConfig = nullptr;

    QRadioButton* m_sshConfigMethod = nullptr;
    QRadioButton* m_installMethod = nullptr;
    QRadioButton* m_manualMethod = nullptr;
    QWidget* m_installPanel = nullptr;
    QWidget* m_manualPanel = nullptr;
    QWidget* m_testPanel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;

    QList<SymbolLabel*> m_keyWarnings;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_installButton = nullptr;
    SymbolLabel* m_installHint = nullptr;
    SymbolLabel* m_installSuccess = nullptr;
    FailureBlock* m_installFailure = nullptr;

    QLabel* m_publicKey = nullptr;
    QPushButton* m_copyKey = nullptr;
    QLabel* m_pasteInstructions = nullptr;
    SymbolLabel* m_staleWarning = nullptr;

    QPushButton* m_testButton = nullptr;
    SymbolLabel* m_testInfo = nullptr;
    SymbolLabel* m_testSuccess = nullptr;
    FailureBlock* m_testFailure = nullptr;
    // The one question about a server's key: a changed one, or an SSH config entry's new one.
    QLabel* m_trustText = nullptr;
    QLabel* m_trustFingerprint = nullptr;
    QPushButton* m_trustButton = nullptr;

    QPushButton* m_save = nullptr;
};

} // namespace pelicarte
