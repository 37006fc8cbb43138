#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/screens/sessions/ManageTagsSheet.h"
#include "PelicarteKit/screens/sessions/NewTagSheet.h"
#include "PelicarteKit/screens/sessions/RecoverSessionContext.h"
#include "PelicarteKit/screens/sessions/RecoverSessionSheet.h"
#include "PelicarteKit/screens/sidebar/AccountGroup.h"
#include "PelicarteKit/screens/sidebar/QuickRecoverToast.h"
#include "PelicarteKit/screens/sidebar/SidebarRecovery.h"
#include "PelicarteKit/screens/sidebar/WorkspaceRowHost.h"
#include "PelicarteKit/servers/views/AddServerView.h"
#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/model/Workspace.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pelicarte {

class CompactSpecialGroupsBar;
class CurationAsking;
class CurationReading;
class DetachedAssistsAsking;
class DetachedAssistsReading;
class DetachedConversationsAsking;
class DetachedConversationsReading;
class FavoritesAsking;
class FavoritesReading;
class FavoriteReconnectionAsking;
class PreferencesAsking;
class PreferencesReading;
class ServerConnectionsAsking;
class ServerConnectionsReading;
class SessionCreationAsking;
class SessionCreationReading;
class SessionLabelsReading;
class SessionRecoveryAsking;
class SessionRecoveryReading;
class SessionGroupsReading;
class SessionTitlesReading;
class SessionWindowsAsking;
class SessionWindowsReading;
class SessionUpkeepAsking;
class StatusSamplingReading;
class TokenAccountsAsking;
class TokenAccountsReading;
class WorkspaceListAsking;
class WorkspaceListReading;
class SavedServersAsking;
class SavedServersReading;
class SessionDiscoveryReading;
class StaleSnapshotsReading;
class SpecialGroupsSection;
class NewTerminalRow;
class ServersSection;
class NextTurnRedraw;
class RowPlaceHold;
class SidebarSelectBar;
class SidebarToastOverlay;
class WindowEventBus;
class WindowFocus;
class WorkspacesSection;

// The left column of one main window: the new-terminal row, the servers, the computed groups and
// the workspaces, with the sheets and the confirmation they open. All of its state is its own and
// lives as long as the window's sidebar; it sets the window's title. It talks to the rest of its
// window only through the window's bus, and to servers only through the features it is given.
class SidebarView : public QWidget, public WorkspaceRowHost {
    Q_OBJECT

public:
    using OpenWindow = std::function<void(const SessionWindowKey&)>;

    struct Environment {
        // Opens or brings forward a session's own window; absent: asks the session windows to.
        OpenWindow openWindow;
        // The pause before a toast is cleared; absent: the event loop's timer.
        SidebarRecovery::Sleeper toastSleeper;
        // How long the toast and the duplication pill slide and fade; zero: they jump;
        // absent: 0.2 s.
        std::optional<std::chrono::milliseconds> toastTransition;
        AddServerEnvironment addServer;
        // The time the recents' windows are measured from.
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
    };

    // The features the sidebar and its sections read and change.
    struct Services {
        const SavedServersReading& savedServers;
        SavedServersAsking& savedServersAsking;
        const SessionDiscoveryReading& directory;
        const StaleSnapshotsReading& staleSnapshots;
        const WorkspaceListReading& workspaces;
        WorkspaceListAsking& workspacesAsking;
        const FavoritesReading& favorites;
        FavoritesAsking& favoritesAsking;
        const CurationReading& curation;
        CurationAsking& curationAsking;
        const SessionGroupsReading& groups;
        const SessionGroupChanges& groupChanges;
        const StatusSamplingReading& statusSampling;
        const SessionLabelsReading& labels;
        const SessionTitlesReading& titles;
        const SessionWindowsReading& windows;
        SessionWindowsAsking& windowsAsking;
        const ServerConnectionsReading& connections;
        ServerConnectionsAsking& connectionsAsking;
        const SessionCreationReading& creation;
        SessionCreationAsking& creationAsking;
        const SessionRecoveryReading& recovery;
        SessionRecoveryAsking& recoveryAsking;
        FavoriteReconnectionAsking& favoriteReconnection;
        const DetachedConversationsReading& detachedConversations;
        DetachedConversationsAsking& detachedConversationsAsking;
        const DetachedAssistsReading& detachedAssists;
        DetachedAssistsAsking& detachedAssistsAsking;
        SessionUpkeepAsking& upkeep;
        const TokenAccountsReading& tokenAccounts;
        TokenAccountsAsking& tokenAccountsAsking;
        const PreferencesReading& preferences;
        PreferencesAsking& preferencesAsking;
        // The sheet that adds a server, or edits the one given.
        std::function<AddServerView*(std::optional<Server> editing, AddServerView::OnAdded onAdded,
                                     QWidget* parent, AddServerEnvironment environment)>
            makeAddServer;
    };

    SidebarView(Services services, WindowEventBus& windowEvents, WindowFocus& windowFocus,
                Environment environment, QWidget* parent = nullptr);
    ~SidebarView() override;

    // The sheets and the confirmation: setting a value presents, closing resets it.
    bool showingAddServer() const { return m_showingAddServer; }
    void setShowingAddServer(bool showing);
    const std::optional<Server>& editingServer() const { return m_editingServer; }
    void setEditingServer(std::optional<Server> server);
    const std::optional<Server>& serverPendingDeletion() const { return m_serverPendingDeletion; }
    void setServerPendingDeletion(std::optional<Server> server);
    QDialog* addServerSheet() const { return m_addServerSheet; }
    QDialog* editServerSheet() const { return m_editServerSheet; }
    QMessageBox* deleteConfirmation() const { return m_deleteConfirmation; }
    static QString deletionTitle(const std::optional<Server>& server);
    static QString deletionMessage(const Server& server);

    // Set by a failed terminal start (and by recoveries); shown at the sidebar's foot.
    const Published<std::optional<QuickRecoverToast>>& quickRecoverToast() const {
        return m_quickRecoverToast;
    }
    // Each publishes, also the same toast or none again.
    void showQuickRecoverToast(QuickRecoverToast toast) {
        m_quickRecoverToast.set(std::move(toast));
    }
    void dismissQuickRecoverToast() { m_quickRecoverToast.set(std::nullopt); }
    // One terminal start at a time per sidebar.
    const Published<bool>& creatingTerminal() const { return m_creatingTerminal; }

    QSet<QUuid> expandedWorkspaces;
    std::optional<PseudoWorkspaceKind> compactSpecialSelection;
    std::optional<QUuid> pendingRenameWorkspaceId;

    // The tag sheets: a target presents the new-tag sheet for that session.
    const std::optional<SessionStateKey>& newTagTarget() const { return m_newTagTarget; }
    void setNewTagTarget(std::optional<SessionStateKey> target) override;
    bool showingManageTags() const { return m_showingManageTags; }
    void setShowingManageTags(bool showing) override;
    NewTagSheet* newTagSheet() const { return m_newTagSheet; }

    // The recover sheet: a context presents a fresh sheet for its server, closing resets it.
    const std::optional<RecoverSessionContext>& recoverTarget() const { return m_recoverTarget; }
    void setRecoverTarget(std::optional<RecoverSessionContext> target);
    RecoverSessionSheet* recoverSheet() const { return m_recoverSheet; }
    ManageTagsSheet* manageTagsSheet() const { return m_manageTagsSheet; }

    // The workspace rows' expansion. Following the window's session opens exactly the
    // workspaces holding it; with no session shown, coming on screen scrolls to the top.
    enum class AutoExpandTrigger { appeared, focusChanged };
    bool workspaceExpanded(const QUuid& workspaceId) const override;
    void setWorkspaceExpanded(const QUuid& workspaceId, bool open) override;
    void consumePendingRename() override { pendingRenameWorkspaceId.reset(); }
    void expandWorkspaceHoldingCurrentSession(AutoExpandTrigger trigger);
    // Queued to the next turn, to the top anchor's top edge.
    void scrollSidebarToTop();

    // "Untitled", else the first free "Untitled N" up to 999, else "Untitled" again.
    QString defaultNewWorkspaceName() const;
    void addNewWorkspaceAndStartRename();
    // The workspace holding the session the window shows, or showed last, first; then the
    // workspace name order.
    QList<Workspace> sortedWorkspaces() const;
    void openSessionWindow(const SessionWindowKey& key) override { m_openWindow(key); }
    // The detached and one-click recoveries, and the window's requests for them.
    SidebarRecovery& recovery() { return *m_recovery; }
    SidebarToastOverlay& toastOverlay() const { return *m_toastOverlay; }
    // The window's multi-select state, handed to every session row.
    SessionSelectionModel& selection() override { return m_selection; }
    const RowPlaceHold& rowPlaceHold() const override { return *m_rowPlaceHold; }

    // The computed groups' expansion: opening one closes every other open group except the
    // four that always keep their state; closing touches nothing else.
    const QSet<PseudoWorkspaceKind>& expandedPseudoWorkspaces() const { return m_expandedPseudo; }
    bool pseudoExpansion(PseudoWorkspaceKind kind) const { return m_expandedPseudo.contains(kind); }
    void setPseudoExpansion(PseudoWorkspaceKind kind, bool open);
    static QSet<PseudoWorkspaceKind> initialPseudoExpansion();

    // "Sessions in <workspace or All sessions>", with " — <server>" for a focused server when
    // there are two or more servers.
    QString navigationTitle() const;

    // The first default server, else the first server; none without servers.
    static std::optional<Server> quickStartServer(const QList<Server>& servers);
    // Routes this window's detail column, through the window's bus.
    void routeWindow(const SidebarSelection& selection);
    void openNewlyAddedServer(const QUuid& serverId) {
        routeWindow(SidebarSelection::server(serverId));
    }

    QString newTerminalButtonLabel(const Server& server) const;
    // Each start returns at once; a start while another runs is dropped.
    void startNewTerminal(const QUuid& serverId, std::optional<QString> command, bool inNewWindow);
    void startNewTerminalUsingToken(const QUuid& serverId, const QString& email, bool inNewWindow);
    void openCreatedTerminal(const SessionNavigationTarget& target, bool inNewWindow);
    // Starts a terminal on the quick-start server and files it into the workspace too.
    void addTerminal(const QUuid& workspaceId) override;
    // The message of a start that made no session: the server's failure with its suggestion.
    QString newTerminalFailureMessage(const QUuid& serverId);

    static QList<AccountGroup> groupedAccounts(const QList<TokenAccount>& accounts) {
        return AccountGroup::grouped(accounts);
    }

    // The parts, for the window and its tests.
    QWidget* topAnchor() const { return m_anchor; }
    SidebarSelectBar* selectBarSection() const { return m_selectBar; }
    void openSelectedSessions();
    QWidget* newTerminalSection() const { return m_newTerminalSection; }
    NewTerminalRow* newTerminalRow() const { return m_newTerminalRow; }
    ServersSection& serversSection() const { return *m_servers; }
    QWidget* specialGroupsSection() const { return m_specialGroups; }
    SpecialGroupsSection& specialGroups() const { return *m_groups; }
    CompactSpecialGroupsBar& compactGroups() const;
    WorkspacesSection& workspacesSection() const { return *m_workspaces; }
    QScrollArea* list() const { return m_list; }

Q_SIGNALS:
    void navigationTitleChanged(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSection(const QString& header, QWidget* content);
    void rebuild();
    void applyTitle();
    void listen();
    // What the computed groups are worked out from.
    SessionGroupInputs groupInputs() const;
    void followGroups();
    void openDuplicateWindow(const std::optional<SessionWindowKey>& key);
    void presentDeleteConfirmation();
    struct FocusedSession {
        std::optional<QUuid> serverId;
        std::optional<QString> sessionName;
        std::optional<QString> socketName;
        bool operator==(const FocusedSession&) const = default;
    };
    FocusedSession currentFocus() const;
    void followFocus();
    // The last session the window showed, which keeps its workspace first (sortedWorkspaces).
    mutable FocusedSession m_lastShownSession;

    Published<std::optional<QuickRecoverToast>> m_quickRecoverToast{this, {}};
    Published<bool> m_creatingTerminal{this, false};
    const Services m_services;
    WindowEventBus& m_windowEvents;
    WindowFocus& m_windowFocus;
    Environment m_environment;
    OpenWindow m_openWindow;
    NextTurnRedraw* m_refresh;
    SessionSelectionModel m_selection;
    SidebarRecovery* m_recovery;
    RowPlaceHold* m_rowPlaceHold;

    bool m_showingAddServer = false;
    std::optional<Server> m_editingServer;
    std::optional<Server> m_serverPendingDeletion;
    QSet<PseudoWorkspaceKind> m_expandedPseudo = initialPseudoExpansion();
    QString m_title;

    QScrollArea* m_list;
    SidebarToastOverlay* m_toastOverlay = nullptr;
    QWidget* m_anchor;
    SidebarSelectBar* m_selectBar;
    QWidget* m_newTerminalSection;
    NewTerminalRow* m_newTerminalRow;
    ServersSection* m_servers;
    QWidget* m_specialGroups;
    SpecialGroupsSection* m_groups;
    WorkspacesSection* m_workspaces;
    std::optional<SessionStateKey> m_newTagTarget;
    std::optional<RecoverSessionContext> m_recoverTarget;
    QPointer<RecoverSessionSheet> m_recoverSheet;
    bool m_showingManageTags = false;
    FocusedSession m_followedFocus;
    QPointer<NewTagSheet> m_newTagSheet;
    QPointer<ManageTagsSheet> m_manageTagsSheet;
    QPointer<QDialog> m_addServerSheet;
    QPointer<QDialog> m_editServerSheet;
    QPointer<QMessageBox> m_deleteConfirmation;
};

} // namespace pelicarte
