#pragma once

#include "PelicarteKit/screens/groups/DetachedConversationsRow.h"
#include "PelicarteKit/screens/groups/GroupExpansion.h"
#include "PelicarteKit/screens/groups/PseudoWorkspaceRow.h"
#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"
#include "PelicarteKit/sessiongroups/SessionGroupChanges.h"

#include "PelicarteCore/model/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

namespace pelicarte {

class CompactSpecialGroupsBar;
class PreferencesReading;
class DetachedAssistsAsking;
class DetachedAssistsReading;
class DetachedConversationsAsking;
class DetachedConversationsReading;
class SessionGroupsReading;
class SessionTitlesReading;
class SidebarView;

// The computed groups of the sidebar, in the variant the preference names each time it is drawn:
// collapsible group rows, or the chip bar with the four groups that stay rows. It hears the
// samples in the groups' change of each turn: a sample lists the groups again, and only the rows
// of its sessions redraw.
class SpecialGroupsSection : public QWidget, public GroupExpansion {
    Q_OBJECT

public:
    // What the section reads beyond its rows' features.
    struct Sources {
        const SessionGroupsReading& groups;
        const DetachedConversationsReading& detachedConversations;
        DetachedConversationsAsking& detachedConversationsAsking;
        const DetachedAssistsReading& detachedAssists;
        DetachedAssistsAsking& detachedAssistsAsking;
        const SessionTitlesReading& titles;
        const PreferencesReading& preferences;
        const SessionGroupChanges& changes;
    };

    SpecialGroupsSection(SidebarView& sidebar,
                         const PseudoWorkspaceEntryRow::Environment& environment, Sources sources,
                         const Clock& clock, QWidget* parent = nullptr);

    // Reads the groups, the preference and the favourites again; every row reads its entry again.
    void refresh();

    // The sidebar keeps the flags; opening one group may close others, so all are drawn again.
    bool groupExpanded(PseudoWorkspaceKind kind) const override;
    void setGroupExpanded(PseudoWorkspaceKind kind, bool open) override;

    bool showsCompactVariant() const { return m_compact; }
    CompactSpecialGroupsBar& compactBar() const { return *m_bar; }
    PseudoWorkspaceRow* groupRow(PseudoWorkspaceKind kind) const { return m_rows.value(kind); }
    // The rows shown now, top to bottom.
    QList<PseudoWorkspaceRow*> shownGroupRows() const;
    DetachedConversationsRow& detachedRow() const { return *m_detached; }

private:
    void addGroup(PseudoWorkspaceKind kind, PseudoWorkspaceRow::Group group);
    void buildGroups();
    DetachedConversationsRow::Actions detachedActions();
    DetachedConversationsRow* makeDetachedRow();
    QList<SessionRef> entriesFor(PseudoWorkspaceKind kind, const QStringList& visibleRecents) const;
    void follow(const SessionGroupChanges::Change& change);
    void redraw(const GroupEntriesModel::Reread& reread);

    SidebarView& m_sidebar;
    PseudoWorkspaceEntryRow::Environment m_environment;
    const Sources m_sources;
    const Clock& m_clock;
    CompactSpecialGroupsBar* m_bar;
    QHash<PseudoWorkspaceKind, PseudoWorkspaceRow*> m_rows;
    QList<PseudoWorkspaceKind> m_order;
    DetachedConversationsRow* m_detached;
    bool m_compact = true;
};

} // namespace pelicarte
