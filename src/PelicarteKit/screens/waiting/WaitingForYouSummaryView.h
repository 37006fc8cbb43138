#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"
#include "PelicarteKit/sessiongroups/views/SessionGroupInputs.h"

#include <QWidget>

class QButtonGroup;
class QPushButton;
class QStackedLayout;

namespace pelicarte {

class FocusGameView;
class FocusRunAsking;
class GroupSessionsModel;
class PreferencesAsking;
class PreferencesReading;
class SessionGroupsReading;
class WaitingCardsPage;

// Every session, on every server, that needs the user now: all at once as a grid of compact
// cards, or one at a time in the focus run.
class WaitingForYouSummaryView : public QWidget {
    Q_OBJECT

public:
    enum class WaitingTab { grid, focus };
    static QString tabLabel(WaitingTab tab);

    // What the view reads besides its cards' environment.
    struct Sources {
        const SessionGroupsReading& groups;
        SessionGroupInputs groupInputs;
        // The focus run's streak and queue.
        const PreferencesReading& preferences;
        PreferencesAsking& preferencesAsking;
        FocusRunAsking& focusRun;
    };

    WaitingForYouSummaryView(WaitingCardEnvironment environment, Sources sources,
                             QWidget* parent = nullptr);

    // Decision prompts, usage limits, then ready sessions, each once.
    const QList<SessionRef>& waitingList() const;
    static int blockedCount(const QList<SessionRef>& waiting);
    static QString subtitle(const QList<SessionRef>& waiting);

    WaitingTab tab() const { return m_tab; }
    void setTab(WaitingTab tab);

    // The toolbar's centre item: the "View" picker, shown only while sessions wait.
    QWidget& picker() const { return *m_picker; }
    QPushButton& tabButton(WaitingTab tab) const;
    WaitingCardsPage& gridPage() const { return *m_gridPage; }
    // Made anew each time its tab is chosen.
    FocusGameView* focusRun() const { return m_focusRun; }

private:
    void refresh();

    WaitingCardEnvironment m_environment;
    const Sources m_sources;
    WaitingTab m_tab = WaitingTab::grid;
    QWidget* m_picker;
    QButtonGroup* m_tabs;
    QStackedLayout* m_pages;
    GroupSessionsModel* m_cards;
    WaitingCardsPage* m_gridPage;
    FocusGameView* m_focusRun = nullptr;
};

} // namespace pelicarte
