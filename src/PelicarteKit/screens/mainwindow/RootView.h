#pragma once

#include "PelicarteKit/dictation/CloudDictation.h"
#include "PelicarteKit/livedebug/PendingLiveDebugMutation.h"
#include "PelicarteKit/livedebug/views/LiveDebugMutationApprovalSheet.h"
#include "PelicarteKit/screens/mainwindow/DetailContainerView.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QSplitter;
class QToolButton;

namespace pelicarte {

class LiveDebugBanner;
class PaneContributions;
class PendingLiveDebugMutationReading;
class SplashControllerReading;
class PersistenceBanner;
class WelcomeTourPresenter;

// The content of a main window: the live-debug bar, the persistence banner and the split view of
// sidebar and detail column, sharing the window's bus and focus. It presents the window's sheets
// (Find, Do Something For Me, the welcome tour, the approval of a change support proposed) and
// opens the first three when the application asks every main window to; it shows the tour by
// itself on first use and adopts a session a session window handed over.
class RootView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarMinimumWidth = 240;

    struct Environment {
        DetailContainerView::Environment detail;
        const SplashControllerReading* splash = nullptr; // the shared splash when none
        SidebarView::Environment sidebar;
        // The model's live debug support when none.
        const PendingLiveDebugMutationReading* pendingMutation = nullptr;
    };

    // Every pane of the window is made with contributions, which outlive the view.
    RootView(AppModel& model, WindowEventBus& bus, WindowFocus& focus,
             const PaneContributions& contributions, Environment environment,
             QWidget* parent = nullptr);

    // What the sidebar reads of the model.
    static SidebarView::Services sidebarServices(AppModel& model);
    ~RootView() override;

    DetailContainerView& detail() const { return *m_detail; }
    SidebarView* sidebar() const { return m_sidebar; }
    QSplitter* splitter() const { return m_splitter; }
    // The detail column alone: hidden by the toggle (menu, shortcut, the detail's header button)
    // or by dragging the splitter to the edge. Terminal panes in the column learn it as
    // mainWindowSidebarCollapsed.
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    void setSidebarCollapsed(bool collapsed);
    QToolButton& sidebarToggle() const { return *m_sidebarToggle; }
    PersistenceBanner& persistenceBanner() const { return *m_persistenceBanner; }
    WelcomeTourPresenter& tour() const { return *m_tour; }
    // The sheets now showing, if any.
    QDialog* findSheet() const { return m_findSheet; }
    QDialog* doSomethingForMeSheet() const { return m_doSomethingForMeSheet; }
    LiveDebugMutationApprovalSheet* approvalSheet() const { return m_approvalSheet; }
    LiveDebugBanner& liveDebugBanner() const { return *m_liveDebugBanner; }

Q_SIGNALS:
    void sidebarCollapsedChanged(bool collapsed);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildSidebarToggle();
    void followSplitter();
    void applySidebarCollapsed();
    void showDoSomethingForMeSheet();
    void showFindSheet();
    void followPendingMutation(const std::optional<PendingLiveDebugMutation>& pending);
    void adoptHandedOverSession();

    AppModel& m_model;
    // Where the window's Do Something For Me sheets get their cloud stream.
    const CloudDictation m_cloudDictation;
    WindowEventBus& m_bus;
    DelayedActionScheduling& m_scheduling;
    PersistenceBanner* m_persistenceBanner;
    QSplitter* m_splitter;
    SidebarView* m_sidebar;
    DetailContainerView* m_detail;
    WelcomeTourPresenter* m_tour;
    QPointer<QDialog> m_findSheet;
    QPointer<QDialog> m_doSomethingForMeSheet;
    QPointer<LiveDebugMutationApprovalSheet> m_approvalSheet;
    LiveDebugBanner* m_liveDebugBanner = nullptr;
    QToolButton* m_sidebarToggle = nullptr;
    bool m_sidebarCollapsed = false;
    // The width the sidebar comes back with.
    int m_sidebarWidth = sidebarMinimumWidth;
    bool m_didConsumeAdoptedSession = false;
};

} // namespace pelicarte
