#pragma once

#include "PelicarteCore/presentation/SessionWindowUpdatePresentation.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QMainWindow;
class QToolBar;
class QToolButton;

namespace pelicarte {

class DelayedAction;
class DelayedActionScheduling;
class UpdateReadyModel;

// Tucks a session window down to its chrome (menu bar and toolbar) and back, keeping its top
// edge, and shows the "Relaunch to Install" control at the toolbar's end while the window is
// tucked and an update waits. The window is the content's top-level window; the content's
// central widget is what collapsing takes away. GUI thread only; one per content.
class WindowCollapser : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds reconciliationDelay{250};
    static constexpr int smallestCollapsedHeight = 1;
    static constexpr int updateControlSize = 44;
    static constexpr const char* updateControlName = "pelicarte.update-ready.action";

    // The toolbar receives the update control at its end; scheduling defaults to the event
    // loop's timers.
    WindowCollapser(QMainWindow& content, QToolBar& toolbar,
                    DelayedActionScheduling* scheduling = nullptr);
    ~WindowCollapser() override;

    void apply(bool collapsed, SessionUpdateActionLocation actionLocation,
               UpdateReadyModel* updateModel);

    bool isCollapsed() const { return m_savedFrameHeight.has_value(); }
    std::optional<int> savedFrameHeight() const { return m_savedFrameHeight; }
    QToolButton* updateControl() const { return m_accessoryButton; }
    // "Relaunch to Install. " and the banner title.
    static QString updateControlLabel(const QString& bannerTitle);

private:
    QWidget* window() const;
    void collapse(QWidget& window);
    void expand(QWidget& window);
    void fitCollapsedHeight(QWidget& window);
    void scheduleChromeReconciliation();
    void cancelChromeReconciliation();
    void synchronizeUpdateAccessory();
    void removeUpdateAccessory();
    void relaunchToInstall();
    static void resizeKeepingTop(QWidget& window, int height);

    QMainWindow& m_content;
    QToolBar& m_toolbar;
    DelayedActionScheduling& m_scheduling;
    bool m_desiredCollapsed = false;
    SessionUpdateActionLocation m_desiredActionLocation = SessionUpdateActionLocation::hidden;
    QPointer<UpdateReadyModel> m_updateModel;
    std::optional<int> m_savedFrameHeight;
    std::optional<int> m_savedContentMinHeight;
    std::shared_ptr<DelayedAction> m_reconciliation;
    QPointer<QToolButton> m_accessoryButton;
    QAction* m_accessoryAction = nullptr;
};

} // namespace pelicarte
