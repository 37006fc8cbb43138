/*
 * Builds the body of a session's reading overlay and redraws it from the overlay's state fields.
 * Construction lays out lasting slots, swaps in theme-bound widgets and subscribes to theme and
 * decision-summary changes; render() then brings the slots in line with the fields, and whoever
 * changes a field calls it. The first show starts the refresh loop and pulls the keyboard into the
 * composer; destruction cancels the loop and logs a summary. Links and misrender reports run as
 * tasks that may outlast the overlay, so they carry copied keys or a guarded pointer.
 */
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"

#include "PelicarteKit/account/ProfileAvatarReading.h"
#include "PelicarteKit/agents/AgentCommandsAsking.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/reading/ReadingFetchesAsking.h"
#include "PelicarteKit/reading/ReadingPathOpening.h"
#include "PelicarteKit/reading/views/ComposerPasteMonitor.h"
#include "PelicarteKit/reading/views/DesktopLinkOpener.h"
#include "PelicarteKit/reading/views/ReadingColors.h"
#include "PelicarteKit/reading/views/ReadingComposer.h"
#include "PelicarteKit/reading/views/ReadingDecisionGist.h"
#include "PelicarteKit/reading/views/ReadingDropTargetCue.h"
#include "PelicarteKit/reading/views/ReadingPromptNotice.h"
#include "PelicarteKit/reading/views/ReadingStripFrame.h"
#include "PelicarteKit/reading/views/ReadingTodoStrip.h"
#include "PelicarteKit/reading/views/UnconnectedReadingUpload.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/steering/SteeringTriggersReading.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"
#include "PelicarteCore/reading/ReadingMarkdown.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Fills just the null entries: a caller that passes its own log keeps it and gets defaults for the
// others. The defaults taken from the services are raw pointers, so those objects must outlive the
// overlay.
ToolReadingOverlay::Dependencies completed(ToolReadingOverlay::Dependencies dependencies,
                                           const ReadingOverlayServices& services) {
    if (!dependencies.fetches)
        dependencies.fetches = &services.readingFetches;
    if (!dependencies.paths)
        dependencies.paths = &services.readingPaths;
    if (!dependencies.externalLinks)
        dependencies.externalLinks = std::make_shared<DesktopLinkOpener>();
    if (!dependencies.instructions)
        dependencies.instructions = &services.agentCommands;
    // Static because its address is handed out: the pointer must stay valid after this function
    // returns, and one instance serves every overlay without an uploader.
    static UnconnectedReadingUpload unconnected;
    if (!dependencies.uploads)
        dependencies.uploads = &unconnected;
    if (!dependencies.sleep)
        dependencies.sleep = &cancellableSleep;
    if (!dependencies.log)
        dependencies.log = &DiagnosticLog::shared();
    if (!dependencies.owner)
        dependencies.owner = &ReadingRefreshOwner::shared();
    return dependencies;
}

// Schemes handed to the desktop: none of them starts a program chosen by the link.
bool opensWithSystem(const QUrl& link) {
    // Compared in lower case, so "HTTPS" passes like "https". "file", a custom scheme or an empty
    // one gives false, and openWithSystem then shows the address instead of opening it.
    const QString scheme = link.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

} // namespace

// m_services is declared before m_dependencies, so completed() reads the finished member and not
// the moved-from argument. In the body, now() needs the completed clock, and applyAppearance()
// needs the placeholders that buildBody() puts in the layout.
ToolReadingOverlay::ToolReadingOverlay(Inputs inputs, BriefDraftKeeping& draft,
                                       ReadingOverlayServices services, Dependencies dependencies,
                                       QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_draft(draft), m_services(std::move(services)),
      m_dependencies(completed(std::move(dependencies), m_services)) {
    setObjectName(QStringLiteral("readingOverlay"));
    openedAt = now();
    restoreUnsentReply();
    buildBody();
    applyAppearance();
    render();
    // Later theme changes only: the current one is applied above.
    const auto retheme = [this, delivered = false](const auto&) mutable {
        // Each subscription holds its own copy of the lambda and so its own flag: each skips its
        // own first delivery. Later ones wait for the next event loop turn, when the publisher has
        // finished and isLight() can read the new value.
        if (std::exchange(delivered, true))
            QTimer::singleShot(0, this, [this] { applyAppearance(); });
    };
    m_services.preferences.terminalTheme().subscribe(this, retheme);
    m_services.preferences.terminalThemeOverrides().subscribe(this, retheme);
    followDecisionSummaries();
}

// Left to QWidget's destructor, the paste monitor, a child, would outlive this class's members,
// which its callback uses. disappear() also has to run here, while the members it reads still
// exist.
ToolReadingOverlay::~ToolReadingOverlay() {
    // No paste may reach an overlay half gone.
    delete m_pasteMonitor;
    m_pasteMonitor = nullptr;
    m_lifetime.cancel();
    disappear();
}

// ---- Body ----

void ToolReadingOverlay::buildBody() {
    // The order of the addWidget calls is the order on screen from top to bottom. The two banners
    // start as empty widgets that hold their place until applyAppearance() swaps in the real ones.
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // Made for the appearance by applyAppearance.
    m_banner = new QWidget(this);
    m_body->addWidget(m_banner);
    m_body->addWidget(divider());
    m_connectionBanner = new QWidget(this);
    m_body->addWidget(m_connectionBanner);
    m_connectionDivider = divider();
    m_body->addWidget(m_connectionDivider);
    // The strip and its divider; the strip is made when to-dos come.
    m_todoSlot = new QWidget(this);
    m_todoSlot->setObjectName(QStringLiteral("todoSlot"));
    auto* const todos = new QVBoxLayout(m_todoSlot);
    todos->setContentsMargins(0, 0, 0, 0);
    todos->setSpacing(0);
    // The divider sits inside the slot so that hiding the slot hides both. renderTodos() inserts
    // the strip at index 0, above it.
    todos->addWidget(divider());
    m_body->addWidget(m_todoSlot);
    m_strips = new QWidget(this);
    m_strips->setObjectName(QStringLiteral("readingStatusStrips"));
    auto* const strips = new QVBoxLayout(m_strips);
    strips->setContentsMargins(0, 0, 0, 0);
    strips->setSpacing(0);
    m_body->addWidget(m_strips);
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("readingContent"));
    // The stretch of 1 gives the content the spare height; the other parts have no stretch.
    m_body->addWidget(m_content, 1);
    m_promptNoticeSlot = makeSlot(QStringLiteral("promptNoticeSlot"));
    m_body->addWidget(m_promptNoticeSlot);
    m_gistSlot = makeSlot(QStringLiteral("decisionGistSlot"));
    m_body->addWidget(m_gistSlot);
    m_composer = new ReadingComposer(*this, this);
    m_body->addWidget(m_composer);
    // Only a paste typed while the keyboard is in this overlay is its own.
    m_pasteMonitor = new ComposerPasteMonitor(
        this, [this] { return handleClipboardPasteIfAttachable(); }, this);
    setAcceptDrops(!isStoreBuild());
}

// A slot keeps a fixed place in the body while its content is deleted and made again. A hidden
// slot takes no room in the layout.
QWidget* ToolReadingOverlay::makeSlot(const QString& objectName) {
    auto* const slot = new QWidget(this);
    slot->setObjectName(objectName);
    auto* const layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

void ToolReadingOverlay::applyAppearance() {
    const bool light = isLight();
    // Starts from the current palette, so roles not set below keep their colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ReadingColors::background(light));
    colours.setColor(QPalette::Base, ReadingColors::background(light));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, ReadingColors::primaryText(light));
    colours.setColor(QPalette::PlaceholderText, ReadingColors::secondaryText(light));
    colours.setColor(QPalette::Button, light ? QColor(232, 232, 232) : QColor(44, 44, 46));
    setPalette(colours);
    setAutoFillBackground(true);
    // The header and the connection banner are drawn for one appearance: made again.
    QWidget* const banner = makeBanner();
    // replaceWidget() hands back the old layout item, which the caller then owns, and leaves the
    // old widget alive. Both need deleting, the item here and the widget on the next line.
    delete m_body->replaceWidget(m_banner, banner);
    delete m_banner;
    m_banner = banner;
    QWidget* const connection = makeConnectionBanner();
    delete m_body->replaceWidget(m_connectionBanner, connection);
    delete m_connectionBanner;
    m_connectionBanner = connection;
    delete m_dropCue;
    m_dropCue = new ReadingDropTargetCue(isLight(), this);
    // The cue is in no layout, so a new one must be given the overlay's size by hand, and then the
    // current drop state, which it does not know.
    m_dropCue->setGeometry(rect());
    setDropTargeted(isDropTargeted);
    // The notice and the gist are drawn for one appearance too.
    delete m_promptNotice;
    // Deleting the notice clears its QPointer; the record of what it showed goes too, and render()
    // below makes a new one if a prompt is still waiting.
    m_shownPrompt.reset();
    delete m_gist;
    m_gist = new ReadingDecisionGist(isLight(), m_gistSlot);
    m_gistSlot->layout()->addWidget(m_gist);
    // This shows the gist within its slot; whether it appears on screen is up to the slot's
    // visibility, which renderDecisionGist() sets.
    m_gist->show();
    render();
}

// One full pass from the fields to the widgets. The fingerprint is taken first, so it matches the
// state drawn below and a later refresh can tell whether anything changed.
void ToolReadingOverlay::render() {
    m_shownFingerprint = state.renderFingerprint();
    // Before buildBody() there are no widgets to update.
    if (!m_content)
        return;
    const bool connected = m_inputs.connection == ReadingPaneConnectionStatus::connected;
    m_connectionBanner->setVisible(!connected);
    m_connectionDivider->setVisible(!connected);
    // The text matters only while the banner is visible. Reconnecting gets the first wording; any
    // other status gets the second, including connected, when the banner is hidden anyway.
    if (m_connectionText)
        m_connectionText->setText(
            m_inputs.connection == ReadingPaneConnectionStatus::reconnecting
                ? tr("Connection lost — reconnecting… This conversation may be out of date.")
                : tr("Connection ended — showing the last conversation we could read. Switch to "
                     "Detailed view to reconnect."));
    renderTodos();
    renderPromptNotice();
    // Outside a publication both current values can be read directly; the subscriptions in
    // followDecisionSummaries() cannot do that for the value being published.
    renderDecisionGist(m_services.steeringTriggers.waitingDecisionSummaries().get(),
                       m_services.steeringTriggers.waitingSummaryInFlight().get());
    renderStrips();
    renderContent();
    m_composer->render();
}

ReadingTodoStrip* ToolReadingOverlay::todoStrip() const {
    return m_todoStrip;
}

// ---- Prompt notice and decision gist ----

ReadingPromptNotice* ToolReadingOverlay::promptNotice() const {
    return m_promptNotice;
}

ReadingDecisionGist* ToolReadingOverlay::readingDecisionGist() const {
    // isVisibleTo() asks whether the slot would show if the overlay did, so the answer holds while
    // the overlay itself is hidden.
    return m_gistSlot && m_gistSlot->isVisibleTo(this) ? m_gist.data() : nullptr;
}

std::optional<QString> ToolReadingOverlay::readingRecommendedReply() const {
    // Read from the model and not from the gist, so a reply can be returned even while the gist is
    // not shown.
    return ReadingDecisionGist::readingRecommendedReply(
        m_services.steeringTriggers.waitingDecisionSummary(m_inputs.serverId, m_inputs.sessionName,
                                                           m_inputs.socketName));
}

QString ToolReadingOverlay::steeringKey() const {
    // The socket comes before the session name here, whereas waitingDecisionSummary() and
    // SessionStateKey take the session name first. renderDecisionGist() looks up both the
    // summaries and the set in flight by this key.
    return PerSessionSteeringConfig::storageKey(m_inputs.serverId, m_inputs.socketName,
                                                m_inputs.sessionName);
}

// A stale pill hides the notice; the notice is made again only when what it shows changed.
void ToolReadingOverlay::renderPromptNotice() {
    const std::optional<SessionStatus::AwaitingPrompt> shown =
        stalePill ? std::nullopt : state.prompt;
    m_promptNoticeSlot->setVisible(shown.has_value());
    // The name is part of the comparison: if the prompt stays the same but the agent is identified
    // later, "the assistant" becomes its display name, the pairs differ and the notice is made
    // again.
    const std::optional<std::pair<SessionStatus::AwaitingPrompt, QString>> wanted =
        shown ? std::optional(std::pair(*shown, assistantName())) : std::nullopt;
    // An unchanged notice is left alone. The pointer is tested too, because applyAppearance()
    // deletes the notice and the same prompt then needs a new one.
    if (m_promptNotice && m_shownPrompt == wanted)
        return;
    delete m_promptNotice;
    m_shownPrompt = wanted;
    if (!wanted)
        return;
    m_promptNotice =
        new ReadingPromptNotice(wanted->first, wanted->second, isLight(), m_promptNoticeSlot);
    m_promptNoticeSlot->layout()->addWidget(m_promptNotice);
    m_promptNotice->show();
}

// The model publishes before it stores: the handlers draw from the values they are handed.
void ToolReadingOverlay::followDecisionSummaries() {
    // Each handler takes its own value from the argument and the other from the model. When a key
    // joins the set in flight, for example, get() on that set would still return it without the
    // key, and the gist would be drawn one step behind.
    const SteeringTriggersReading& triggers = m_services.steeringTriggers;
    triggers.waitingDecisionSummaries().subscribe(
        this, [this, &triggers](const QHash<QString, WaitingDecisionSummary>& summaries) {
            renderDecisionGist(summaries, triggers.waitingSummaryInFlight().get());
        });
    triggers.waitingSummaryInFlight().subscribe(
        this, [this, &triggers](const QSet<QString>& flying) {
            renderDecisionGist(triggers.waitingDecisionSummaries().get(), flying);
        });
}

void ToolReadingOverlay::renderDecisionGist(const QHash<QString, WaitingDecisionSummary>& summaries,
                                            const QSet<QString>& inFlight) {
    // The gist exists only once applyAppearance() has run.
    if (!m_gist)
        return;
    const QString key = steeringKey();
    const auto stored = summaries.constFind(key);
    // A missing entry becomes nullopt, which keeps "no summary yet" apart from a stored summary
    // that happens to be blank.
    const std::optional<WaitingDecisionSummary> summary =
        stored == summaries.cend() ? std::nullopt : std::optional(*stored);
    const bool flying = inFlight.contains(key);
    const bool shown =
        shouldShowReadingDecisionGist(state.prompt.has_value(), summary.has_value(), flying);
    m_gistSlot->setVisible(shown);
    // While hidden, the gist keeps its old content. That does not reach the screen later, since
    // each pass that shows the slot also hands over the current summary.
    if (shown)
        m_gist->showSummary(summary, flying);
}

// A strip stays while there are to-dos, folded as the user left it; new to-dos get a new one.
void ToolReadingOverlay::renderTodos() {
    m_todoSlot->setVisible(!state.todos.isEmpty());
    if (state.todos.isEmpty()) {
        // Deleting the strip clears its QPointer, so the next to-dos find none and get a new
        // strip. Deleting when there is none does nothing.
        delete m_todoStrip;
        return;
    }
    if (m_todoStrip) {
        m_todoStrip->setTodos(state.todos);
        return;
    }
    m_todoStrip = new ReadingTodoStrip(state.todos, isLight(), m_todoSlot);
    // The cast relies on buildBody() having given this slot a QVBoxLayout; insertWidget() is not
    // part of QLayout.
    static_cast<QVBoxLayout*>(m_todoSlot->layout())->insertWidget(0, m_todoStrip);
}

void ToolReadingOverlay::setConnection(ReadingPaneConnectionStatus connection) {
    // A repeated status costs no redraw.
    if (m_inputs.connection == connection)
        return;
    m_inputs.connection = connection;
    render();
}

void ToolReadingOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second show finds the handle still set and does not start another loop beside the first.
    if (!m_loop)
        startRefreshLoop();
    // Once per overlay: showing it again later leaves the keyboard where it is.
    if (!m_focusPulled) {
        m_focusPulled = true;
        pullFocusIntoComposer();
    }
}

// The terminal beneath lets go of the keyboard, then the composer asks for it a few times while
// the window settles.
void ToolReadingOverlay::pullFocusIntoComposer() {
    // Only a widget outside the overlay loses focus, so a field already active inside is not
    // disturbed.
    if (QWidget* const focused = QApplication::focusWidget(); focused && !isAncestorOf(focused))
        focused->clearFocus();
    // All four delays count from now. If another widget takes the keyboard at 100 ms, the try at
    // 220 ms takes it back; if the user clicks into the overlay at 100 ms, the tries at 220 and
    // 540 ms do nothing. The composer is the timers' context, so they lapse if it is destroyed.
    for (const int delay : {0, 60, 220, 540})
        QTimer::singleShot(delay, m_composer, [this] {
            // Once the keyboard is in the overlay, it is the user's to move.
            if (QWidget* const focused = QApplication::focusWidget();
                !focused || !isAncestorOf(focused))
                m_composer->field()->setFocus(Qt::OtherFocusReason);
        });
}

// Cancels the loop before the read in flight, then drops that read and its ID together, since the
// two describe the same refresh.
void ToolReadingOverlay::disappear() {
    if (m_loop)
        m_loop->cancel();
    if (activeReadingTask)
        activeReadingTask->cancel();
    activeReadingTask.reset();
    activeReadingTaskID.reset();
    // An overlay that counted no refresh has nothing to sum up and logs nothing.
    if (refreshTicks < 1)
        return;
    log().info(ReadingDiagnosticsEvents::category,
               ReadingDiagnosticsEvents::sessionSummaryEvent(
                   {refreshTicks, fallbackTransitions, staleTicks,
                    lastLiveKind.value_or(QStringLiteral("none"))}));
}

// ---- Links ----

void ToolReadingOverlay::handleLink(const QUrl& link) {
    // A path link needs this scheme, the host "open" and an absolute path. One that lacks any of
    // these falls through to openWithSystem() and its scheme check.
    const bool ours = link.scheme() == ReadingMarkdown::openScheme;
    if (ours && link.host() == u"open" && link.path().startsWith(u'/')) {
        // The task holds a copy of the key and a reference to the path opener, and nothing of the
        // overlay, so closing the overlay leaves it valid; the opener has to outlive it.
        // QUrl::path() decodes percent escapes, so "/a%20b" arrives as "/a b".
        TaskHandle::start([&paths = *m_dependencies.paths, key = exactKey(),
                           path = link.path()](CancellationToken) -> QCoro::Task<void> {
            co_await paths.openReadingPath(key.serverId, key.sessionName, key.socketName, path, {});
        });
        return;
    }
    openWithSystem(link);
}

void ToolReadingOverlay::openWithSystem(const QUrl& link) {
    if (opensWithSystem(link)) {
        m_dependencies.externalLinks->openExternally(link);
        return;
    }
    // Shown for what it is, never opened: text written by an agent could start any program.
    const QString address = link.toString();
    // Escaped first, because a tooltip renders text that looks like markup as rich text, and the
    // address must appear literally.
    QToolTip::showText(QCursor::pos(), Qt::convertFromPlainText(address), this);
    // Clicking the same refused link three times shows three tooltips but logs one line.
    if (!m_refusedLinks.contains(address)) {
        m_refusedLinks.insert(address);
        log().info(ReadingDiagnosticsEvents::category,
                   QStringLiteral("Link not opened: ") + address);
    }
}

// ---- Report ----

void ToolReadingOverlay::reportMisrender() {
    // The report may finish after the overlay is gone, so the overlay is held through a QPointer
    // and everything else needed is captured separately. The report goes to the injected fetches,
    // while the services' own turn an unfamiliar exception into a sentence.
    TaskHandle::start([overlay = QPointer<ToolReadingOverlay>(this),
                       &reports = *m_dependencies.fetches, sleep = m_dependencies.sleep,
                       &fetches = m_services.readingFetches,
                       key = exactKey()](CancellationToken cancellation) -> QCoro::Task<void> {
        QString flash;
        try {
            flash = co_await reports.reportReadingMisrender(
                        key.serverId, key.sessionName, key.socketName,
                        AppModelTaskScope().withCancellation(cancellation))
                        ? QStringLiteral("Recorded locally — thank you. Nothing is uploaded.")
                        : QStringLiteral("Already recorded (or nothing to record).");
        } catch (const CancellationError&) {
            // A cancelled report ends without any message.
            co_return;
        } catch (const ReadingReportError& error) {
            // This error brings its own sentence; the catch-all below must come after it, and has
            // the service word whatever else was thrown.
            flash = QStringLiteral("Couldn’t record this session: ") + error.sentence();
        } catch (...) {
            flash = QStringLiteral("Couldn’t record this session: ") +
                    fetches.readingReportFailure(std::current_exception()).sentence();
        }
        // Any co_await may have let the overlay be destroyed, so the pointer is tested again after
        // each wait before it is used.
        if (!overlay)
            co_return;
        overlay->reportFlash = flash;
        overlay->render();
        try {
            // Cancelling the sleep only shortens it: the exception is swallowed so that the flash
            // is still cleared below if the overlay remains.
            co_await sleep(reportFlashDuration, cancellation);
        } catch (const CancellationError&) {
        }
        if (!overlay)
            co_return;
        overlay->reportFlash.reset();
        overlay->render();
    });
}

// ---- Computed members ----

bool ToolReadingOverlay::isLight() const {
    // The theme is asked for by session identity, so sessions can differ. Whatever is not light is
    // drawn as dark.
    return m_services.preferences.effectiveTerminalTheme(identity()) == TerminalTheme::light;
}

QString ToolReadingOverlay::assistantName() const {
    return assistantNameOf(m_services.sessionLabels.agentProfile(
        m_inputs.serverId, m_inputs.sessionName, m_inputs.socketName));
}

QString ToolReadingOverlay::assistantNameOf(const AgentProfile& profile) {
    return profile.kind == AgentKind::unknown ? tr("the assistant") : profile.displayName;
}

std::optional<QImage> ToolReadingOverlay::userAvatar() const {
    // The picture is shown only if the current viewer owns the session; otherwise someone else's
    // messages would carry the viewer's face.
    if (!m_services.sessionLabels.viewer().currentViewerOwnsSession(m_inputs.serverId,
                                                                    m_inputs.sessionName))
        return std::nullopt;
    return m_services.profileAvatar.profileAvatar().get();
}

bool ToolReadingOverlay::isUnreachable() const {
    // False until the first load. The content holds one alternative at a time, so this and
    // isSessionEnded() are never both true.
    return hasLoadedOnce &&
           std::holds_alternative<ReadingViewContent::Unreachable>(state.content.value);
}

bool ToolReadingOverlay::isSessionEnded() const {
    return hasLoadedOnce &&
           std::holds_alternative<ReadingViewContent::SessionEnded>(state.content.value);
}

bool ToolReadingOverlay::showTyping() const {
    // Work alone is not enough: a waiting prompt means the assistant is held up by the user, and
    // with a stale pill the working flag may be out of date.
    return state.isWorking && !state.prompt && !stalePill;
}

QString ToolReadingOverlay::sessionIdentity(const QUuid& serverId,
                                            const std::optional<QString>& socketName,
                                            const QString& sessionName) {
    return sessionRowId(serverId, socketName, sessionName);
}

QString ToolReadingOverlay::identity() const {
    return sessionIdentity(m_inputs.serverId, m_inputs.socketName, m_inputs.sessionName);
}

SessionStateKey ToolReadingOverlay::exactKey() const {
    return {m_inputs.serverId, m_inputs.sessionName, m_inputs.socketName};
}

QDateTime ToolReadingOverlay::now() const {
    // Reads the injected clock, so a caller that supplies its own controls the overlay's times,
    // openedAt among them.
    return m_dependencies.clock.get().now();
}

DiagnosticLog& ToolReadingOverlay::log() const {
    return *m_dependencies.log;
}

bool shouldShowReadingEmptyState(bool hasLoadedOnce, qsizetype messageCount, bool isTyping,
                                 qsizetype queuedCount) {
    // With 0 messages, no typing and 0 queued, a loaded conversation gives true; one queued
    // message makes it false. Before the first load it is false whatever the counts, so a
    // conversation still loading is not presented as empty.
    return hasLoadedOnce && messageCount == 0 && !isTyping && queuedCount == 0;
}

} // namespace pelicarte
