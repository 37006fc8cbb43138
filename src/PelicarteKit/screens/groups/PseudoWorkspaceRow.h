#pragma once

#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/screens/groups/EntryRowList.h"
#include "PelicarteKit/screens/groups/GroupExpansion.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceEntryRow.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pelicarte {

// One computed group as a collapsible section of the sidebar: a header with the group's icon,
// title, count and overview button, and, while open, one entry row per session, optionally cut
// to a first few behind "Show N more". It reads no model state of its own; its owner hands it
// the entries and keeps whether it is open.
class PseudoWorkspaceRow : public QWidget {
    Q_OBJECT

public:
    struct Group {
        QString title;
        QString systemImage;
        QColor accent;
        QString emptyHint;
        // Which of the owner's open flags is this group's.
        PseudoWorkspaceKind kind = PseudoWorkspaceKind::attentionNeeded;
        bool isBroken = false;
        std::function<QString(const SessionRef&)> labelProvider = {};
        std::function<std::optional<QString>(const SessionRef&)> subtitleProvider = {};
        // None: no overview button.
        std::optional<SidebarSelection> overviewSelection = std::nullopt;
        bool markStarred = false;
        bool markPriorityOnly = false;
        bool showsDisconnectedState = false;
        bool allowsWorkspaceFiling = false;
        PseudoWorkspaceEntryRow::ContextItems contextItems = {};
    };

    PseudoWorkspaceRow(const PseudoWorkspaceEntryRow::Environment& environment,
                       GroupExpansion& expansion, Group group, QWidget* parent = nullptr);

    // The group's sessions in display order, and how many show while it is cut (none: all). Rows
    // are kept by session id; a kept row reads its entry again when it changed or is to be reread.
    void setEntries(QList<SessionRef> entries, std::optional<qsizetype> defaultVisibleCount,
                    const GroupEntriesModel::Reread& reread = std::nullopt);
    // Draws the group again, every row reading its entry again.
    void refresh();

    const QList<SessionRef>& entries() const { return m_entries; }
    QList<SessionRef> visibleEntries() const;
    bool showAllEntries() const { return m_showAll; }
    void setShowAllEntries(bool showAll);
    void toggleExpanded();
    void openOverview();

    // For the window and its tests.
    QToolButton* header() const { return m_header; }
    QLabel* countLabel() const { return m_count; }
    QToolButton* overviewButton() const { return m_overview; }
    QLabel* emptyHintLabel() const { return m_emptyHint; }
    QPushButton* moreButton() const { return m_more; }
    const QList<PseudoWorkspaceEntryRow*>& rows() const { return m_rows.rows(); }
    const GroupEntriesModel& shownEntries() const { return m_rows.model(); }

private:
    void buildHeader();
    void redraw(const GroupEntriesModel::Reread& reread);
    PseudoWorkspaceEntryRow::Options optionsFor(const SessionRef& ref) const;

    PseudoWorkspaceEntryRow::Environment m_environment;
    GroupExpansion& m_expansion;
    Group m_group;
    QList<SessionRef> m_entries;
    std::optional<qsizetype> m_defaultVisibleCount;
    bool m_showAll = false;
    QToolButton* m_disclosure;
    QToolButton* m_header;
    QLabel* m_count;
    QToolButton* m_overview = nullptr;
    QWidget* m_body;
    QLabel* m_emptyHint;
    QVBoxLayout* m_rowsLayout;
    QPushButton* m_more;
    EntryRowList m_rows;
};

} // namespace pelicarte
