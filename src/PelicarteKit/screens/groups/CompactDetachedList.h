#pragma once

#include "PelicarteKit/screens/groups/DetachedConversationsRow.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class CompactDetachedRow;
class DetachedConversationsReading;

// The chip bar's list of detached conversations: one row each (the first thirty until expanded),
// with a line of bulk controls, a select mode with Shift-click ranges, the bulk reopen's
// progress and a refresh. It decides only what is listed, ticked and handed on; its owner's
// actions do the reopening. Its state lives as long as the bar and is not saved.
class CompactDetachedList : public QWidget {
    Q_OBJECT

public:
    using Actions = DetachedConversationsRow::Actions;

    CompactDetachedList(const DetachedConversationsReading& conversations, Actions actions,
                        int detachedDefaultVisibleCount, QWidget* parent = nullptr);

    // Reads the list and bulk state again.
    void refresh();

    bool detachedSelectMode() const { return m_detachedSelectMode; }
    const QSet<QString>& selectedDetachedIds() const { return m_selectedDetachedIds; }
    const std::optional<QString>& detachedSelectionAnchor() const {
        return m_detachedSelectionAnchor;
    }
    bool detachedShowAll() const { return m_detachedShowAll; }
    void setDetachedShowAll(bool showAll);

    // Both directions start from no ticks and no anchor.
    void enterDetachedSelectMode();
    void exitDetachedSelectMode();
    // A select-mode click on ref's row; entries are the rows shown, in display order.
    void toggleDetachedSelection(const DetachedConversationRef& ref,
                                 const QList<DetachedConversationRef>& entries, bool shiftDown);
    // Hands the ticked conversations of entries over in list order, then leaves select mode;
    // with none of them ticked it changes nothing.
    void openSelectedDetached(const QList<DetachedConversationRef>& entries);

    // For the bar and its tests.
    QLabel* emptyText() const { return m_empty; }
    QLabel* capLine() const { return m_cap; }
    QToolButton* selectButton() const { return m_select; }
    QToolButton* openAllButton() const { return m_openAll; }
    QToolButton* openSelectedButton() const { return m_openSelected; }
    QToolButton* selectOpenAllButton() const { return m_selectOpenAll; }
    QToolButton* cancelButton() const { return m_cancel; }
    QWidget* rangeHint() const { return m_hint; }
    QWidget* progressLine() const { return m_progress; }
    QLabel* progressText() const { return m_progressText; }
    QToolButton* expandButton() const { return m_expand; }
    QToolButton* refreshButton() const { return m_refresh; }
    QList<CompactDetachedRow*> shownRows() const;

private:
    void buildControls();
    void buildFooter();
    void showControls(bool bulkInFlight);
    void showRefreshButton(bool refreshing);
    void followRows();
    // The first rows of the roster, up to the limit unless shown all.
    qsizetype shownCount() const;
    void settleRows();
    CompactDetachedRow* makeRow();
    void retireRow(CompactDetachedRow* row);
    void showRow(qsizetype row);
    QList<DetachedConversationRef> shownEntries() const;

    const DetachedConversationsReading& m_conversations;
    Actions m_actions;
    const int m_detachedDefaultVisibleCount;
    bool m_detachedSelectMode = false;
    QSet<QString> m_selectedDetachedIds;
    std::optional<QString> m_detachedSelectionAnchor;
    bool m_detachedShowAll = false;

    QLabel* m_empty;
    QLabel* m_cap;
    QWidget* m_controls;
    QToolButton* m_select;
    QToolButton* m_openAll;
    QToolButton* m_openSelected;
    QToolButton* m_selectOpenAll;
    QToolButton* m_cancel;
    QWidget* m_hint;
    QWidget* m_progress;
    QLabel* m_progressText;
    QVBoxLayout* m_rowsLayout;
    // One per row of the roster, in its order; none below the limit.
    QList<CompactDetachedRow*> m_rows;
    QToolButton* m_expand;
    QToolButton* m_refresh;
    QColor m_refreshTint;
    QProgressBar* m_refreshing;
};

} // namespace pelicarte
