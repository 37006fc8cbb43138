#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/attachments/RemoteFileUpload.h"
#include "PelicarteKit/creation/views/CreationPane.h"
#include "PelicarteKit/dictation/CloudDictation.h"
#include "PelicarteKit/dictation/DictationPopover.h"
#include "PelicarteKit/dictation/DictationSessionModel.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/reading/views/ReadingPane.h"
#include "PelicarteKit/recovery/views/RecoveryPane.h"
#include "PelicarteKit/screens/pane/PaneSessionNeighbours.h"
#include "PelicarteKit/screens/pane/TerminalFindBar.h"
#include "PelicarteKit/screens/pane/TerminalPaneServices.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/steering/views/SteeringPane.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/SteeringSuggestion.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/model/TerminalTheme.h"
#include "PelicarteCore/model/TokenAccount.h"
#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"

#include <QCoro/QCoroTask>

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QPropertyAnimation;
class QStackedWidget;
class QVBoxLayout;

namespace pelicarte {

class DiagnosticLog;
class HelpLinkOpening;
class PaneBannerContribution;
class PaneContributions;
class StartupErrorBanner;
struct SessionRef;
class TerminalDictationHotkey;
class TerminalPaneToolbar;
class TerminalSurface;
class WindowEventBus;
class WindowFocus;

// One tmux session shown live: from the top, the toolbar, the find bar while searching, the
// banners other features put there, the channel warning strip and either the startup error banner
// or the terminal (with their overlay over it and a banner slot at its bottom edge). The pane owns
// its session model for as long as it stays in place; a host that shows another session in the same
// place calls setSession. GUI thread only.
class TerminalPaneView : public QWidget,
                         public ReadingPane,
                         public SteeringPane,
                         public RecoveryPane,
                         public CreationPane {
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
        // The programs of the scp upload route; tests put their client configuration first.
        RemoteFileUpload::SystemTools uploadTools;
        // Absent: the build's own (AppDistribution).
        std::optional<bool> appStoreBuild;
        // Schedules the paste toast's hiding; absent: a single-shot timer.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
        // Opens a web page; absent: the user's browser.
        std::shared_ptr<HelpLinkOpening> openUrl;
        // What the pane's dictation runs on (the microphone and recogniser unless replaced).
        DictationSessionModel::Environment dictation;
        // The shortcut's controller; absent: the shared one.
        TerminalDictationHotkey* dictationHotkey = nullptr;
        std::reference_wrapper<const Clock> clock{SystemClock::shared()};
        DiagnosticLog* log = nullptr;
        // The session model's own but its neighbours, which are the pane's.
        TerminalSessionModel::Dependencies sessionModel;
        // False: the pane comes on screen without the keyboard, for a session the user did not
        // pick; it takes it once the terminal is clicked or takeKeyboard() is called.
        bool takesKeyboardOnAppearance = true;
    };

    static constexpr double readingDismissGraceSeconds = 0.8;
    static constexpr int bottomBannerInset = 12;
    static constexpr int bannerFadeMilliseconds = 200;
    static constexpr int maxOtherSessionRows = 6;
    static constexpr std::chrono::milliseconds pasteStatusDuration{6000};

    // What other features put into the pane comes from contributions, which outlive the pane.
    TerminalPaneView(Session session, TerminalPaneServices services,
                     const PaneContributions& contributions, WindowEventBus& windowEvents,
                     WindowFocus& windowFocus, Seams seams, QWidget* parent = nullptr);
    // The pane a window shows with its own bus and focus; dismiss leaves the pane as the host
    // does (goes back, closes the canvas or the window).
    TerminalPaneView(Session session, TerminalPaneServices services,
                     const PaneContributions& contributions, WindowEventBus& windowEvents,
                     WindowFocus& windowFocus, std::function<void()> dismiss,
                     QWidget* parent = nullptr);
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
    // Switches the session between the live terminal and the readable view.
    void toggleReadableView();
    // Types a saved prompt exactly as stored, only while the last sample shows an agent.
    void sendCannedPrompt(const QString& body);
    // Detaches, leaving the tmux session running, then leaves the pane.
    void closeLeavingRunning();
    // Shows the bottom slot's banner as its conditions now say; the pane calls it on the
    // changes it watches, a banner's owner on changes of its own.
    void updateBottomBanner();
    void openLink(const QUrl& url) const override;

    // The conversation "Resume here" would resume: a usable reference of an agent that has an
    // in-place resume.
    std::optional<ProviderSessionRef> knownProviderSessionRefForResume() const override;
    // Ascending priority (none last), then e-mail; the order of every account menu.
    static QList<TokenAccount> accountsInMenuOrder(QList<TokenAccount> accounts);
    // The server's healthy accounts that have a priority, in menu order.
    QList<TokenAccount> resumableAccounts() const override;
    // Types the agent's resume command into this session and waits for the agent to be back.
    QCoro::Task<void> resumeAgentInPlace(ExternalTerminalLaunch::ResumeAccountChoice account);
    // resumeAgentInPlace in a task of its own.
    void startResumeInPlace(ExternalTerminalLaunch::ResumeAccountChoice account) override;
    // Brings the conversation back in a new terminal and asks the window to show it.
    QCoro::Task<void> runReconnect();
    // runReconnect in a task of its own.
    void startReconnect() override;
    // The startup banner's account switch: "Reconnect on another account…" and its menu.
    QWidget& deadStateAccountSwitchMenu() const { return *m_accountSwitch; }
    // The menu's rows as the server's accounts and their lookup now stand.
    void fillAccountSwitchMenu(QMenu& menu);
    // Looks the server's accounts up again in the background.
    void refreshAccountList() override;
    // Restarts the session on the account and asks the window to show the new one.
    void performReconnectUsingAccount(const QString& email);

    // Steering: the banner's Send, and a proposal taken for automatic delivery.
    QCoro::Task<void> deliverSteeringSuggestion(SteeringSuggestion suggestion) override;
    QCoro::Task<void> deliverAutoSubmit(SteeringSuggestion suggestion);

    // Uploads the clipboard's image and types its path into the session.
    void pasteClipboardImageToRemote();
    // Uploads the dropped items one after another and types their paths.
    void uploadDroppedFiles(QList<QUrl> items);
    // Uploads a file for the readable view into this pane's private folder on the server, under
    // a name not yet handed out this second; the remote path. Throws RemoteFileUploadError.
    QCoro::Task<QString> uploadForReading(QString localFile, QString extension,
                                          Server server) override;
    // The toast at the bottom for six seconds, unless a newer one replaces it.
    void showPasteStatus(const QString& text);
    // Opens the session in the user's own terminal; a failure shows as the toast.
    void openInExternalTerminal();
    QLabel* pasteToast() const { return m_pasteToast; }
    void toggleDictation();
    DictationSessionModel& dictation() const { return *m_dictation; }
    // The popover opens under this button; without one, in the pane's top corner.
    void setDictationButton(QWidget* button) { m_dictationButton = button; }
    DictationPopover* dictationPopover() const { return m_dictationPopover; }

    const Session& session() const { return m_session; }
    // What the pane, its own parts and the views other features make on it read.
    const TerminalPaneServices& services() const { return m_services; }
    WindowEventBus& windowEvents() const { return m_windowEvents; }
    // What other features put into this pane: its overlay, banners, popovers and toolbar items.
    const PaneContributions& contributions() const { return m_contributions; }
    TerminalPaneToolbar& toolbar() const { return *m_toolbar; }
    // The pane's session for the focus order: no state, no creation time.
    SessionRef sessionRef() const;
    // The window's title: the session's display label, the live title weighed first.
    QString displayLabel() const;
    QString paneIdentity() const override;
    SessionStateKey stateKey() const override;
    const std::optional<QString>& sessionTitle() const override { return m_session.title; }
    TerminalSessionModel& sessionModel() const { return *m_sessionModel; }
    TerminalSurface* surface() const { return m_surface; }
    QWidget* readableOverlay() const { return m_readableOverlay; }
    // The banner at the terminal's bottom edge, none while neither applies.
    QWidget* bottomBanner() const { return m_bottomBanner; }
    // The terminal's secondary-click menu.
    QMenu& terminalMenu() const { return *m_terminalMenu; }
    StartupErrorBanner& startupErrorBanner() const { return *m_errorBanner; }
    QWidget& warningStrip() const { return *m_warningStrip; }
    // The find bar while it is shown.
    TerminalFindBar* findBar() const { return m_findBar; }
    QColor backdropColor() const;
    TerminalTheme theme() const;
    // The identity of the session last appeared, empty before.
    const QString& paneSessionIdentity() const override { return m_paneSessionIdentity; }
    bool readableViewOn() const;

    // The reply typed in the readable overlay, kept while it closes; the overlay edits it.
    const Published<QString>& briefDraft() const override { return m_briefDraft; }
    void keepBriefDraft(const QString& text) override { m_briefDraft.set(text); }
    // Why the startup banner's last account switch brought no session up.
    const Published<std::optional<QString>>& accountSwitchError() const {
        return m_accountSwitchError;
    }
    const Published<bool>& reconnectBannerDismissed() const override {
        return m_reconnectBannerDismissed;
    }
    // The ended-conversation banner's close: hidden until an agent runs in the session again.
    void dismissReconnectBanner() override;
    const Published<bool>& reconnectInFlight() const override { return m_reconnectInFlight; }
    const Published<std::optional<QString>>& reconnectError() const override {
        return m_reconnectError;
    }
    const Published<bool>& accountSwitchInFlight() const { return m_accountSwitchInFlight; }
    // What the feature views in the pane read of its services and session.
    ReadingOverlayServices readingServices() const override;
    SessionViewingAsking& viewing() const override;
    const Published<bool>& connectionEnded() const override;
    const Published<bool>& reconnectLoopActive() const override;
    const SteeringReading& steering() const override;
    SteeringAsking& steeringAsking() const override;
    SignInOpening& signInOpening() const override;
    const StatusSamplingReading& sampling() const override;
    const Published<std::optional<MissingLauncherHint>>& missingLauncherHint() const override;
    const Published<bool>& steeringSendInFlight() const override { return m_steeringSendInFlight; }
    const Published<std::optional<QString>>& steeringSendError() const override {
        return m_steeringSendError;
    }
    const Published<std::optional<QString>>& pasteStatus() const { return m_pasteStatus; }
    const Published<bool>& missingLauncherHintDismissed() const override {
        return m_missingLauncherHintDismissed;
    }
    // The hint's close: hidden in this pane for good, and the model's hint cleared.
    void dismissMissingLauncherHint() override;
    const Published<bool>& showingFind() const { return m_showingFind; }
    void openFindBar();
    const Published<bool>& showingDictationPopover() const { return m_showingDictationPopover; }
    // Resumes a paused dictation, its popover shown.
    void resumeDictation();
    // Told by the hosts: the session window is tucked to its title bar (its pane is hidden then,
    // and stays live); the main window shows its detail column alone.
    const Published<bool>& hideWhileWorkingCollapsed() const { return m_hideWhileWorkingCollapsed; }
    void noteWindowTucked(bool tucked);
    const Published<bool>& mainWindowSidebarCollapsed() const {
        return m_mainWindowSidebarCollapsed;
    }
    void noteMainWindowSidebarCollapsed(bool collapsed);
    int terminalFocusGeneration() const { return m_terminalFocusGeneration; }
    // The terminal takes the keyboard as soon as it can.
    void takeKeyboard();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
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
    void onChange(const Published<T>& value, Projection project, Handler handler);

    void showStartupErrorOrTerminal();
    bool windowFocusIsNowhereOrIn(const QWidget& page) const;
    void showChannelWarning();
    void showFindBar(bool shown);
    // The terminal view's own find actions drive the pane's find bar instead.
    void takeOverViewFindActions();
    void runViewFindAction(int action);
    void installImagePaste();
    bool pasteImageIfClipboardHoldsOne();
    void installTerminalMenu();
    QWidget* buildAccountSwitchMenu();
    QLabel* buildPasteToast();
    void showPasteToast();
    void clearSteeringSuggestion();
    void takeAutoSubmit();
    void openSession(const QString& sessionName, const std::optional<QString>& socketName);
    // Where this pane's uploads go, and the private folder there made for it.
    RemoteFileUpload::Destination uploadDestination(const Server& server) const;
    QCoro::Task<QString> uploadToServer(QString localFile, QString remoteName,
                                        RemoteFileUpload::Destination destination);
    // A remote name not yet handed out by this pane in the current second.
    QString nextRemoteName(const QString& extension);
    // Cross-fades the bottom slot's banners.
    static QPropertyAnimation& fadeBanner(QWidget& banner, double from, double to);
    void fadeOutBanner(QWidget* banner);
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

    // Takes the settings and makes this pane the dictation shortcut's target.
    void configureDictation();
    void showDictationPopover(bool shown);
    TerminalDictationHotkey& dictationHotkey() const;
    QDateTime now() const;
    DiagnosticLog& log() const;
    void dismiss();
    // Follows the services, which go together: null once they are gone.
    QPointer<const StatusSamplingReading> servicesAlive() const;

    Published<QString> m_briefDraft{this, QString()};
    Published<std::optional<QString>> m_accountSwitchError{this, {}};
    Published<bool> m_reconnectBannerDismissed{this, false};
    Published<bool> m_reconnectInFlight{this, false};
    Published<std::optional<QString>> m_reconnectError{this, {}};
    Published<bool> m_accountSwitchInFlight{this, false};
    Published<bool> m_steeringSendInFlight{this, false};
    Published<std::optional<QString>> m_steeringSendError{this, {}};
    Published<std::optional<QString>> m_pasteStatus{this, {}};
    Published<bool> m_missingLauncherHintDismissed{this, false};
    Published<bool> m_showingFind{this, false};
    Published<bool> m_showingDictationPopover{this, false};
    Published<bool> m_hideWhileWorkingCollapsed{this, false};
    Published<bool> m_mainWindowSidebarCollapsed{this, false};

    Session m_session;
    const TerminalPaneServices m_services;
    WindowEventBus& m_windowEvents;
    WindowFocus& m_windowFocus;
    Seams m_seams;
    const PaneContributions& m_contributions;
    PaneSessionNeighbours m_sessionNeighbours;
    // Where this pane's dictation gets its cloud stream.
    const CloudDictation m_cloudDictation;
    TerminalSessionModel* m_sessionModel;

    QVBoxLayout* m_stack = nullptr;
    TerminalPaneToolbar* m_toolbar = nullptr;
    QPointer<TerminalFindBar> m_findBar;
    QWidget* m_warningStrip = nullptr;
    QLabel* m_warningText = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_terminalArea = nullptr;
    TerminalSurface* m_surface = nullptr;
    QPointer<QWidget> m_readableOverlay;
    StartupErrorBanner* m_errorBanner = nullptr;
    QMenu* m_terminalMenu = nullptr;
    QWidget* m_bottomSlot = nullptr;
    QPointer<QWidget> m_bottomBanner;
    // Whose banner m_bottomBanner is.
    const PaneBannerContribution* m_bottomBannerKind = nullptr;
    DictationSessionModel* m_dictation;
    QPointer<DictationPopover> m_dictationPopover;
    QPointer<QWidget> m_dictationButton;
    QWidget* m_accountSwitch = nullptr;
    QLabel* m_pasteToast = nullptr;
    std::optional<QString> m_remoteUploadFolder;
    QString m_remoteNameSecond;
    QSet<QString> m_remoteNamesThisSecond;

    QString m_paneSessionIdentity;
    std::optional<QString> m_appearedIdentity;
    int m_terminalFocusGeneration = 0;
    std::optional<TaskHandle> m_appearanceTask;
};

} // namespace pelicarte
