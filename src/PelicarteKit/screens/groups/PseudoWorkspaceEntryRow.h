#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/screens/groups/SessionLineFrame.h"

#include "PelicarteCore/model/AdditiveSessionTarget.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/SessionWindowKey.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QMenu;

namespace pelicarte {

class ElidingLabel;
class FavoritesAsking;
class FavoritesReading;
class FavoriteReconnectionAsking;
class OtherTerminalsMembership;
class GroupEntriesModel;
class RowPlaceHold;
class SessionLabelsReading;
class SessionSelectionModel;
class SessionWindowsAsking;
class SessionWindowsReading;
class SocketBadge;
class StatusSamplingReading;
class WindowEventBus;
class WindowFocus;
class WorkspaceListAsking;
class WorkspaceListReading;
class StaleSnapshotsReading;

// One live session of a computed group: its name, status glyphs, favourite badge and status dot,
// highlighted while this window shows it. It opens the session, reconnects a starred session whose
// tmux session is gone before opening it, ticks in select mode, files into a workspace through
// its menu or an additive drag. It keeps no state: all comes from its options, the features and the
// window's objects, and refresh() reads them again.
class PseudoWorkspaceEntryRow : public SessionLineFrame {
    Q_OBJECT

public:
    using OpenWindow = std::function<void(const SessionWindowKey&)>;
    // Adds the creator's extra items to the row's menu; a creator with none adds nothing.
    using ContextItems = std::function<void(QMenu&, const SessionRef&)>;

    // What every row of one window shares.
    struct Environment {
        // The features the rows read and change.
        const FavoritesReading& favorites;
        FavoritesAsking& favoritesAsking;
        FavoriteReconnectionAsking& reconnection;
        const SessionLabelsReading& labels;
        const SessionWindowsReading& windows;
        SessionWindowsAsking& windowsAsking;
        const StatusSamplingReading& statusSampling;
        const StaleSnapshotsReading& staleSnapshots;
        const WorkspaceListReading& workspaces;
        WorkspaceListAsking& workspacesAsking;
        // What filing a plain shell asks of the groups.
        const OtherTerminalsMembership& otherTerminals;
        WindowEventBus& windowEvents;
        WindowFocus& windowFocus;
        SessionSelectionModel& selection;
        OpenWindow openWindow;
        // While held, the group lists keep their rows where they are.
        const RowPlaceHold* rowPlaceHold = nullptr;
    };

    struct Options {
        bool isBroken = false;
        bool markStarred = false;
        bool markPriorityOnly = false;
        // Empty counts as absent.
        std::optional<QString> labelOverride = std::nullopt;
        // Present, even empty, makes the row the taller two-line kind.
        std::optional<QString> subtitle = std::nullopt;
        bool showsDisconnectedState = false;
        bool allowsWorkspaceFiling = false;
        // The group's rows in display order, for Shift ranges; none: the row alone.
        const GroupEntriesModel* shownInOrder = nullptr;
        QString selectionGroupKey = {};
        ContextItems contextItems = {};
    };

    PseudoWorkspaceEntryRow(const Environment& environment, const SessionRef& ref, Options options,
                            QWidget* parent = nullptr);

    // The same row for a new state of its session (rows are reused by id).
    void setEntry(const SessionRef& ref, Options options);
    // Reads the model, the focus and the selection again.
    void refresh();
    const SessionRef& ref() const { return m_ref; }
    const Options& options() const { return m_options; }

    std::optional<int> favoritePriority() const;
    bool isDisconnectedFavorite() const;
    bool showsFavoriteBadge() const;
    bool isSelectedForBulkOpen() const;
    bool isCurrent() const;
    QString displayName() const;
    SessionNavigationTarget navigationTarget() const;
    QString disconnectedFavoriteHelp() const;
    QString accessibilityRowValue() const;
    QString accessibilityHint() const;
    // When the session's server shows a snapshot: the time of its last good sweep.
    std::optional<QDateTime> staleSince() const;

    // Return, Space and the accessibility press action.
    void activatePrimaryAction();
    void singleClick(Qt::KeyboardModifiers modifiers);
    void doubleClick();
    // The reconnect runs to its end even when the row has gone meanwhile.
    void reconnectAndOpenFavorite();
    void reconnectAndOpenFavoriteInNewWindow();

    // What a drag files into a workspace, added to its others; none without filing.
    std::optional<AdditiveSessionTarget> filingPayload() const;
    // The context menu, built afresh each time it opens.
    QMenu* buildContextMenu(QWidget* parent);

    // For the window and its tests.
    QLabel* favoriteBadge() const { return m_badge; }
    QLabel* disconnectedMark() const { return m_sleep; }
    QLabel* snapshotMark() const { return m_asOf; }
    ElidingLabel* nameLabel() const { return m_name; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    StatusDot* statusDot() const { return m_dot; }
    // 16 by 16: the priority on a yellow disc, or the two stars.
    static QPixmap favoriteBadgePixmap(std::optional<int> priority, qreal devicePixelRatio);

protected:
    std::unique_ptr<QMimeData> dragData() const override;
    void keyActivated(Qt::KeyboardModifiers modifiers) override;
    // In select mode a double click ticks nothing: the click waits to know it is a single one.
    SingleOrDoubleClick::Timing clickTiming() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the row draws; drawn again only when it changes.
    struct Look {
        bool current = false;
        bool disconnected = false;
        bool selecting = false;
        bool ticked = false;
        bool badge = false;
        std::optional<int> priority;
        bool ownWindow = false;
        QString name;
        QString socket;
        QString help;
        StatusDotInputs dot;
        bool isBroken = false;
        std::optional<QString> subtitle;
        // Set while the server's states are a snapshot from that time.
        std::optional<QDateTime> staleSince;
        bool operator==(const Look&) const = default;
    };

    void build();
    QString displayNameOf(bool disconnected) const;
    QString disconnectedHelpOf(bool disconnected) const;
    Look currentLook() const;
    void apply(const Look& look);
    void applySocket(const QString& socket);
    void toggleSelection(bool shiftDown);
    void openInNewWindow(const SessionNavigationTarget& target);
    static void openSessionWindow(SessionWindowsAsking& windows, const OpenWindow& openWindow,
                                  const SessionNavigationTarget& target);
    void
    reconnectThen(std::function<void(SessionWindowsAsking&, const SessionNavigationTarget&)> open);
    void postOpenSession();
    void addMoveToMenu(QMenu& menu);
    QList<SessionRef> selectionGroup() const;

    Environment m_environment;
    SessionRef m_ref;
    Options m_options;
    QLabel* m_check;
    QLabel* m_broken;
    QLabel* m_badge;
    QLabel* m_terminal;
    ElidingLabel* m_name;
    QLabel* m_subtitle;
    SocketBadge* m_socket = nullptr;
    QLabel* m_sleep;
    QLabel* m_asOf;
    StatusDot* m_dot;
    QGraphicsOpacityEffect* m_dimming = nullptr;
    bool m_current = false;
    std::optional<Look> m_look;
};

} // namespace pelicarte
