#pragma once

#include "PelicarteKit/screens/waiting/FocusRunHistory.h"
#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class FocusRunAsking;
class PreferencesAsking;
class PreferencesReading;
class WaitingCard;

// The focus run: the sessions that need the user one at a time, most important first, in a
// detailed card, with a streak of sessions handled, stepping back, skipping, snoozing and hiding;
// an all-clear screen once nothing waits. A fresh view starts a fresh history.
class FocusGameView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumRunWidth = 680;

    // What the run reads besides its card's environment.
    struct Services {
        const PreferencesReading& preferences;
        PreferencesAsking& preferencesAsking;
        FocusRunAsking& focusRun;
        // Redraws on each change of what the queue is made of.
        SessionGroupInputs groupInputs;
    };

    FocusGameView(WaitingCardEnvironment environment, Services services, QWidget* parent = nullptr);
    ~FocusGameView() override;

    const FocusRunHistory& history() const { return m_history; }
    std::optional<SessionRef> current() const { return m_shown; }
    WaitingCard* card() const { return m_card; }
    bool showingAllClear() const;

    void stepBack();
    void skip();
    void snooze();
    void hideUntilChanged();
    void resetStreak();

    QLabel& streakLabel() const { return *m_streak; }
    QLabel& positionLabel() const { return *m_position; }
    QToolButton& streakMenuButton() const { return *m_streakMenuButton; }
    QAction& resetOnLeaveAction() const { return *m_resetOnLeave; }
    QAction& resetNowAction() const { return *m_resetNow; }
    QPushButton& backButton() const { return *m_back; }
    QPushButton& skipButton() const { return *m_skip; }
    QToolButton& laterMenuButton() const { return *m_laterMenuButton; }
    QLabel& allClearStreak() const { return *m_allClearStreak; }

    // Re-reads the queue now rather than after the model's announcement has landed.
    void redraw();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildRun();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildActionBar(QWidget* parent);
    QWidget* buildAllClear();
    void showCard(const SessionRef& shown);
    void refreshStreak();
    void leave();

    WaitingCardEnvironment m_environment;
    const PreferencesReading& m_preferences;
    PreferencesAsking& m_preferencesAsking;
    FocusRunAsking& m_focusRun;
    FocusRunHistory m_history;
    std::optional<SessionRef> m_shown;
    bool m_visibleRun = false;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_runPage = nullptr;
    QVBoxLayout* m_cardSlot = nullptr;
    WaitingCard* m_card = nullptr;
    QLabel* m_flame = nullptr;
    QLabel* m_streak = nullptr;
    QLabel* m_position = nullptr;
    QToolButton* m_streakMenuButton = nullptr;
    QAction* m_resetOnLeave = nullptr;
    QAction* m_resetNow = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_skip = nullptr;
    QToolButton* m_laterMenuButton = nullptr;
    QWidget* m_allClearPage = nullptr;
    QWidget* m_allClearFlameRow = nullptr;
    QLabel* m_allClearStreak = nullptr;
};

} // namespace pelicarte
