#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/screens/groups/DetachedConversationsRow.h"
#include "PelicarteKit/screens/groups/EntryRowList.h"
#include "PelicarteKit/sessiongroups/PseudoWorkspaceKind.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>
#include <tuple>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pelicarte {

class CompactDetachedList;
class DetachedConversationsReading;
class SessionGroupsReading;
class WindowEventBus;
class WrappingHStack;

struct CompactSpecialChipTapResult {
    std::optional<PseudoWorkspaceKind> nextSelection;
    std::optional<SidebarSelection> overviewSelection;
    bool operator==(const CompactSpecialChipTapResult&) const = default;
};

// A second tap on the open chip closes it; the overview follows the tapped chip alone, so
// closing a list still routes the detail column.
CompactSpecialChipTapResult
compactSpecialChipTapResult(std::optional<PseudoWorkspaceKind> currentSelection,
                            PseudoWorkspaceKind tapped);

// The computed status groups as one wrapping row of chips with their counts; a tap opens the
// chip's list under the row and routes the window to the group's overview. The open chip is the
// sidebar's, so it outlives a chip that vanishes for a while.
class CompactSpecialGroupsBar : public QWidget {
    Q_OBJECT

public:
    struct ChipEntry {
        PseudoWorkspaceKind id;
        QString title;
        QString shortTitle;
        QString systemImage;
        QColor accent;
        qsizetype count;
        bool operator==(const ChipEntry&) const = default;
    };
    struct Counts {
        qsizetype attentionNeeded = 0;
        qsizetype rateLimited = 0;
        qsizetype needingYou = 0;
        qsizetype inProgress = 0;
        qsizetype brokenConnections = 0;
        qsizetype detachedConversations = 0;
    };

    // Attention and rate limited only when not empty; the other four always.
    static QList<ChipEntry> chipsFor(const Counts& counts);

    // The detached chip's list hands its conversations to the owner's actions.
    // The rows of an open chip take the environment; the chips read the groups and the detached
    // conversations.
    CompactSpecialGroupsBar(const PseudoWorkspaceEntryRow::Environment& environment,
                            const SessionGroupsReading& groups,
                            const DetachedConversationsReading& detached,
                            std::optional<PseudoWorkspaceKind>& selected,
                            DetachedConversationsRow::Actions detachedActions,
                            QWidget* parent = nullptr);

    static constexpr int detachedDefaultVisibleCount = 30;

    // "chip." and the kind's name: the bar's ranges never reach into a section's rows.
    static QString selectionGroupKey(PseudoWorkspaceKind kind);

    QList<ChipEntry> chips() const;
    void tapChip(PseudoWorkspaceKind kind);
    // The entries of a chip's list, in the model's order.
    QList<SessionRef> entries(PseudoWorkspaceKind kind) const;

    // For the window and its tests.
    QPushButton* chipButton(PseudoWorkspaceKind kind) const { return m_buttons.value(kind); }
    QList<QPushButton*> shownChipButtons() const;
    QWidget* openGroup() const { return m_openGroup; }
    QLabel* openHeading() const { return m_heading; }
    QLabel* openCount() const { return m_headingCount; }
    QLabel* emptyHint() const { return m_emptyHint; }
    const QList<PseudoWorkspaceEntryRow*>& entryRows() const { return m_rows.rows(); }
    CompactDetachedList& detachedList() const { return *m_detachedList; }

    // Reads the counts and the open list again; the owner calls it when the groups change. The
    // open list's kept rows read their entries again when changed or to be reread.
    void refresh(const GroupEntriesModel::Reread& reread = std::nullopt);

private:
    QPushButton* makeChip(PseudoWorkspaceKind kind);
    void styleChip(QPushButton& button, const ChipEntry& chip, bool isSelected) const;
    // The five status groups, read once.
    struct Lists {
        QList<SessionRef> attentionNeeded;
        QList<SessionRef> rateLimited;
        QList<SessionRef> needingYou;
        QList<SessionRef> inProgress;
        QList<SessionRef> brokenConnections;
        QList<SessionRef> of(PseudoWorkspaceKind kind) const;
    };
    Lists currentLists() const;
    QList<ChipEntry> chipsOf(const Lists& lists) const;
    void showOpenGroup(const ChipEntry& chip, const QList<SessionRef>& list,
                       const GroupEntriesModel::Reread& reread);
    void showRows(std::optional<PseudoWorkspaceKind> kind, const QList<SessionRef>& list,
                  const GroupEntriesModel::Reread& reread);
    PseudoWorkspaceEntryRow::Options rowOptions(const SessionRef& ref) const;
    QString emptyHintFor(PseudoWorkspaceKind kind) const;

    const SessionGroupsReading& m_groups;
    const DetachedConversationsReading& m_detached;
    WindowEventBus& m_windowEvents;
    std::optional<PseudoWorkspaceKind>& m_selected;
    WrappingHStack* m_chipRow;
    QHash<PseudoWorkspaceKind, QPushButton*> m_buttons;
    // The look each button was last given, palette included: restyling repolishes, relays out
    // and repaints.
    using ChipLook = std::tuple<ChipEntry, bool, qint64>;
    QHash<PseudoWorkspaceKind, ChipLook> m_chipLooks;
    QWidget* m_openGroup;
    QLabel* m_headingIcon;
    QLabel* m_heading;
    QLabel* m_headingCount;
    QLabel* m_emptyHint;
    CompactDetachedList* m_detachedList;
    QVBoxLayout* m_rowsLayout;
    EntryRowList m_rows;
    // The chip whose list the rows show, whose options they have.
    std::optional<PseudoWorkspaceKind> m_rowsKind;
};

} // namespace pelicarte
