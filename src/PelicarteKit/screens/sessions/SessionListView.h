#pragma once

#include "PelicarteKit/navigation/SessionDragGesture.h"
#include "PelicarteKit/screens/sessions/SessionRow.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/model/TmuxSession.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace QCoro {
template <typename T> class Task;
}

class QLabel;
class QMenu;
class QMouseEvent;
class QToolBar;
class QVBoxLayout;

namespace pelicarte {

class EmptySessionsView;
class EndedSessionsSection;
class ServerConnectionsAsking;
class ServerConnectionsReading;
class FavoritesAsking;
class FavoritesReading;
class SessionAccountMenus;
class SessionLabelsReading;
class SessionCreationAsking;
class SessionDiscoveryAsking;
class SessionListModel;
class SessionTitlesReading;
class SessionViewingAsking;
class SessionWindowsAsking;
class StatusSamplingReading;
class TokenAccountsAsking;
class TokenAccountsReading;
class WindowEventBus;
class WorkspaceListAsking;
class WorkspaceListReading;
class WorkspacePicker;
class SavedServersReading;
class SessionDiscoveryReading;
class StaleSnapshotsReading;

// The main window's page for one server: banners that explain its connection, its live
// sessions in the active workspace, the ended ones, and the empty state. The live rows follow the
// list model's row signals; the rest is derived from the features on every publication.
class SessionListView : public QWidget {
    Q_OBJECT

public:
    struct SessionIdentity {
        QString name;
        std::optional<QString> socketName;
        bool operator==(const SessionIdentity&) const = default;
        friend size_t qHash(const SessionIdentity& identity, size_t seed = 0) {
            return qHashMulti(seed, identity.name, identity.socketName.has_value(),
                              identity.socketName.value_or(QString()));
        }
    };

    struct Services {
        const SavedServersReading& savedServers;
        const SessionDiscoveryReading& directory;
        const StaleSnapshotsReading& staleSnapshots;
        const StatusSamplingReading& statusSampling;
        const WorkspaceListReading& workspaces;
        WorkspaceListAsking& workspacesAsking;
        const ServerConnectionsReading& connections;
        ServerConnectionsAsking& connectionsAsking;
        const SessionLabelsReading& labels;
        const SessionTitlesReading& titles;
        SessionWindowsAsking& windows;
        const FavoritesReading& favorites;
        FavoritesAsking& favoritesAsking;
        SessionViewingAsking& viewing;
        SessionDiscoveryAsking& discovery;
        SessionCreationAsking& creation;
        const TokenAccountsReading& tokenAccounts;
        TokenAccountsAsking& tokenAccountsAsking;
        // The discovery's refresh of one server, as the model runs it.
        std::function<QCoro::Task<void>(QUuid serverId)> refreshSessions;
    };

    SessionListView(const QUuid& serverId, Services services, WindowEventBus& windowEvents,
                    const Clock& clock = SystemClock::shared(), QWidget* parent = nullptr);

    // Listed sessions of this server, not among shown, that a workspace other than the active
    // one holds.
    int otherWorkspaceCount(const QList<TmuxSession>& shown) const;
    QList<SessionRow*> rows() const { return m_rowOrder; }
    EndedSessionsSection* endedSection() const { return m_ended; }
    const QSet<SessionIdentity>& selection() const { return m_selection; }
    QString footerText() const;
    static QString hiddenSessionsNote(int hiddenCount);
    QToolBar& toolbar() const { return *m_toolbar; }
    WorkspacePicker& pickerHeader() const { return *m_pickerHeader; }
    WorkspacePicker& pickerRow() const { return *m_pickerRow; }

    // A press on a row with the keyboard modifiers of that moment.
    void handleRowTap(const SessionIdentity& identity, const SessionNavigationTarget& target,
                      Qt::KeyboardModifiers modifiers);
    // Shows the session in this window.
    void openSession(const SessionNavigationTarget& target);
    // Opens the session's own window and asks it to expand.
    void openInNewWindow(const SessionNavigationTarget& target);
    // Starts a new session on the server and opens it; a second start while one runs is ignored.
    void startNewSession();
    bool isStartingNewSession() const { return m_startingNewSession; }
    // Forgets an ended session everywhere and keeps it from being filed again; tmux keeps it.
    void dismissEndedSession(const TmuxSession& session);

    // A live row's menu, built as the model stands now; the caller owns it.
    QMenu* contextMenu(const SessionRow& row);
    // "Move to" (or "Move N sessions to"): the right-clicked session, or the whole selection
    // when it holds that session, into one workspace; the selection empties after.
    QMenu* moveToWorkspaceMenu(const SessionIdentity& identity, QWidget* parent);
    static QString moveMenuTitle(qsizetype targetCount);

    // The account submenus of the live rows and the reconnect confirmation they lead to.
    SessionAccountMenus& accountMenus() const { return *m_accountMenus; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshBanners();
    void refreshEnded(const QList<TmuxSession>& ended);
    void followSampling();
    void followListModel();
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void moveRows(int first, int last, int before);
    void updateRows(int first, int last, const QList<int>& roles);
    // While a row is dragged the rows stay, true when held; after the drop they are matched to
    // the model again.
    bool holdRowsForDrag();
    void matchRowsToModel();
    SessionNavigationTarget target(const TmuxSession& session, const QString& label) const;
    void markSelection();
    void markSelection(SessionRow& row) const;
    // Live rows, then the ended header and its shown rows: the order of the arrow keys.
    QList<QWidget*> keyboardOrder() const;
    bool rowEvent(QWidget* row, const TmuxSession& session, const QString& label, QEvent* event);
    // A live row drags its navigation target as a move payload.
    bool dragRow(QWidget* row, const SessionNavigationTarget& target, const QMouseEvent& event);
    void refreshServerSessions();
    void buildToolbar();

    QUuid m_serverId;
    const Services m_services;
    WindowEventBus& m_windowEvents;
    const Clock& m_clock;
    bool m_refreshPending = false;
    bool m_rowDragActive = false;
    bool m_rowsOutOfStep = false;
    SessionDragGesture m_rowDrag;
    bool m_startingNewSession = false;
    QSet<SessionIdentity> m_selection;
    QToolBar* m_toolbar;
    QAction* m_newSession = nullptr;
    QWidget* m_banners;
    QVBoxLayout* m_bannerLayout;
    QVBoxLayout* m_rowLayout;
    QLabel* m_notFound;
    QLabel* m_footer;
    WorkspacePicker* m_pickerHeader;
    WorkspacePicker* m_pickerRow;
    QVBoxLayout* m_emptyLayout;
    EndedSessionsSection* m_ended;
    EmptySessionsView* m_empty = nullptr;
    SessionAccountMenus* m_accountMenus;
    SessionListModel* m_listModel;
    // The model's rows, in its order.
    QList<SessionRow*> m_rowOrder;
};

} // namespace pelicarte
