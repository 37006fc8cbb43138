#pragma once

#include "PelicarteKit/screens/pane/TerminalPaneServices.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowOpening.h"

#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QColor>
#include <QMainWindow>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

class QAction;
class QToolBar;

namespace pelicarte {

class DelayedAction;
class DelayedActionScheduling;
class PaneContributions;
class UpdateReadyModel;
class StatusDot;
class SessionToolbarButton;
class SessionWindowUpdatePresentationModifier;
class TerminalPaneView;
class WindowEventBus;
class WindowFocus;

// The whole content of a session window: one tmux session's terminal pane under a fixed toolbar
// tinted by the agent's state, which carries the pane's own buttons too. With "Hide While Working"
// on it tucks the window down to its chrome once the agent has worked for 15 s, and brings it back
// when the work ends, when the user types or starts a reply in it, or when asked to; the user can
// tuck it and bring it back by hand. While shown it counts as popped out and as an open session
// window in the model.
class SessionWindowContent : public QMainWindow {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds collapseGrace{15};

    // What the window and its pane read and change of the application's state.
    struct Services {
        TerminalPaneServices pane;
        // What other features put into the pane; they outlive the window.
        const PaneContributions& contributions;
    };
    struct Options {
        // The grace timer; the continuous clock's when none.
        DelayedActionScheduling* graceTimers = nullptr;
        // The collapser's timers; the event loop's when none.
        DelayedActionScheduling* collapserTimers = nullptr;
        // The shared update-ready model when none.
        UpdateReadyModel* updateModel = nullptr;
        // The build's own answer when none.
        std::optional<bool> appStoreBuild{};
    };

    // The content closes the window that holds it; other windows it asks for.
    SessionWindowContent(SessionWindowKey key, Services services, SessionWindowOpening& opening,
                         Options options, QWidget* parent = nullptr);
    ~SessionWindowContent() override;

    const SessionWindowKey& key() const { return m_key; }
    std::optional<AwaitingState> agentState() const { return m_agentState; }
    bool isWorking() const { return m_agentState == AwaitingState::agentBusy; }
    bool isCollapsed() const { return m_collapsed; }
    std::optional<QColor> headerTint() const { return headerTint(m_collapsed, m_agentState); }
    static std::optional<QColor> headerTint(bool collapsed, std::optional<AwaitingState> state);

    QToolBar& toolbar() const { return *m_toolbar; }
    SessionToolbarButton& sidebarButton() const { return *m_sidebarButton; }
    // "Expand" while tucked, "Minimize" while open.
    SessionToolbarButton& collapseButton() const { return *m_collapseButton; }
    StatusDot& statusDot() const { return *m_statusDot; }
    SessionWindowUpdatePresentationModifier& updatePresentation() const { return *m_presentation; }
    TerminalPaneView& pane() const { return *m_pane; }
    // This window's own bus and record of the terminal it shows.
    WindowEventBus& windowEvents() const { return *m_windowEvents; }
    WindowFocus& windowFocus() const { return *m_windowFocus; }

    // The New Session command while this window is in front: a session on this window's server
    // (else the recent, default or first one) in a window of its own.
    void triggerNewSessionInOwnWindow();
    // Hands the session to a main window's sidebar and closes this window.
    void showInSidebar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void buildPane();
    void subscribeToModel();
    void appear();
    void disappear();
    void armCollapseGrace();
    void workingChanged(bool working);
    void expandEpochChanged(quint64 epoch);
    void userTyped(const QString& paneIdentity, const QVariantMap& userInfo);
    void toggleCollapse();
    void bringBack();
    void evaluate();
    void applyTint();
    void publishFocusedValues();
    void publishCompressAction();

    const SessionWindowKey m_key;
    const Services m_services;
    SessionWindowOpening& m_opening;
    DelayedActionScheduling& m_graceTimers;

    QToolBar* m_toolbar = nullptr;
    SessionToolbarButton* m_sidebarButton = nullptr;
    SessionToolbarButton* m_collapseButton = nullptr;
    QAction* m_collapseAction = nullptr;
    StatusDot* m_statusDot = nullptr;
    SessionWindowUpdatePresentationModifier* m_presentation = nullptr;
    WindowEventBus* m_windowEvents;
    WindowFocus* m_windowFocus;
    TerminalPaneView* m_pane = nullptr;

    // What the model last published.
    std::optional<AwaitingState> m_agentState;
    bool m_hideWhileWorkingEnabled = false;
    bool m_composingReply = false;
    quint64 m_expandEpoch = 0;

    bool m_appeared = false;
    bool m_manuallyExpanded = false;
    bool m_graceElapsed = false;
    std::shared_ptr<DelayedAction> m_graceTask;
    bool m_manuallyMinimized = false;
    bool m_recentlyTypedAtPrompt = false;
    quint64 m_lastExpandEpoch = 0;
    bool m_collapsed = false;
};

} // namespace pelicarte
