/*
 * Combines several inputs into one decision, whether the window is tucked. Model subscriptions,
 * typing events, the grace timer and the toolbar button store their news in flags, and evaluate()
 * merges those flags and updates the button, dot, tint, pane and collapser. The first show splits
 * the life in two: until then the flags are kept, but no grace runs and the model is not told of
 * the window. The toolbar, the pane and the update presentation must exist before the
 * subscriptions start, because evaluate() writes to them.
 */
#include "PelicarteKit/screens/sessionwindow/SessionWindowContent.h"
#include "PelicarteKit/creation/SessionCreation.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalPaneView.h"
#include "PelicarteKit/screens/sessionwindow/ContinuousClockTimers.h"
#include "PelicarteKit/screens/sessionwindow/SessionToolbarButton.h"
#include "PelicarteKit/screens/sessionwindow/SessionWindowUpdatePresentationModifier.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabels.h"
#include "PelicarteKit/ui/CompressWindowAction.h"
#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/NewSessionAction.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/update/UpdateReadyBanner.h"
#include "PelicarteKit/update/UpdateReadyModel.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/AppDistribution.h"
#include "PelicarteCore/policy/HideWhileWorking.h"
#include "PelicarteCore/presentation/NewSessionTarget.h"
#include "PelicarteCore/presentation/SessionWindowTypingExpansion.h"

#include <QToolBar>

namespace pelicarte {

// The bus and the focus record are made in the initializer list because buildPane() passes them on
// by reference. buildToolbar() must run before buildPane(), which inserts the pane's buttons in
// front of the collapse button.
SessionWindowContent::SessionWindowContent(SessionWindowKey key, Services services,
                                           SessionWindowOpening& opening, Options options,
                                           QWidget* parent)
    : QMainWindow(parent), m_key(std::move(key)), m_services(services), m_opening(opening),
      m_graceTimers(options.graceTimers ? *options.graceTimers : ContinuousClockTimers::shared()),
      m_windowEvents(new WindowEventBus(this)), m_windowFocus(new WindowFocus(this)) {
    setWindowTitle(m_services.pane.labels.displayLabel(m_key.serverId, m_key.sessionName,
                                                       m_key.socketName, std::nullopt));
    setAccessibleName(windowTitle());
    buildToolbar();
    buildPane();
    m_presentation = new SessionWindowUpdatePresentationModifier(
        *this, *m_toolbar, options.updateModel ? *options.updateModel : UpdateReadyModel::shared(),
        {.appStoreBuild = options.appStoreBuild.value_or(AppDistribution::isAppStoreBuild()),
         .reduceMotion = UpdateReadyBanner::reduceMotionSetting(),
         .scheduling = options.collapserTimers});
    subscribeToModel();
    // Brings the view in line with the flags once the subscriptions stand. m_collapsed starts
    // false, so a window that stays open causes no call to the pane or the collapser here.
    evaluate();
}

// Left to the base class, the children would be deleted after this class's own members are gone.
// The grace action is cancelled first because it calls evaluate(), which uses the pane deleted
// below.
SessionWindowContent::~SessionWindowContent() {
    if (m_graceTask)
        m_graceTask->cancel();
    // Before the bus and focus it reads go; a tucked window's pane has not left it yet.
    m_pane->disappear();
    delete m_pane;
    // Does nothing for a window that was never shown, so the model gets a withdrawal only after a
    // registration.
    disappear();
}

// The shape matters only for a busy agent: agentBusy gives blue when collapsed and no tint when
// open. A pending decision is orange and a ready agent green in both shapes. An unknown state
// gives no tint.
std::optional<QColor> SessionWindowContent::headerTint(bool collapsed,
                                                       std::optional<AwaitingState> state) {
    if (collapsed && state == AwaitingState::agentBusy)
        return QColor::fromRgbF(0.0, 122.0 / 255, 1.0, 0.18);
    if (state == AwaitingState::agentAwaitingDecision)
        return QColor::fromRgbF(1.0, 149.0 / 255, 0.0, 0.25);
    if (state == AwaitingState::agentReady || state == AwaitingState::agentReadyUserTyping)
        return QColor::fromRgbF(52.0 / 255, 199.0 / 255, 89.0 / 255, 0.22);
    return std::nullopt;
}

void SessionWindowContent::buildToolbar() {
    m_toolbar = new QToolBar(this);
    // applyTint() selects the toolbar by this name in its style sheet; with another name the tint
    // would not show.
    m_toolbar->setObjectName(QStringLiteral("sessionToolbar"));
    m_toolbar->setAccessibleName(tr("Session toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // QMainWindow's own context menu can hide toolbars. A tucked window has little else left, so
    // hiding this one would take the Expand button away.
    m_toolbar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_sidebarButton = new SessionToolbarButton(m_toolbar);
    m_sidebarButton->present(
        QStringLiteral("sidebar.left"), tr("Show in sidebar"),
        tr("Move this session into a regular sidebar window and close this one"));
    connect(m_sidebarButton, &QToolButton::clicked, this, &SessionWindowContent::showInSidebar);
    m_toolbar->addWidget(m_sidebarButton);

    // An expanding empty widget. One on each side of the dot shares out the free width, so the dot
    // floats between the left button and the group at the right edge.
    auto addStretch = [this] {
        auto* const stretch = new QWidget(m_toolbar);
        stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_toolbar->addWidget(stretch);
    };
    addStretch();
    m_statusDot = new StatusDot({}, m_toolbar);
    m_toolbar->addWidget(m_statusDot);
    addStretch();

    m_collapseButton = new SessionToolbarButton(m_toolbar);
    m_collapseButton->setObjectName(QStringLiteral("sessionCollapseButton"));
    connect(m_collapseButton, &QToolButton::clicked, this, &SessionWindowContent::toggleCollapse);
    // The action stands for the button's place in the toolbar, and buildPane() needs it as the
    // insertion point.
    m_collapseAction = m_toolbar->addWidget(m_collapseButton);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

// The close callback looks up window() when it is called, so it closes whatever top-level window
// holds the content at that moment.
void SessionWindowContent::buildPane() {
    m_pane = new TerminalPaneView(
        {m_key.serverId, m_key.sessionName, m_key.socketName, m_key.title}, m_services.pane,
        m_services.contributions, *m_windowEvents, *m_windowFocus, [this] { window()->close(); },
        this);
    // The central widget is the part WindowCollapser measures and hides, so the pane has to be set
    // here for tucking to work.
    setCentralWidget(m_pane);
    // The pane's buttons stand in the window's toolbar, which stays when the window is tucked.
    m_toolbar->insertWidget(m_collapseAction, &m_pane->toolbar());
}

// Each callback stores its value and leads to evaluate(). The agent's state is also read once up
// front, so a session that is already known does not wait for its next sample.
void SessionWindowContent::subscribeToModel() {
    const SessionStateKey stateKey{m_key.serverId, m_key.sessionName, m_key.socketName};
    const auto followState = [this, stateKey] {
        const auto& states = m_services.pane.sampling.sessionStates().get();
        const auto found = states.constFind(stateKey);
        // A session without an entry has no state, which counts as not working.
        const std::optional<AwaitingState> state =
            found == states.cend() ? std::nullopt : std::optional(*found);
        // isWorking() reads m_agentState, so the old answer is taken before the assignment. Going
        // from agentBusy to agentReady, for example, gives true and then false:
        // workingChanged(false) clears the manual flags, and the evaluate() after it already sees
        // them cleared.
        const bool wasWorking = isWorking();
        m_agentState = state;
        // Before the first show a change is only stored; appear() arms the grace itself if the
        // agent is working by then.
        if (m_appeared && wasWorking != isWorking())
            workingChanged(isWorking());
        evaluate();
    };
    followState();
    m_services.pane.sampling.sampleChanges().subscribe(
        this,
        [stateKey, followState](const StatusSamplingReading::SampleChanges::Changes& changes) {
            // Samples report changes for many sessions and facets. Only a state change of this
            // session causes a new read.
            if (changes.value(stateKey).testFlag(StatusSamplingReading::SampleFacet::state))
                followState();
        });
    m_services.pane.preferences.switchValue(PreferencesReading::Switch::hideContentWhileWorking)
        .subscribe(this, [this](bool enabled) {
            m_hideWhileWorkingEnabled = enabled;
            evaluate();
        });
    m_services.pane.windows.sessionsComposingReply().subscribe(
        this, [this](const QSet<QString>& composing) {
            m_composingReply = composing.contains(m_key.id());
            evaluate();
        });
    m_services.pane.windows.sessionWindowExpandSignal().subscribe(
        this, [this](const SessionWindowExpandSignal& signal) {
            // The epoch is stored even before the window appears, because appear() takes it as the
            // baseline for later requests.
            m_expandEpoch = signal.epoch(m_key.id());
            if (m_appeared)
                expandEpochChanged(m_expandEpoch);
        });
    // The bus is shared by the application, so typing in other windows' panes arrives here as
    // well; userTyped() passes both identities on to tell them apart.
    connect(&AppEventBus::shared(), &AppEventBus::terminalUserTyped, this,
            &SessionWindowContent::userTyped);
}

// Qt sends a show event each time the window is shown again, but the registration must happen
// once, so m_appeared guards it.
void SessionWindowContent::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_appeared)
        appear();
}

void SessionWindowContent::appear() {
    m_appeared = true;
    // An agent that was busy before the show has not gone through workingChanged(), so its grace
    // starts now and the window stays open for the full 15 s after appearing.
    if (isWorking())
        armCollapseGrace();
    // Expand requests made before the window appeared are not for it.
    m_lastExpandEpoch = m_expandEpoch;
    m_services.pane.windowsAsking.registerPoppedOutWindow(m_key.serverId, m_key.sessionName,
                                                          m_key.socketName);
    m_services.pane.windowsAsking.recordOpenSessionWindow(m_key.serverId, m_key.sessionName,
                                                          m_key.socketName, m_key.title);
    publishFocusedValues();
}

// Undoes both registrations of appear(). Clearing m_appeared first makes a second call harmless.
void SessionWindowContent::disappear() {
    if (!m_appeared)
        return;
    m_appeared = false;
    m_services.pane.windowsAsking.unregisterPoppedOutWindow(m_key.serverId, m_key.sessionName,
                                                            m_key.socketName);
    m_services.pane.windowsAsking.forgetOpenSessionWindow(m_key.serverId, m_key.sessionName,
                                                          m_key.socketName);
}

// Restarts the count from zero and drops a running one. If the agent is busy at 0 s, ready at 10 s
// and busy again at 12 s, the first timer is cancelled at 10 s and the grace ends at 27 s, not at
// 15 s.
void SessionWindowContent::armCollapseGrace() {
    if (m_graceTask)
        m_graceTask->cancel();
    m_graceElapsed = false;
    m_graceTask = m_graceTimers.schedule(collapseGrace, this, [this] {
        m_graceElapsed = true;
        evaluate();
    });
}

// Leaves evaluate() to the caller. The start of work keeps the manual flags, so a window tucked by
// hand stays tucked; the end of work clears them, which is what makes it pop back.
void SessionWindowContent::workingChanged(bool working) {
    if (working) {
        armCollapseGrace();
        return;
    }
    if (m_graceTask)
        m_graceTask->cancel();
    m_graceElapsed = false;
    m_manuallyExpanded = false;
    m_manuallyMinimized = false;
    m_recentlyTypedAtPrompt = false;
}

// Acts only on a rising epoch, so the same signal delivered twice expands once. With 3 as the
// baseline, another 3 is ignored and a 4 brings the window back.
void SessionWindowContent::expandEpochChanged(quint64 epoch) {
    if (m_lastExpandEpoch >= epoch)
        return;
    m_lastExpandEpoch = epoch;
    bringBack();
}

void SessionWindowContent::userTyped(const QString& paneIdentity, const QVariantMap& userInfo) {
    // The value counts only if it really holds a bool. A missing key gives an invalid variant and
    // so false, and a string such as "true" is not converted.
    const QVariant cleared =
        userInfo.value(QLatin1String(AppEventBus::userTypedClearsInputLineKey));
    const std::optional<SessionWindowTypingExpansion::Decision> decision =
        SessionWindowTypingExpansion::decision(
            {.windowIdentity = m_key.id(),
             .typedPaneIdentity = paneIdentity,
             .windowCollapsed = m_collapsed,
             .clearedInputLine = cleared.typeId() == QMetaType::Bool && cleared.toBool()});
    // Without a decision the flags stay as they are, including an earlier m_recentlyTypedAtPrompt.
    if (!decision)
        return;
    // Stored before either branch, since both end in evaluate(), which reads it.
    m_recentlyTypedAtPrompt = decision->recentlyTypedAtPrompt;
    if (decision->shouldExpandWindow)
        bringBack();
    else
        evaluate();
}

void SessionWindowContent::toggleCollapse() {
    if (m_collapsed) {
        bringBack();
        return;
    }
    // m_manuallyExpanded may stay set, because evaluate() lets the manual minimize win over it.
    m_manuallyMinimized = true;
    evaluate();
}

// Both flags are needed. Clearing the first undoes a tuck by hand; without the second, the policy
// would get the same inputs that tucked the window and could tuck it again at once.
void SessionWindowContent::bringBack() {
    m_manuallyMinimized = false;
    m_manuallyExpanded = true;
    evaluate();
}

// Can be called at any time and any number of times: it changes no input flag, only m_collapsed
// and what is shown. A manual minimize tucks the window whatever the policy answers.
void SessionWindowContent::evaluate() {
    // Typing is known from two sources, the sampled state and the key events seen here; either one
    // is enough.
    const bool userTypingAtPrompt =
        m_agentState == AwaitingState::agentReadyUserTyping || m_recentlyTypedAtPrompt;
    const bool collapsedForHideWhileWorking =
        HideWhileWorking::shouldCollapse(m_hideWhileWorkingEnabled, isWorking(), m_manuallyExpanded,
                                         m_graceElapsed, m_composingReply, userTypingAtPrompt);
    const bool collapsed = m_manuallyMinimized || collapsedForHideWhileWorking;
    // Compared before m_collapsed is overwritten. The tint below needs the new value, while the
    // pane and the collapser are told only of a real change.
    const bool changed = collapsed != m_collapsed;
    m_collapsed = collapsed;
    if (m_collapsed)
        m_collapseButton->present(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                  tr("Expand"), tr("Expand this window again"));
    else
        m_collapseButton->present(QStringLiteral("rectangle.compress.vertical"), tr("Minimize"),
                                  tr("Tuck this window down to just its title bar; it pops back "
                                     "up when the agent finishes"));
    m_statusDot->setInputs({.state = m_agentState, .rowKind = SessionRowKind::active});
    applyTint();
    // Before the first show, window() may not yet be the frame that will hold the content, so
    // nothing is published there.
    if (m_appeared)
        publishCompressAction();
    if (!changed)
        return;
    // Before the collapser hides the pane, so the pane stays live while tucked.
    m_pane->noteWindowTucked(m_collapsed);
    m_presentation->setCollapsed(m_collapsed);
}

// With agentReady the rule holds rgba(52, 199, 89) and an alpha of about 0.22. Without a tint the
// sheet is empty, which takes the earlier rule away.
void SessionWindowContent::applyTint() {
    const std::optional<QColor> tint = headerTint();
    const QString sheet =
        tint ? QStringLiteral("QToolBar#sessionToolbar { background: rgba(%1, %2, %3, %4); "
                              "border: none; }")
                   .arg(tint->red())
                   .arg(tint->green())
                   .arg(tint->blue())
                   .arg(tint->alphaF())
             : QString();
    // A style sheet, even the same one, repolishes and repaints the whole toolbar.
    if (m_toolbar->styleSheet() != sheet)
        m_toolbar->setStyleSheet(sheet);
}

// On the window that holds this content once it is shown, which a session window's frame is.
void SessionWindowContent::publishFocusedValues() {
    FocusedValues::of(window()).publish<NewSessionActionKey>(
        NewSessionAction{[this] { triggerNewSessionInOwnWindow(); }}, this);
    publishCompressAction();
}

// Compress Window is offered only while the agent works, and checks again when chosen.
void SessionWindowContent::publishCompressAction() {
    // Runs from each evaluate() after the first show, so the command is withdrawn as soon as the
    // work ends.
    FocusedValues& values = FocusedValues::of(window());
    if (!isWorking()) {
        values.withdraw<CompressWindowActionKey>();
        return;
    }
    // The guarded pointer turns the action into a no-op if the content is destroyed before it is
    // chosen. Unlike the toolbar button it never expands.
    values.publish<CompressWindowActionKey>(
        CompressWindowAction{[self = QPointer<SessionWindowContent>(this)] {
            if (!self || !self->isWorking())
                return;
            self->m_manuallyMinimized = true;
            self->evaluate();
        }},
        this);
}

// The session is handed over before a main window is asked for. Closing comes last, so the steps
// that use this object are done whatever the close leads to.
void SessionWindowContent::showInSidebar() {
    m_services.pane.windowsAsking.handSessionToSidebar(
        SessionNavigationTarget{m_key.serverId, m_key.sessionName, m_key.socketName, m_key.title});
    m_opening.requestMainWindow();
    window()->close();
}

void SessionWindowContent::triggerNewSessionInOwnWindow() {
    QList<QUuid> configured;
    for (const Server& server : m_services.pane.savedServers.servers().get())
        configured.append(server.id);
    const std::optional<QUuid> server = NewSessionTarget::resolveServer(
        {.focusedServerId = m_key.serverId,
         .recentServerId = m_services.creation.newSessionRecentServerId(),
         .defaultServerId = m_services.creation.newSessionDefaultServerId(),
         .configuredServerIds = configured});
    // With no server to resolve to, the command quietly does nothing.
    if (!server)
        return;
    // The task captures no pointer to this window, which may close while the session is being
    // created. The creation service is guarded and checked; the opening is a plain pointer, so it
    // has to outlive the task.
    TaskHandle::start([creation = QPointer<SessionCreation>(&m_services.creation),
                       opening = &m_opening,
                       server = *server](CancellationToken) -> QCoro::Task<void> {
        if (!creation)
            co_return;
        // Named: GCC 12 destroys a braced temporary of a co_await expression twice.
        SessionCreation::NewSessionRequest request;
        const std::optional<QString> name =
            co_await creation->createSession(server, std::move(request));
        // A creation that yields no name opens no window.
        if (name)
            opening->requestSessionWindow(
                SessionWindowKey{server, *name, std::nullopt, std::nullopt});
    });
}

} // namespace pelicarte
