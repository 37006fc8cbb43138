#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/model/SessionStateKey.h"
#include "PelicarteKit/pane/TerminalFindBar.h"
#include "PelicarteKit/pane/TerminalSessionModel.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace pelicarte {

class AppModel;
class DiagnosticLog;
class StartupErrorBanner;
class TerminalDictationHotkey;
class TerminalSurface;
class WindowEventBus;
class WindowFocus;

// One tmux session shown live: from the top, the steering banner, the channel warning strip and
// either the startup error banner or the terminal (with the readable overlay over it). The pane
// owns its session model for as long as it stays in place; a host that shows another session in
// the same place calls setSession. GUI thread only.
class TerminalPaneView : public QWidget {
    Q_OBJECT

public:
    struct Session {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
        // A title the caller knows, handed to the readable overlay.
        std::optional<QString> title;
    };

    // The neighbours the pane needs that are not the application model's yet. Absent entries
    // do nothing.
    struct Seams {
        // Leaves the pane (the startup banner's Back, a session found gone).
        std::function<void()> dismiss;
        // Switches the session's readable view on or off.
        std::function<void(const SessionStateKey&)> toggleReadableView;
        // The readable overlay of the pane's current session, made each time the readable view
        // comes on; it reads and writes the pane's briefDraft.
        std::function<QWidget*(TerminalPaneView&, QWidget* parent)> makeReadableOverlay;
        // The steering suggestion banner of a session; it decides itself what it shows.
        std::function<QWidget*(const SessionStateKey&, QWidget* parent)> makeSteeringBanner;
        // The pane's dictation: starts or finishes it, and drops a running one.
        std::function<void()> toggleDictation;
        std::function<void()> cancelDictation;
        // The shortcut's controller; absent: the shared one.
        TerminalDictationHotkey* dictationHotkey = nullptr;
        std::function<QDateTime()> clock;
        DiagnosticLog* log = nullptr;
        // The session model's own; the pane fills in the credential gate and the typing record.
        TerminalSessionModel::Dependencies sessionModel;
    };

    using OverlayFactory = std::function<QWidget*(TerminalPaneView&, QWidget* parent)>;
    // The readable overlay of panes whose seams name none; set once at start-up.
    static void registerReadableOverlayFactory(OverlayFactory factory);

    static constexpr double readingDismissGraceSeconds = 0.8;
    static constexpr int maxOtherSessionRows = 6;

    TerminalPaneView(Session session, AppModel& model, WindowEventBus& windowEvents,
                     WindowFocus& windowFocus, Seams seams, QWidget* parent = nullptr);
    ~TerminalPaneView() override;

    // Server id (upper case), "|", socket name or nothing, "|", session name.
    static QString paneIdentity(const QUuid& serverId, const std::optional<QString>& socketName,
                                const QString& sessionName);
    static QColor backdropColor(TerminalTheme theme);

    // Records the pane with its window and the model and starts the session, cancelling an
    // appearance still running. Calling it again for the same session does nothing.
    void appear();
    // Tears the session down and forgets the pane's marks that still name its session.
    void disappear();
    // Another session in the same place: the session model and the pane's state stay.
    void setSession(Session session);

    // What the menus' fix-display command does: a clean repaint of the session.
    void fixDisplay();
    void toggleDictation();

    const Session& session() const { return m_session; }
    AppModel& model() const { return m_model; }
    QString paneIdentity() const;
    SessionStateKey stateKey() const;
    TerminalSessionModel& sessionModel() { return *m_sessionModel; }
    TerminalSurface* surface() const { return m_surface; }
    QWidget* readableOverlay() const { return m_readableOverlay; }
    StartupErrorBanner& startupErrorBanner() const { return *m_errorBanner; }
    QWidget& warningStrip() const { return *m_warningStrip; }
    // The find bar while it is shown.
    TerminalFindBar* findBar() const { return m_findBar; }
    QColor backdropColor() const;
    TerminalTheme theme() const;
    // The identity of the session last appeared, empty before.
    const QString& paneSessionIdentity() const { return m_paneSessionIdentity; }
    bool readableViewOn() const;

    // The reply typed in the readable overlay, kept while it closes.
    Published<QString> briefDraft{this, QString()};
    Published<std::optional<QString>> accountSwitchError{this, {}};
    Published<bool> reconnectBannerDismissed{this, false};
    Published<bool> showingFind{this, false};
    int terminalFocusGeneration() const { return m_terminalFocusGeneration; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildStack();
    QWidget* buildWarningStrip();
    QWidget* buildTerminalArea();
    void installHandlers();
    void installRequestReceivers();
    // Calls handler(old, new) on each later change of project(value), never for the value the
    // handler was installed with.
    template <typename T, typename Projection, typename Handler>
    void onChange(Published<T>& value, Projection project, Handler handler);

    void showStartupErrorOrTerminal();
    void showChannelWarning();
    void showFindBar(bool shown);
    // The terminal view's own find action opens the pane's find bar instead.
    void takeOverViewFindAction();
    void applyTheme();
    void showReadableOverlay();
    // The window shows the session's display label, the live title weighed first.
    void showWindowTitle();
    void publishFocusedValues();
    void retryAfterError();
    void startSession(bool forceCleanRepaint, TerminalAttachTrigger trigger);
    bool namesThisSession(const std::optional<QUuid>& serverId,
                          const std::optional<QString>& sessionName,
                          const std::optional<QString>& socketName) const;

    // Handlers of the pane's own and the model's changes.
    void connectionEndedChanged(bool ended);
    void userTyped();
    void readableViewClosed();
    void refreshRequested(const QVariantMap& userInfo);
    void fixDisplayRequested(const QVariantMap& userInfo);

    // Makes this pane the dictation shortcut's target.
    void configureDictation();
    TerminalDictationHotkey& dictationHotkey() const;
    QDateTime now() const;
    DiagnosticLog& log() const;
    void dismiss();

    Session m_session;
    AppModel& m_model;
    WindowEventBus& m_windowEvents;
    WindowFocus& m_windowFocus;
    Seams m_seams;
    TerminalSessionModel* m_sessionModel;

    QVBoxLayout* m_stack = nullptr;
    QPointer<TerminalFindBar> m_findBar;
    QWidget* m_steeringBanner = nullptr;
    QWidget* m_warningStrip = nullptr;
    QLabel* m_warningText = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_terminalArea = nullptr;
    TerminalSurface* m_surface = nullptr;
    QPointer<QWidget> m_readableOverlay;
    StartupErrorBanner* m_errorBanner = nullptr;

    QString m_paneSessionIdentity;
    std::optional<QString> m_appearedIdentity;
    int m_terminalFocusGeneration = 0;
    std::optional<TaskHandle> m_appearanceTask;
};

} // namespace pelicarte
