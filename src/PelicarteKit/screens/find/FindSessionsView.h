#pragma once

#include "PelicarteKit/screens/find/FindSessionSearch.h"
#include "PelicarteKit/screens/find/FindSessionsEmptyHint.h"

#include "PelicarteCore/model/SystemClock.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolButton;

namespace pelicarte {

class DelayedAction;
class DelayedActionScheduling;
class FindResultRow;
class FindResultsModel;
class NextTurnRedraw;
class SessionWindowsAsking;
class WindowEventBus;

// The Find sheet over a main window: one query field with a 150 ms debounce, the "Look in" scope,
// numbered rows with a divider before content matches, and the row commands ("press 1" to
// "press 9", Return for the top row). The rows follow the results model's row signals. Each
// opening starts fresh; every row action posts its request on the window's bus, then closes the
// sheet.
class FindSessionsView : public QDialog {
    Q_OBJECT

public:
    using MatchClass = FindSessionSearch::MatchClass;
    using FindResult = FindSessionSearch::FindResult;
    using UnifiedResult = FindSessionSearch::UnifiedResult;

    static constexpr std::chrono::milliseconds debounceDelay{150};

    struct Environment {
        DelayedActionScheduling* scheduling = nullptr; // the event loop's timers when none
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
        // The modifiers held now, for Return, row commands and menus; the application's when none.
        std::function<Qt::KeyboardModifiers()> modifiers;
    };

    FindSessionsView(const FindSessionSearch::Sources& sources, SessionWindowsAsking& windows,
                     WindowEventBus& windowEvents, Environment environment,
                     QWidget* parent = nullptr);
    ~FindSessionsView() override;

    QList<UnifiedResult> unifiedResults(const QString& query);
    void handleQueryChange(const QString& text);
    void activateTop();
    void open(const FindResult& result, Qt::KeyboardModifiers modifiers);
    void openInNewWindow(const FindResult& result);
    void recover(const DetachedConversationRef& ref);
    QList<QAction*> rowContextMenu(const UnifiedResult& item, QMenu& menu);

    const QString& debouncedQuery() const;
    FindSessionSourceScope sourceScope() const;
    void setSourceScope(FindSessionSourceScope scope);
    QLineEdit& queryField() const { return *m_queryField; }
    QListWidget& list() const { return *m_list; }
    QToolButton& clearButton() const { return *m_clearButton; }
    QLabel& emptyHintTitle() const { return *m_hintTitle; }
    QLabel& emptyHintDetail() const { return *m_hintDetail; }
    QLabel& footer() const { return *m_footer; }
    // The rows shown now, in order, the divider left out.
    QList<FindResultRow*> rows() const;
    // How many times the results have been searched again.
    int listRevision() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* headerRow();
    QWidget* scopeRow();
    QWidget* emptyHintView();
    void followResults();
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void moveRows(int first, int last, int before);
    void updateRows(int first, int last, const QList<int>& roles);
    // The list's row of a result row: one further down past the divider.
    int listRow(int row) const;
    FindResultRow* rowAt(int row) const;
    void buildRow(int row, QListWidgetItem& listItem);
    // After the rows changed from row first on: their badges, the divider and the hint follow.
    void rowsChanged(int first);
    void renumberFrom(int first);
    void placeDivider();
    void addContentMatchesDivider(int at);
    void showResultsOrHint();
    void settleQuery(const QString& text);
    void act(const UnifiedResult& item, Qt::KeyboardModifiers modifiers);
    void loadPastConversations();
    void showRowMenu(const QPoint& at);

    const FindSessionSearch::Sources m_sources;
    SessionWindowsAsking& m_windows;
    WindowEventBus& m_windowEvents;
    DelayedActionScheduling& m_scheduling;
    std::function<Qt::KeyboardModifiers()> m_modifiers;
    FindResultsModel* m_results;
    NextTurnRedraw* m_hintRedraw;
    std::shared_ptr<DelayedAction> m_pendingSettle;
    QLineEdit* m_queryField = nullptr;
    QToolButton* m_clearButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QList<QToolButton*> m_scopeButtons;
    QListWidget* m_list = nullptr;
    QListWidgetItem* m_divider = nullptr;
    QWidget* m_listArea = nullptr;
    QWidget* m_hint = nullptr;
    QLabel* m_hintTitle = nullptr;
    QLabel* m_hintDetail = nullptr;
    QLabel* m_footer = nullptr;
    bool m_applyingCommand = false;
    bool m_loadedPast = false;
};

} // namespace pelicarte
