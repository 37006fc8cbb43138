#pragma once

#include "PelicarteKit/discovery/SessionAliveness.h"
#include "PelicarteKit/navigation/SidebarSelection.h"
#include "PelicarteKit/screens/mainwindow/DetailRouteView.h"
#include "PelicarteKit/screens/mainwindow/SceneTextSlot.h"

#include "PelicarteCore/model/SessionIdentity.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/policy/LaunchRestoreRetryPolicy.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace pelicarte {

class AppModel;
class DelayedActionScheduling;
class EndedSessionNotice;
class PaneContributions;
class WindowEventBus;
class WindowFocus;
struct RemoteControlSelectIntent;
struct RestorableTerminalSelection;

// A main window's detail column: a stack whose root is the first server's session list (or the
// first-run card), with every destination the window opens pushed above it. Only the root and the
// destination on top have a view: a covered destination's view goes, and back builds it anew, so
// going back and forth keeps no view of a route the user left. It answers the
// window's open, adopt, switch and open-sidebar requests, keeps the shown terminal in the window's
// scene storage and reopens it once after launch, retrying on the model's connectivity ticks, and
// opens the sessions the remote-control channel asks for.
class DetailContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr LaunchRestoreRetryPolicy launchRestoreRetryPolicy{5, 600.0};

    struct Environment {
        // The JSON of the terminal last shown, under "Pelicarte.openTerminal.v1".
        SceneTextSlot savedSelection = SceneTextSlot::inMemory();
        DelayedActionScheduling* scheduling = nullptr; // the event loop's timers when none
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
    };

    // The destinations' panes are made with contributions, which outlive the view.
    DetailContainerView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
                        const PaneContributions& contributions, Environment environment,
                        QWidget* parent = nullptr);
    ~DetailContainerView() override;

    const QList<SidebarSelection>& detailPath() const { return m_path; }
    // Pops the top destination, as the back button does; nothing on an empty path.
    void goBack();
    // The view on top: the root or the last destination's.
    QWidget* topView() const;
    // Up after a destination left on its own, naming what is shown now.
    EndedSessionNotice& endedSessionNotice() const { return *m_notice; }
    // A control of the window's frame, placed first in the column's header.
    void addLeadingHeaderItem(QWidget* item);

    bool restoreAwaitingRetry() const { return m_restoreAwaitingRetry; }
    int restoreRetriesMade() const { return m_restoreRetriesMade; }

Q_SIGNALS:
    // A restore attempt learnt the saved session's aliveness and acted on it.
    void restoreAttemptFinished(pelicarte::SessionAliveness aliveness);
    void detailPathChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void listen();
    void rebuildRoot();
    using Arrival = DetailRouteView::Arrival;
    void setPath(QList<SidebarSelection> path, Arrival arrival = Arrival::opened);
    void showDestination(const SidebarSelection& selection, Arrival arrival);
    // The destination on top left by itself (its session ended): the one below comes back
    // without the keyboard, and the notice says what happened.
    void goBackAfterDismissal();
    QString sessionLabel(const SessionNavigationTarget& target) const;
    void releaseDestination();
    void push(const SidebarSelection& selection);
    // The user's opening of a session: keys typed from now on go to its terminal once it comes.
    void pushSession(const SessionNavigationTarget& target);
    void holdKeysFor(const SessionNavigationTarget& target);

    void openSession(const SessionNavigationTarget& target);
    void adoptSession(const SessionNavigationTarget& target);
    void openSelection(const QVariantMap& userInfo);
    void switchSession(const SessionNavigationTarget& target);
    void adjustForPoppedOut(const QSet<SessionIdentity>& poppedOut);
    void openForRemoteControl(const std::optional<RemoteControlSelectIntent>& intent);
    void claimRemoteControl(const RemoteControlSelectIntent& intent);

    void scheduleSave();
    void saveCurrentSelection();
    void attemptRestoreIfNeeded();
    void retryRestoreIfPending();
    void performRestoreAttempt(const RestorableTerminalSelection& selection, int serverWaitsLeft);
    void checkAliveness(const RestorableTerminalSelection& selection);
    void finishRestoreAttempt(const RestorableTerminalSelection& selection,
                              SessionAliveness aliveness);

    AppModel& m_model;
    WindowEventBus& m_bus;
    WindowFocus& m_focus;
    const PaneContributions& m_contributions;
    Environment m_environment;
    DelayedActionScheduling& m_scheduling;

    QAbstractButton* m_backButton = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QWidget* m_pages = nullptr;
    EndedSessionNotice* m_notice = nullptr;
    QWidget* m_root = nullptr;
    std::optional<QUuid> m_rootServerId;
    bool m_rootBuilt = false;
    QList<SidebarSelection> m_path;
    DetailRouteView* m_view = nullptr;

    bool m_savePending = false;
    bool m_didAttemptRestore = false;
    bool m_restoreAwaitingRetry = false;
    int m_restoreRetriesMade = 0;
    std::optional<QDateTime> m_restoreFirstAttemptAt;
    bool m_isKeyWindow = false;
    qint64 m_lastHandledRemoteControlToken = 0;
};

} // namespace pelicarte
