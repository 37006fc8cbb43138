#pragma once

#include "PelicarteKit/screens/groups/DetachedConversationEntryRow.h"
#include "PelicarteKit/screens/groups/GroupExpansion.h"

#include "PelicarteCore/presentation/DetachedSessionParentMap.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class DetachedConversationsReading;

// The detached conversations as a collapsible sidebar group: the ones that may need resuming
// first, spawned conversations nested one level under their parent, the finished ones in a
// closed subsection, and the header's counts, scans and refresh. It reads the conversations and
// their assists, and changes them only through the scans and its owner's actions.
class DetachedConversationsRow : public QWidget {
    Q_OBJECT

public:
    using Node = DetachedSessionParentMap::DetachedNode<DetachedConversationRef>;
    using Partition = DetachedSessionParentMap::Partition<DetachedConversationRef>;

    struct Actions {
        std::function<void()> onRefresh;
        DetachedConversationEntryRow::RefAction onRecover;
        DetachedConversationEntryRow::RefAction onRecoverInNewWindow;
        std::function<void(const QList<DetachedConversationRef>&)> onOpenAll;
    };

    static constexpr double recentScanCutoffSeconds = 604800;

    DetachedConversationsRow(const DetachedConversationsReading& conversations,
                             const DetachedAssistsReading& assists,
                             DetachedAssistsAsking& assistsAsking,
                             const SessionTitlesReading& titles, GroupExpansion& expansion,
                             Actions actions, QWidget* parent = nullptr);

    // The conversations in the caller's order, and whether their refresh runs.
    void setEntries(QList<DetachedConversationRef> entries, bool isRefreshing);
    // Reads the conversations and the caller's flag again.
    void refresh();

    QList<DetachedConversationRef> displayedEntries() const;
    QList<Node> nestedNodes() const;
    Partition attentionPartition() const;
    qsizetype finishedConversationCount() const;

    void toggleExpanded();
    void setFinishedExpanded(bool open);
    void setParentExpanded(const QString& conversationId, bool open);
    void scan(double recencyCutoffSeconds);
    // The header's menu, built afresh each time it opens.
    QMenu* buildContextMenu(QWidget* parent);

    // For the sidebar and its tests.
    QToolButton* header() const { return m_header; }
    QLabel* countLabel() const { return m_count; }
    QProgressBar* refreshingIndicator() const { return m_refreshing; }
    QLabel* unfinishedBadge() const { return m_badge; }
    QProgressBar* scanningIndicator() const { return m_scanning; }
    QToolButton* scanButton() const { return m_scan; }
    QToolButton* refreshButton() const { return m_refresh; }
    QLabel* emptyText() const { return m_empty; }
    QToolButton* finishedHeader() const { return m_finishedHeader; }
    QLabel* cappedText() const { return m_capped; }
    // The entry rows shown now, top to bottom, and the chevron of a shown parent.
    QList<DetachedConversationEntryRow*> shownRows() const;
    QToolButton* chevronFor(const QString& conversationId) const;

private:
    void buildHeader();
    void buildBody();
    void refreshHeader();
    void refreshBody();
    void followRows();
    void clearBody();
    void takeRowsOut();
    void rebuildBody(const Partition& partition);
    void addNodeLines(const Node& node, QVBoxLayout* into,
                      QHash<QString, DetachedConversationEntryRow*>& spare);
    DetachedConversationEntryRow* placeRow(const DetachedConversationRef& ref, QWidget* holder,
                                           QHash<QString, DetachedConversationEntryRow*>& spare);

    const DetachedConversationsReading& m_conversations;
    const DetachedAssistsReading& m_assists;
    DetachedAssistsAsking& m_assistsAsking;
    const SessionTitlesReading& m_titles;
    GroupExpansion& m_expansion;
    Actions m_actions;
    QList<DetachedConversationRef> m_entries;
    bool m_isRefreshing = false;
    QSet<QString> m_expandedParents;
    bool m_finishedExpanded = false;
    QToolButton* m_disclosure;
    QToolButton* m_header;
    QProgressBar* m_refreshing;
    QLabel* m_count;
    QLabel* m_badge;
    QProgressBar* m_scanning;
    QToolButton* m_scan;
    QToolButton* m_refresh;
    QWidget* m_body;
    QLabel* m_empty;
    QWidget* m_live = nullptr;
    QToolButton* m_finishedHeader;
    QWidget* m_finished = nullptr;
    QLabel* m_capped;
    QVBoxLayout* m_liveLayout;
    QVBoxLayout* m_finishedLayout;
    QHash<QString, QToolButton*> m_chevrons;
    // The rows of the body, by conversation id, and the ids in the order shown.
    QHash<QString, DetachedConversationEntryRow*> m_rowsById;
    QStringList m_placed;
    // What the rows shown now were built for.
    struct BodyShape {
        Partition partition;
        QSet<QString> expandedParents;
        bool finishedExpanded = false;
        bool operator==(const BodyShape&) const = default;
    };
    std::optional<BodyShape> m_shownBody;
};

} // namespace pelicarte
