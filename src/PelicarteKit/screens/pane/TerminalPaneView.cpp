/*
 * Runs one terminal session inside a pane: it builds toolbar, banners, terminal and overlay and
 * ties them to the session and dictation models. Construction starts no session; showing the pane
 * leads through appear to startSession, which runs as a cancellable task, and hiding it leads to
 * disappear, which undoes what appear set up. State comes in as Published values, through onChange
 * handlers that put layout work off by one turn of the event loop. setSession swaps the session in
 * place and, if the pane had appeared, makes it appear again for the new one.
 */
#include "PelicarteKit/screens/pane/TerminalPaneView.h"

#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/creation/SessionCreationReading.h"
#include "PelicarteKit/dictation/DictationPopover.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/reading/ReadingIdentityAsking.h"
#include "PelicarteKit/reading/ReadingViewRecordsReading.h"
#include "PelicarteKit/reading/views/ReadingOverlayServices.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/SpeechPlayer.h"
#include "PelicarteKit/screens/pane/StartupErrorBanner.h"
#include "PelicarteKit/screens/pane/TerminalDictationHotkey.h"
#include "PelicarteKit/screens/pane/TerminalFindBar.h"
#include "PelicarteKit/screens/pane/TerminalPaneActions.h"
#include "PelicarteKit/screens/pane/TerminalPaneToolbar.h"
#include "PelicarteKit/screens/pane/TerminalRefreshRequest.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"
#include "PelicarteKit/screens/pane/TerminalThemePalette.h"
#include "PelicarteKit/screens/pane/TerminalThemeTarget.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/shell/SessionKeyHandover.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/ui/FocusedValues.h"
#include "PelicarteKit/ui/HelpLinks.h"
#include "PelicarteKit/ui/PaneBannerContribution.h"
#include "PelicarteKit/ui/PaneContributions.h"
#include "PelicarteKit/ui/PaneOverlayContribution.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/viewing/SessionViewingAsking.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/model/ComposerKeying.h"
#include "PelicarteCore/model/SessionRowId.h"
#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"
#include "PelicarteCore/reading/ReadingDismissGrace.h"

#include "Kestrix/view/TerminalView.h"

#include <QAction>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The hidden image paste; Ctrl+Shift+V stays the terminal's paste, with the image hook.
QKeySequence paneViewImagePasteKeys() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_V);
}

// A session that has not been sampled counts as having no agent, just like a shell left behind by
// one. The callers use this before typing text that a bare shell would run.
bool paneViewShowsAgent(std::optional<AwaitingState> state) {
    return state && *state != AwaitingState::shellAfterAgent;
}

// A host's pane: its own neighbours everywhere but the host's way of leaving it.
TerminalPaneView::Seams paneViewHostSeams(std::function<void()> dismiss) {
    TerminalPaneView::Seams seams;
    seams.dismiss = std::move(dismiss);
    return seams;
}

std::optional<AwaitingState> paneViewSampledState(const StatusSamplingReading& sampling,
                                                  const SessionStateKey& key) {
    const auto& states = sampling.sessionStates().get();
    const auto found = states.constFind(key);
    return found == states.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

// The neighbours and the cloud dictation are built from m_services and m_seams, since the
// parameters have been moved from by then. Members are initialised in declaration order, so those
// two have to be declared ahead of them.
TerminalPaneView::TerminalPaneView(Session session, TerminalPaneServices services,
                                   const PaneContributions& contributions,
                                   WindowEventBus& windowEvents, WindowFocus& windowFocus,
                                   Seams seams, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_services(std::move(services)),
      m_windowEvents(windowEvents), m_windowFocus(windowFocus), m_seams(std::move(seams)),
      m_contributions(contributions),
      m_sessionNeighbours(m_services.credentialGate, m_services.viewing, m_services.sampling,
                          m_seams.sessionModel.log ? *m_seams.sessionModel.log
                                                   : DiagnosticLog::shared(),
                          SpeechPlayer::shared()),
      m_cloudDictation(m_services.preferences, m_services.gatewaySession) {
    setObjectName(QStringLiteral("terminalPane"));
    setAcceptDrops(true);
    // A copy, because m_seams is still read later. Whatever neighbours the seams carry are
    // replaced by the pane's own.
    TerminalSessionModel::Dependencies dependencies = m_seams.sessionModel;
    dependencies.neighbours = m_sessionNeighbours;
    m_sessionModel = new TerminalSessionModel(std::move(dependencies), this);
    m_dictation = new DictationSessionModel(m_cloudDictation, m_seams.dictation, this);
    // Needs both models: the toolbar subscribes to them and the surface is given the session
    // model. The install calls below in turn need the surface made here.
    buildStack();
    installImagePaste();
    installHandlers();
    installRequestReceivers();
}

TerminalPaneView::TerminalPaneView(Session session, TerminalPaneServices services,
                                   const PaneContributions& contributions,
                                   WindowEventBus& windowEvents, WindowFocus& windowFocus,
                                   std::function<void()> dismiss, QWidget* parent)
    : TerminalPaneView(std::move(session), std::move(services), contributions, windowEvents,
                       windowFocus, paneViewHostSeams(std::move(dismiss)), parent) {}

// The start task holds the model only by QPointer, so if it resumes after this it finds null and
// does nothing.
TerminalPaneView::~TerminalPaneView() {
    if (m_appearanceTask)
        m_appearanceTask->cancel();
}

// Server, socket and session name together make up the key for what is kept per pane, such as the
// theme, the composing note and the dictation toggle.
QString TerminalPaneView::paneIdentity(const QUuid& serverId,
                                       const std::optional<QString>& socketName,
                                       const QString& sessionName) {
    return sessionRowId(serverId, socketName, sessionName);
}

QString TerminalPaneView::paneIdentity() const {
    return paneIdentity(m_session.serverId, m_session.socketName, m_session.sessionName);
}

SessionStateKey TerminalPaneView::stateKey() const {
    return {m_session.serverId, m_session.sessionName, m_session.socketName};
}

ReadingOverlayServices TerminalPaneView::readingServices() const {
    return readingOverlayServices(m_services);
}

SessionViewingAsking& TerminalPaneView::viewing() const {
    return m_services.viewing;
}

const Published<bool>& TerminalPaneView::connectionEnded() const {
    return m_sessionModel->connectionEnded();
}

const Published<bool>& TerminalPaneView::reconnectLoopActive() const {
    return m_sessionModel->reconnectLoopActive();
}

const StatusSamplingReading& TerminalPaneView::sampling() const {
    return m_services.sampling;
}

const Published<std::optional<MissingLauncherHint>>& TerminalPaneView::missingLauncherHint() const {
    return m_services.creation.missingLauncherHint();
}

QPointer<const StatusSamplingReading> TerminalPaneView::servicesAlive() const {
    return &m_services.sampling;
}

SessionRef TerminalPaneView::sessionRef() const {
    return {m_session.serverId, m_session.sessionName, m_session.socketName, std::nullopt,
            std::nullopt};
}

QColor TerminalPaneView::backdropColor(TerminalTheme theme) {
    return TerminalThemePalette::background(theme);
}

QColor TerminalPaneView::backdropColor() const {
    return backdropColor(theme());
}

TerminalTheme TerminalPaneView::theme() const {
    return m_services.preferences.effectiveTerminalTheme(paneIdentity());
}

// The pane stores no flag of its own. The view is on while the sampling service's set contains
// this session, so a toggle goes to the service and comes back as a change of that set.
bool TerminalPaneView::readableViewOn() const {
    return m_services.sampling.sessionsHidingToolActivity().get().contains(stateKey());
}

// ---- Structure ----

void TerminalPaneView::buildStack() {
    auto* const stack = new QVBoxLayout(this);
    m_stack = stack;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_toolbar = new TerminalPaneToolbar(*this, this);
    stack->addWidget(m_toolbar);
    // Top banners are made once and stay in the layout; the bottom ones come and go in
    // updateBottomBanner.
    for (const PaneBannerContribution* banner : m_contributions.topBanners()) {
        auto* const padded = new QVBoxLayout;
        padded->setContentsMargins(8, 6, 8, 0);
        padded->addWidget(banner->makeBanner(*this, this));
        stack->addLayout(padded);
    }
    stack->addWidget(buildWarningStrip());
    m_body = new QStackedWidget(this);
    m_body->addWidget(buildTerminalArea());
    m_accountSwitch = buildAccountSwitchMenu();
    m_errorBanner = new StartupErrorBanner([this] { retryAfterError(); }, [this] { dismiss(); },
                                           m_accountSwitch, m_body);
    m_body->addWidget(m_errorBanner);
    // The stretch factor gives the body all the height the toolbar, banners and strip leave over.
    stack->addWidget(m_body, 1);
    // The handlers installed later react to changes only, so what holds at construction is shown
    // here once.
    showChannelWarning();
    showStartupErrorOrTerminal();
    showReadableOverlay();
}

QWidget* TerminalPaneView::buildWarningStrip() {
    m_warningStrip = new QWidget(this);
    m_warningStrip->setObjectName(QStringLiteral("channelWarning"));
    m_warningStrip->setAutoFillBackground(true);
    QPalette tint = m_warningStrip->palette();
    const QColor base = tint.color(QPalette::Window);
    constexpr double alpha = 0.15;
    // Mixes 15% of the yellow (1, 0.8, 0) into the window colour by hand, which gives an opaque
    // result: a white window becomes (1, 0.97, 0.85).
    tint.setColor(QPalette::Window,
                  QColor::fromRgbF(float((1 - alpha) * base.redF() + alpha),
                                   float((1 - alpha) * base.greenF() + alpha * 0.8),
                                   float((1 - alpha) * base.blueF())));
    m_warningStrip->setPalette(tint);
    auto* const row = new QHBoxLayout(m_warningStrip);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto* const symbol = new QLabel(m_warningStrip);
    // The symbol is sized by the height of the text, so it grows with the user's font.
    const int size = symbol->fontMetrics().height();
    symbol->setPixmap(IconCatalogue::icon(QStringLiteral("exclamationmark.triangle.fill"),
                                          QColor(0xFF, 0xCC, 0x00), size)
                          .pixmap(size, size));
    m_warningText = new QLabel(m_warningStrip);
    m_warningText->setWordWrap(true);
    QFont caption = m_warningText->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_warningText->setFont(caption);
    row->addWidget(symbol);
    row->addWidget(m_warningText, 1);
    return m_warningStrip;
}

QWidget* TerminalPaneView::buildTerminalArea() {
    m_terminalArea = new QWidget(m_body);
    m_terminalArea->setObjectName(QStringLiteral("terminalArea"));
    m_terminalArea->setAutoFillBackground(true);
    auto* const grid = new QGridLayout(m_terminalArea);
    grid->setContentsMargins(0, 0, 0, 0);
    TerminalSurface::Settings settings;
    settings.theme = theme();
    // The starting value of a counter. The pane asks for the keyboard later by raising it and
    // sending it through applyTheme.
    settings.focusGeneration = m_terminalFocusGeneration;
    settings.takeFocus = m_seams.takesKeyboardOnAppearance;
    settings.handleSmartPasteIfImage = [this] { return pasteImageIfClipboardHoldsOne(); };
    m_surface = new TerminalSurface(*m_sessionModel, std::move(settings), m_terminalArea);
    // Tab belongs to the program in the terminal: the pane gives it the focus, a click gives it
    // back, and Tab moves among the pane's other controls.
    m_surface->terminalView().setFocusPolicy(Qt::ClickFocus);
    // The surface, the banner slot, the toast and later the readable overlay all share cell (0,
    // 0), so they lie on top of each other and none takes height from the terminal.
    grid->addWidget(m_surface, 0, 0);
    m_bottomSlot = new QWidget(m_terminalArea);
    m_bottomSlot->setObjectName(QStringLiteral("bottomBannerSlot"));
    auto* const slot = new QVBoxLayout(m_bottomSlot);
    slot->setContentsMargins(bottomBannerInset, 0, bottomBannerInset, bottomBannerInset);
    // Shown with a banner only: over the terminal, an empty slot would repaint with its rows.
    m_bottomSlot->hide();
    grid->addWidget(m_bottomSlot, 0, 0, Qt::AlignBottom);
    grid->addWidget(buildPasteToast(), 0, 0, Qt::AlignBottom | Qt::AlignHCenter);
    // These calls need the surface and the slot made above, and applyTheme also paints the area
    // behind the terminal.
    takeOverViewFindActions();
    installTerminalMenu();
    applyTheme();
    updateBottomBanner();
    return m_terminalArea;
}

void TerminalPaneView::showStartupErrorOrTerminal() {
    const std::optional<QString>& error = m_sessionModel->startupError().get();
    if (error) {
        // Tells the key handover that this session's terminal will not get the keyboard; the
        // FocusIn branch of eventFilter reports the opposite outcome.
        SessionKeyHandover::shared().cannotArrive(
            {m_session.serverId, m_session.sessionName, m_session.socketName});
        const std::optional<ConnectionDiagnostic>& diagnostic =
            m_sessionModel->startupDiagnostic().get();
        // Filled in before the early return below, so a diagnostic or account switch error that
        // comes after the banner is already up still gets into it.
        m_errorBanner->setContent(
            {.message = *error,
             .suggestedAction = diagnostic ? diagnostic->suggestedAction : std::nullopt,
             .category = diagnostic ? std::optional(diagnostic->category) : std::nullopt,
             .accountSwitchError = m_accountSwitchError.get()});
    }
    QWidget* const page = error ? static_cast<QWidget*>(m_errorBanner) : m_terminalArea;
    if (m_body->currentWidget() == page)
        return;
    // Read before the page changes, since hiding the old page moves the focus.
    const bool focusWasOnPage = windowFocusIsNowhereOrIn(*m_body->currentWidget());
    m_body->setCurrentWidget(page);
    // The stack hands the terminal's focus to the banner's first button, and a window activated
    // without a focus picks that button too, where a typed Space or Return would press it: the
    // banner itself holds the focus, and the stack gives it back to the terminal on its return.
    if (error && focusWasOnPage)
        m_errorBanner->setFocus(Qt::OtherFocusReason);
}

bool TerminalPaneView::windowFocusIsNowhereOrIn(const QWidget& page) const {
    // focusWidget names the window's focus child even while the window is inactive. isAncestorOf
    // leaves out the page itself, hence the separate comparison. A focus elsewhere, say in the
    // find bar, gives false and is left alone.
    const QWidget* const focused = window()->focusWidget();
    return !focused || focused == &page || page.isAncestorOf(focused);
}

void TerminalPaneView::showChannelWarning() {
    const std::optional<QString>& warning = m_sessionModel->channelWarning().get();
    m_warningText->setText(warning.value_or(QString()));
    m_warningStrip->setVisible(warning.has_value());
}

void TerminalPaneView::showFindBar(bool shown) {
    if (!shown) {
        // Hiding only: the focus stays where it is.
        delete m_findBar.data();
        return;
    }
    // An open bar is kept as it is, with the text already in its field.
    if (m_findBar)
        return;
    // The bar's close callback only clears the flag; the flag's handler deletes the bar a turn
    // later, so it is not destroyed from inside its own callback.
    m_findBar = new TerminalFindBar(
        {m_session.serverId, m_session.sessionName, m_session.socketName}, *m_sessionModel,
        m_services.labels, m_windowEvents, maxOtherSessionRows,
        [this] { m_showingFind.set(false); }, this);
    // Index 0 puts the bar above the toolbar.
    m_stack->insertWidget(0, m_findBar);
    m_findBar->show();
    m_findBar->activate();
}

// The terminal view brings its own edit actions, each tagged with a number in its data. Copy,
// paste and select all keep their handlers; the other tagged ones are rewired to the pane's find
// bar.
void TerminalPaneView::takeOverViewFindActions() {
    using EditAction = kestrix::TerminalView::EditAction;
    for (QAction* action : m_surface->terminalView().actions()) {
        bool ok = false;
        const int kind = action->data().toInt(&ok);
        // An action whose data is not a number is none of these and is left untouched.
        if (!ok || kind == int(EditAction::copy) || kind == int(EditAction::paste) ||
            kind == int(EditAction::selectAll))
            continue;
        // The Terminal menu's Ctrl+Shift+F answers; a second binding would make the chord
        // ambiguous while the terminal has the focus.
        if (kind == int(EditAction::showFind))
            action->setShortcut({});
        // Drops every receiver of the signal first; otherwise the view's own handler would run
        // beside the pane's.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, kind] { runViewFindAction(kind); });
    }
}

void TerminalPaneView::runViewFindAction(int action) {
    using EditAction = kestrix::TerminalView::EditAction;
    switch (EditAction(action)) {
    case EditAction::showFind:
        m_showingFind.set(!m_showingFind.get());
        return;
    case EditAction::hideFind:
        m_showingFind.set(false);
        return;
    case EditAction::useSelectionForFind:
        // Opened directly, because the flag's handler would make the bar only a turn later and its
        // field is needed now. Setting the flag afterwards queues another showFindBar(true), which
        // finds the bar open and returns.
        showFindBar(true);
        if (const std::optional<std::string> selected = m_surface->terminalView().getSelection())
            m_findBar->field().setText(QString::fromStdString(*selected));
        m_showingFind.set(true);
        return;
    case EditAction::findNext:
    case EditAction::findPrevious:
        // Without a bar there is no search to step through, so the command opens one instead.
        if (!m_findBar) {
            m_showingFind.set(true);
            return;
        }
        if (EditAction(action) == EditAction::findNext)
            m_findBar->goToNext();
        else
            m_findBar->goToPrevious();
        return;
    // Any other kind that was taken over ends here and does nothing.
    default:
        return;
    }
}

void TerminalPaneView::installImagePaste() {
    auto* const hidden = new QShortcut(paneViewImagePasteKeys(), this);
    // The chord works wherever the focus is in the pane's window, not only in the terminal.
    hidden->setContext(Qt::WindowShortcut);
    connect(hidden, &QShortcut::activated, this, [this] { pasteClipboardImageToRemote(); });
    // The terminal would take the chord for its program (Alt makes it one); it stays the pane's.
    m_surface->terminalView().installEventFilter(this);
}

// Returns true once an image was found and its paste begun. A clipboard that holds both an image
// and text counts as an image, since only hasImage is asked.
bool TerminalPaneView::pasteImageIfClipboardHoldsOne() {
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (!clipboard || !clipboard->hasImage())
        return false;
    pasteClipboardImageToRemote();
    return true;
}

// Serves two watched objects, the terminal view and the dictation popover. Everything but the
// paste chord goes on to the base class, so the view still gets its focus events.
bool TerminalPaneView::eventFilter(QObject* watched, QEvent* event) {
    // Qt first offers a chord to the focused widget as a ShortcutOverride; returning true keeps
    // this one from reaching the terminal, which could claim it.
    if (event->type() == QEvent::ShortcutOverride &&
        QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()) ==
            paneViewImagePasteKeys()) {
        // Not accepted: the shortcut map gives the chord to the pane's hidden shortcut.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::FocusIn && watched == &m_surface->terminalView())
        SessionKeyHandover::shared().arrived(
            {m_session.serverId, m_session.sessionName, m_session.socketName},
            m_surface->terminalView());
    // The popup can hide without the pane asking for it, so the flag is reset from the event;
    // otherwise it would go on saying the popover is shown.
    if (watched == m_dictationPopover && event->type() == QEvent::Hide)
        m_showingDictationPopover.set(false);
    return QWidget::eventFilter(watched, event);
}

void TerminalPaneView::installTerminalMenu() {
    m_terminalMenu = new QMenu(this);
    QAction* reconnect =
        m_terminalMenu->addAction(IconCatalogue::icon(QStringLiteral("arrow.clockwise.circle.fill"),
                                                      palette().color(QPalette::Text)),
                                  tr("Reconnect this conversation in a new terminal"));
    connect(reconnect, &QAction::triggered, this, [this] { startReconnect(); });
    // Greyed out while a reconnect runs, so the menu cannot start a second one.
    m_reconnectInFlight.subscribe(this,
                                  [reconnect](bool running) { reconnect->setEnabled(!running); });
    kestrix::TerminalView& view = m_surface->terminalView();
    // This policy makes the view emit a signal in place of showing a menu itself. The signal's
    // point is in the view's coordinates, and popup wants global ones.
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view, &QWidget::customContextMenuRequested, this,
            [this, &view](const QPoint& at) { m_terminalMenu->popup(view.mapToGlobal(at)); });
}

void TerminalPaneView::updateBottomBanner() {
    const PaneBannerContribution* wanted = nullptr;
    // The first contribution in list order that wants to show wins, so there is at most one
    // current bottom banner.
    for (const PaneBannerContribution* banner : m_contributions.bottomBanners())
        if (banner->shows(*this)) {
            wanted = banner;
            break;
        }
    // Stops when the banner wanted is already up, so that repeated updates do not restart its
    // fade. If its widget has gone in the meantime, it is made again.
    if (wanted == m_bottomBannerKind && (!wanted || m_bottomBanner))
        return;
    if (m_bottomBanner)
        fadeOutBanner(m_bottomBanner);
    m_bottomBannerKind = wanted;
    m_bottomSlot->setVisible(wanted != nullptr);
    if (!wanted)
        return;
    m_bottomBanner = wanted->makeBanner(*this, m_bottomSlot);
    m_bottomSlot->layout()->addWidget(m_bottomBanner);
    m_bottomBanner->show();
    fadeBanner(*m_bottomBanner, 0, 1);
}

void TerminalPaneView::openLink(const QUrl& url) const {
    HelpLinks::open(url, window(), m_seams.openUrl.get());
}

// Runs an opacity animation on the banner and returns it so the caller can hook on to its end.
QPropertyAnimation& TerminalPaneView::fadeBanner(QWidget& banner, double from, double to) {
    auto* const opacity = new QGraphicsOpacityEffect(&banner);
    opacity->setOpacity(from);
    // The widget owns its effect and deletes the earlier one, so a fade out that starts during a
    // fade in simply takes over.
    banner.setGraphicsEffect(opacity);
    auto* const fade = new QPropertyAnimation(opacity, "opacity", &banner);
    fade->setDuration(bannerFadeMilliseconds);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(from);
    fade->setEndValue(to);
    // The animation deletes itself when it ends, so the returned reference is for immediate use
    // and must not be stored.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return *fade;
}

void TerminalPaneView::fadeOutBanner(QWidget* banner) {
    // Out of the slot, where it stood, so the next banner takes the place while this one fades.
    const QRect at(banner->mapTo(m_terminalArea, QPoint()), banner->size());
    m_bottomSlot->layout()->removeWidget(banner);
    // The rectangle above was taken in the terminal area's coordinates while the banner still
    // stood in the slot. setParent hides a widget, hence the show below.
    banner->setParent(m_terminalArea);
    banner->setGeometry(at);
    // A banner on its way out no longer answers clicks.
    banner->setEnabled(false);
    banner->show();
    banner->raise();
    connect(&fadeBanner(*banner, 1, 0), &QAbstractAnimation::finished, banner,
            &QObject::deleteLater);
}

// Sends the focus generation along with the theme, so code that has just raised the counter calls
// this to pass it on, even when the colours are unchanged.
void TerminalPaneView::applyTheme() {
    const TerminalTheme current = theme();
    QPalette backdrop = m_terminalArea->palette();
    backdrop.setColor(QPalette::Window, backdropColor(current));
    m_terminalArea->setPalette(backdrop);
    m_surface->update(current, m_terminalFocusGeneration);
}

void TerminalPaneView::showReadableOverlay() {
    const PaneOverlayContribution* const overlay = m_contributions.overlay();
    // With no overlay contribution the view counts as off here, so the terminal keeps its mouse
    // events.
    const bool on = readableViewOn() && overlay;
    // An overlay carries the identity of the session it was made for. After setSession that no
    // longer matches, and the overlay is replaced although the view is on before and after.
    if (m_readableOverlay && (!on || m_readableOverlay->property("paneIdentity") != paneIdentity()))
        delete m_readableOverlay.data();
    // Clicks stay with the overlay; keystrokes still reach the terminal.
    m_surface->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    // The QPointer is null after the delete above, so an overlay still present here belongs to
    // this session and stays.
    if (!on || m_readableOverlay)
        return;
    m_readableOverlay = overlay->makeOverlay(*this, m_terminalArea);
    m_readableOverlay->setProperty("paneIdentity", paneIdentity());
    // Cell (0, 0) is the terminal's own, so the overlay covers it exactly. The cast relies on the
    // grid that buildTerminalArea installs.
    static_cast<QGridLayout*>(m_terminalArea->layout())->addWidget(m_readableOverlay, 0, 0);
    m_readableOverlay->show();
}

// ---- Change handlers ----

template <typename T, typename Projection, typename Handler>
void TerminalPaneView::onChange(const Published<T>& value, Projection project, Handler handler) {
    using Seen = std::decay_t<decltype(project(value.get()))>;
    // The last projected value is held through a shared_ptr because the lambda's call operator is
    // const and copies of the lambda must share it. It is empty until the first delivery.
    auto last = std::make_shared<std::optional<Seen>>();
    value.subscribe(this, [last, project, handler](const T& current) {
        Seen seen = project(current);
        // The first delivery only sets the baseline; the handler is not called for it.
        if (!last->has_value()) {
            *last = std::move(seen);
            return;
        }
        // A change outside the projection ends here: a sweep of another server alters the hash of
        // times, but not the time picked for this pane's server.
        if (**last == seen)
            return;
        // The new value is stored before the handler runs, so a handler that sets the value again
        // is compared against the right one.
        Seen old = std::exchange(**last, seen);
        handler(old, seen);
    });
}

// Connects the values of the models, preferences and services to the parts of the pane that show
// them. Handlers that rearrange widgets go through later; those that only inform a model run at
// once.
void TerminalPaneView::installHandlers() {
    const auto same = [](const auto& v) { return v; };
    // Published delivers before it stores: the layout reads the new value a turn later.
    const auto later = [this](auto&& work) {
        // Queued on the pane, so the call is dropped if the pane is destroyed before its turn.
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
    };
    onChange(m_sessionModel->startupError(), same, [this, later](const auto&, const auto&) {
        later([this] { showStartupErrorOrTerminal(); });
    });
    // The diagnostic can change apart from the error. If both change together the same pass runs
    // twice and ends on the same page.
    onChange(m_sessionModel->startupDiagnostic(), same, [this, later](const auto&, const auto&) {
        later([this] { showStartupErrorOrTerminal(); });
    });
    onChange(m_accountSwitchError, same, [this, later](const auto&, const auto&) {
        later([this] { showStartupErrorOrTerminal(); });
    });
    onChange(m_sessionModel->channelWarning(), same,
             [this, later](const auto&, const auto&) { later([this] { showChannelWarning(); }); });
    onChange(m_sessionModel->liveTitle(), same,
             [this, later](const auto&, const auto&) { later([this] { showWindowTitle(); }); });
    // Reads the flag when the turn comes and ignores the value delivered, so a quick on and off
    // settles on the last state.
    onChange(m_showingFind, same,
             [this, later](bool, bool) { later([this] { showFindBar(m_showingFind.get()); }); });
    // Subscribed directly, with no baseline and no later turn: the popover follows each delivered
    // value at once.
    m_showingDictationPopover.subscribe(this, [this](bool shown) { showDictationPopover(shown); });
    onChange(m_sessionModel->connectionEnded(), same,
             [this](bool, bool ended) { connectionEndedChanged(ended); });
    const auto rebanner = [this, later](const auto&, const auto&) {
        later([this] { updateBottomBanner(); });
    };
    // A second handler on the same value: the one above checks at once whether the session is
    // gone, this one chooses the banner a turn later.
    onChange(m_sessionModel->connectionEnded(), same, rebanner);
    onChange(m_reconnectBannerDismissed, same, rebanner);
    onChange(m_reconnectInFlight, same, rebanner);
    onChange(m_missingLauncherHintDismissed, same, rebanner);
    onChange(m_services.creation.missingLauncherHint(), same, rebanner);
    onChange(m_services.steering.autoSubmitRequests(), same,
             [this, later](const auto&, const auto&) { later([this] { takeAutoSubmit(); }); });
    onChange(m_sessionModel->userTypedTick(), same, [this](qint64, qint64) { userTyped(); });
    // The number in a tick carries no meaning here; that it changed is the message.
    onChange(m_services.connections.connectivityRecoveryTick(), same,
             [this](qint64, qint64) { m_sessionModel->reArmAfterRecoveryTrigger(); });
    // The key is read at each delivery and not captured once, so after setSession the handler
    // follows the new session's server.
    onChange(
        m_services.sampling.lastSuccessfulSweepAt(),
        [this](const QHash<QUuid, QDateTime>& times) { return times.value(stateKey().serverId); },
        [this](const QDateTime&, const QDateTime& answered) {
            // A server without an entry yields an invalid time, which is not an answer.
            if (answered.isValid())
                m_sessionModel->serverAnswered();
        });
    onChange(
        m_services.sampling.sessionStates(),
        [this](const QHash<SessionStateKey, AwaitingState>& states) {
            const auto found = states.constFind(stateKey());
            return found == states.cend() ? std::nullopt : std::optional(*found);
        },
        [this, later](const auto&, const std::optional<AwaitingState>& state) {
            // Seeing an agent again takes back an earlier dismissal, so the reconnect banner can
            // show for the next loss.
            if (paneViewShowsAgent(state))
                m_reconnectBannerDismissed.set(false);
            later([this] { updateBottomBanner(); });
        });
    onChange(
        m_services.sampling.sessionsHidingToolActivity(),
        [this](const QSet<SessionStateKey>& hiding) { return hiding.contains(stateKey()); },
        [this, later](bool wasOn, bool on) {
            later([this] { showReadableOverlay(); });
            // Only the step from on to off deals with the draft. It happens at once, while the
            // overlay itself goes a turn later.
            if (wasOn && !on)
                readableViewClosed();
        });
    // An empty draft means that no reply is being written, so clearing it anywhere also withdraws
    // the composing note.
    onChange(m_briefDraft, same, [this](const QString&, const QString& draft) {
        m_services.viewing.noteReplyComposing(paneIdentity(), !draft.isEmpty());
    });
    const auto retheme = [this, later](const auto&, const auto&) {
        later([this] { applyTheme(); });
    };
    // The general theme and the overrides are both watched, since the effective theme can change
    // through either.
    onChange(m_services.preferences.terminalTheme(), same, retheme);
    onChange(m_services.preferences.terminalThemeOverrides(), same, retheme);
}

void TerminalPaneView::installRequestReceivers() {
    // The bus carries requests for any session, so both receivers check the names before they act.
    connect(&m_windowEvents, &WindowEventBus::requestRefreshSession, this,
            &TerminalPaneView::refreshRequested);
    connect(&m_windowEvents, &WindowEventBus::requestFixDisplaySession, this,
            &TerminalPaneView::fixDisplayRequested);
}

void TerminalPaneView::connectionEndedChanged(bool ended) {
    if (!ended)
        return;
    // A lost connection does not mean a lost session. Discovery is asked, and the pane leaves only
    // if the session was pruned; otherwise it stays, with whatever banner applies.
    TaskHandle::start([pane = QPointer<TerminalPaneView>(this),
                       discovery = &m_services.session.discovery,
                       key = stateKey()](CancellationToken) -> QCoro::Task<void> {
        const bool pruned =
            co_await discovery->pruneIfSessionGone(key.serverId, key.sessionName, key.socketName);
        // The pane may have been destroyed during the wait, hence the QPointer.
        if (pruned && pane)
            pane->dismiss();
    });
}

// Typing into the terminal closes the readable view, except within a grace period after it was
// opened.
void TerminalPaneView::userTyped() {
    if (!readableViewOn())
        return;
    const SessionStateKey key = stateKey();
    const auto at = m_services.readingViewRecords.readableOpenedDate(key.serverId, key.sessionName,
                                                                     key.socketName);
    // The opening is stored as a calendar date but the grace is reckoned on a steady clock, so the
    // age is carried over: opened 400 ms ago becomes steadyNow minus 400 ms. Without a stored date
    // openedAt stays empty.
    const auto steadyNow = ReadingDismissGrace::Clock::now();
    std::optional<ReadingDismissGrace::Clock::time_point> openedAt;
    if (at)
        openedAt = steadyNow - std::chrono::milliseconds(at->msecsTo(now()));
    const bool dismissing =
        ReadingDismissGrace::shouldDismiss(openedAt, steadyNow, readingDismissGraceSeconds);
    // Logged for both outcomes, with a flag that is true when the grace held the view open.
    log().info(ReadingDiagnosticsEvents::category,
               ReadingDiagnosticsEvents::dismissalEvent(m_sessionModel->lastUserInputChunk(),
                                                        !dismissing, QStringLiteral("user-input")));
    if (dismissing)
        toggleReadableView();
}

// Decides what becomes of an unsent draft. With nothing to type it is cleared, with an agent
// sampled it is typed into the session, and otherwise it is kept.
void TerminalPaneView::readableViewClosed() {
    const std::optional<QString> text = BriefDraftPreservation::textToType(m_briefDraft.get());
    if (!text) {
        m_briefDraft.set(QString());
        return;
    }
    // In a bare shell the draft's line breaks would run commands: it stays in the composer.
    if (!paneViewShowsAgent(paneViewSampledState(m_services.sampling, stateKey())))
        return;
    // Sent and then cleared, so closing the view again does not send the same text twice.
    m_sessionModel->sendUserText(*text);
    m_briefDraft.set(QString());
}

void TerminalPaneView::refreshRequested(const QVariantMap& userInfo) {
    const std::optional<TerminalRefreshRequest> request =
        TerminalRefreshRequest::fromUserInfo(userInfo);
    if (!request || !namesThisSession(request->serverId, request->sessionName, request->socketName))
        return;
    // A request that comes while a manual refresh is running is dropped, not queued.
    if (m_sessionModel->manualRefreshInProgress())
        return;
    // Claimed before the refresh runs, so every older attach is stale at once.
    const std::uint64_t generation = m_sessionModel->attachGate().claim();
    // This task is not kept in m_appearanceTask, so disappear does not cancel it; the model
    // pointer and servicesAlive are checked when it runs.
    TaskHandle::start([session = QPointer<TerminalSessionModel>(m_sessionModel),
                       services = m_services.session, alive = servicesAlive(),
                       generation](CancellationToken) -> QCoro::Task<void> {
        if (session && alive)
            co_await session->refresh(services, generation);
    });
}

void TerminalPaneView::fixDisplayRequested(const QVariantMap& userInfo) {
    const QVariant serverId = userInfo.value(QStringLiteral("serverId"));
    const QVariant sessionName = userInfo.value(QStringLiteral("sessionName"));
    const QVariant socketName = userInfo.value(QStringLiteral("socketName"));
    // The stored types must match exactly: a server id sent as text is refused, and so is a
    // missing key, which gives an invalid variant.
    if (serverId.typeId() != QMetaType::QUuid || sessionName.typeId() != QMetaType::QString)
        return;
    // A missing socket name is not an error. It becomes nullopt, which matches only a pane whose
    // session has no socket name.
    const std::optional<QString> socket = socketName.typeId() == QMetaType::QString
                                              ? std::optional(socketName.toString())
                                              : std::nullopt;
    if (namesThisSession(serverId.toUuid(), sessionName.toString(), socket))
        fixDisplay();
}

// ---- Lifecycle ----

void TerminalPaneView::appear() {
    // Runs once per identity: showEvent and setSession both lead here, and a second call for the
    // same session returns before it resets anything. disappear and a change of session clear the
    // mark.
    const QString identity = paneIdentity();
    if (m_appearedIdentity == identity)
        return;
    if (m_appearanceTask)
        m_appearanceTask->cancel();
    m_appearedIdentity = identity;
    // Unlike m_appearedIdentity, this stays set when the pane disappears.
    m_paneSessionIdentity = identity;
    // The draft and the dismissal belong to the previous appearance and must not carry over to
    // this session.
    m_briefDraft.set(QString());
    m_reconnectBannerDismissed.set(false);
    const Session& s = m_session;
    m_windowFocus.set(s.serverId, s.sessionName, s.socketName);
    m_services.viewing.markCurrentlyViewing(s.serverId, s.sessionName, s.socketName);
    // Registers a way for others to type into this terminal. The callback holds the model weakly
    // and drops the bytes once it has gone.
    m_services.viewing.registerActiveTerminal(
        s.serverId, s.sessionName, s.socketName,
        [session = QPointer<TerminalSessionModel>(m_sessionModel)](const QByteArray& bytes) {
            if (!session)
                return;
            session->send(bytes);
            session->recordRemoteControlTyped();
        });
    m_services.viewing.noteReplyComposing(identity, false);
    m_services.readingIdentity.applyDefaultBriefIfNeeded(s.serverId, s.sessionName, s.socketName);
    // Only the first appearance may leave the keyboard alone: a session shown later in this pane
    // is one the user picked.
    if (std::exchange(m_seams.takesKeyboardOnAppearance, true))
        ++m_terminalFocusGeneration;
    // Also hands on the focus generation that may just have been raised.
    applyTheme();
    showWindowTitle();
    publishFocusedValues();
    configureDictation();
    // Consuming uses the intent up, so it is read once and the answer serves for both arguments
    // below.
    const bool cleanRepaint =
        m_services.viewing.consumeCleanRepaintIntent(s.serverId, s.sessionName, s.socketName);
    startSession(cleanRepaint, cleanRepaint ? TerminalAttachTrigger::cleanRepaint
                                            : TerminalAttachTrigger::paneAppeared);
}

void TerminalPaneView::takeKeyboard() {
    // The counter only grows, so each call makes a fresh request even if the terminal had the
    // keyboard before.
    ++m_terminalFocusGeneration;
    applyTheme();
}

void TerminalPaneView::disappear() {
    // Without a recorded appearance there is nothing to undo, so a second call has no effect.
    if (!m_appearedIdentity)
        return;
    m_appearedIdentity.reset();
    // The start is cancelled before the model is torn down, so that it does not go on attaching
    // behind it.
    if (m_appearanceTask)
        m_appearanceTask->cancel();
    m_sessionModel->tearDown();
    m_dictation->cancel();
    m_showingDictationPopover.set(false);
    dictationHotkey().clearActiveToggle(paneIdentity());
    FocusedValues& values = FocusedValues::of(window());
    values.withdraw<TerminalThemeTargetKey>();
    values.withdraw<TerminalPaneActionsKey>();
    const Session& s = m_session;
    // Cleared only while it still names this session: another pane may have taken the window's
    // focus before this one was hidden. The viewing mark below follows the same rule.
    if (namesThisSession(m_windowFocus.serverId().get(), m_windowFocus.sessionName().get(),
                         m_windowFocus.socketName().get()))
        m_windowFocus.clear();
    const SessionWindowsReading& viewing = m_services.windows;
    if (namesThisSession(viewing.currentlyViewingServerId().get(),
                         viewing.currentlyViewingSessionName().get(),
                         viewing.currentlyViewingSocketName().get()))
        m_services.viewing.clearCurrentlyViewing();
    // The model forgets it only while it is still this pane's session.
    m_services.viewing.clearActiveTerminal(s.serverId, s.sessionName, s.socketName);
}

void TerminalPaneView::setSession(Session session) {
    const bool appeared = m_appearedIdentity.has_value();
    // Only a real change of identity drops the mark, which lets appear run in full below. With the
    // same identity the mark stays and appear returns at once.
    if (appeared && paneIdentity(session.serverId, session.socketName, session.sessionName) !=
                        *m_appearedIdentity) {
        if (m_appearanceTask)
            m_appearanceTask->cancel();
        m_appearedIdentity.reset();
    }
    // Assigned after the comparison, which still needs the argument, and before the toolbar and
    // the overlay, which read m_session.
    m_session = std::move(session);
    m_toolbar->showSession();
    showReadableOverlay();
    // A pane that is not showing waits for its showEvent to appear.
    if (appeared)
        appear();
}

void TerminalPaneView::dismissReconnectBanner() {
    m_reconnectBannerDismissed.set(true);
}

void TerminalPaneView::dismissMissingLauncherHint() {
    m_missingLauncherHintDismissed.set(true);
    // The hint itself belongs to the creation service, so the service is told as well as the
    // pane's own flag.
    m_services.creationAsking.dismissMissingLauncherHint(m_session.serverId, m_session.sessionName);
}

void TerminalPaneView::openFindBar() {
    m_showingFind.set(true);
}

// Has to be called before the window hides the pane: hideEvent reads this value and would
// otherwise end the session's appearance.
void TerminalPaneView::noteWindowTucked(bool tucked) {
    m_hideWhileWorkingCollapsed.set(tucked);
}

void TerminalPaneView::noteMainWindowSidebarCollapsed(bool collapsed) {
    m_mainWindowSidebarCollapsed.set(collapsed);
}

// Attaches again with a forced clean repaint; startSession cancels a start that is still under
// way.
void TerminalPaneView::fixDisplay() {
    startSession(true, TerminalAttachTrigger::cleanRepaint);
}

// Changes nothing on the pane itself. The overlay follows when the set of sessions hiding tool
// activity changes.
void TerminalPaneView::toggleReadableView() {
    if (m_seams.toggleReadableView)
        m_seams.toggleReadableView(stateKey());
    else
        m_services.viewing.toggleHideToolActivity(m_session.serverId, m_session.sessionName,
                                                  m_session.socketName);
}

void TerminalPaneView::sendCannedPrompt(const QString& body) {
    // Without an agent the prompt would land in a bare shell as a command, so the warning strip
    // explains and nothing is sent.
    if (!m_sessionModel->sampledStateShowsAgent()) {
        m_sessionModel->setChannelWarning(TerminalSessionModel::noAgentNothingTypedMessage());
        return;
    }
    m_sessionModel->sendUserText(body);
}

void TerminalPaneView::closeLeavingRunning() {
    TaskHandle::start(
        [session = QPointer<TerminalSessionModel>(m_sessionModel),
         pane = QPointer<TerminalPaneView>(this)](CancellationToken) -> QCoro::Task<void> {
            // Detaches first and leaves afterwards: dismissing may destroy the model, and with it
            // the chance to detach.
            if (session)
                co_await session->detach();
            if (pane)
                pane->dismiss();
        });
}

void TerminalPaneView::resumeDictation() {
    m_dictation->resume();
    m_showingDictationPopover.set(true);
}

void TerminalPaneView::toggleDictation() {
    if (m_dictation->isRecording().get()) {
        m_dictation->finish();
        m_showingDictationPopover.set(false);
        return;
    }
    m_showingDictationPopover.set(true);
    // The text goes to the session as typed, with no Return of the pane's own.
    m_dictation->toggle(
        [session = QPointer<TerminalSessionModel>(m_sessionModel)](const QString& text) {
            // Text that arrives after the model has gone is dropped.
            if (session)
                session->sendUserText(text);
        });
}

void TerminalPaneView::showDictationPopover(bool shown) {
    if (!shown) {
        if (m_dictationPopover)
            m_dictationPopover->hide();
        return;
    }
    // Made on first use and then kept; later it is only hidden and shown again.
    if (!m_dictationPopover) {
        m_dictationPopover = new DictationPopover(
            *m_dictation,
            [this] {
                m_dictation->finish();
                m_showingDictationPopover.set(false);
            },
            this);
        // A click elsewhere closes the popup itself.
        m_dictationPopover->installEventFilter(this);
    }
    // The toolbar supplies the button. Without one the popover goes to the pane's upper right
    // corner.
    if (m_dictationButton) {
        m_dictationPopover->showUnder(*m_dictationButton);
        return;
    }
    // Sized first, because its position depends on its width: an 800 pixel pane and a 300 pixel
    // popover give x = 800 - 300 - 12 = 488.
    m_dictationPopover->adjustSize();
    m_dictationPopover->move(mapToGlobal(QPoint(width() - m_dictationPopover->width() - 12, 12)));
    m_dictationPopover->show();
}

void TerminalPaneView::configureDictation() {
    const qint64 minutes = m_services.preferences.dictationSilenceTimeoutMinutes().get();
    // Minutes become seconds and a negative setting counts as 0: 5 gives 300, and -1 gives 0.
    m_dictation->setSilenceTimeoutSeconds(double(std::max<qint64>(minutes, 0)) * 60);
    // Registered under the pane's identity, by which disappear removes it again.
    dictationHotkey().setActiveToggle(paneIdentity(), [pane = QPointer<TerminalPaneView>(this)] {
        if (pane)
            pane->toggleDictation();
    });
}

TerminalDictationHotkey& TerminalPaneView::dictationHotkey() const {
    return m_seams.dictationHotkey ? *m_seams.dictationHotkey : TerminalDictationHotkey::shared();
}

void TerminalPaneView::retryAfterError() {
    // Cleared so that the previous attempt's account switch error does not show up beside the
    // outcome of this one.
    m_accountSwitchError.set(std::nullopt);
    startSession(false, TerminalAttachTrigger::retryAfterError);
}

void TerminalPaneView::startSession(bool forceCleanRepaint, TerminalAttachTrigger trigger) {
    // At most one start is under way per pane: a new one cancels the one before it.
    if (m_appearanceTask)
        m_appearanceTask->cancel();
    // Everything is captured by value and not through the pane, so the task keeps to the session
    // it was started for even if setSession changes m_session meanwhile.
    m_appearanceTask = TaskHandle::start(
        [session = QPointer<TerminalSessionModel>(m_sessionModel), services = m_services.session,
         alive = servicesAlive(), target = m_session, forceCleanRepaint,
         trigger](CancellationToken cancellation) -> QCoro::Task<void> {
            // A named request: GCC 12 destroys a braced temporary handed to a coroutine twice.
            TerminalSessionModel::SessionStart request;
            request.serverId = target.serverId;
            request.sessionName = target.sessionName;
            request.socketName = target.socketName;
            request.forceCleanRepaint = forceCleanRepaint;
            request.trigger = trigger;
            // Gives the model the token, so that cancelling the task can also be noticed inside
            // the start.
            request.cancellation = cancellation;
            if (session && alive)
                co_await session->start(request, services);
        });
}

QString TerminalPaneView::displayLabel() const {
    return m_services.labels.displayLabel(m_session.serverId, m_session.sessionName,
                                          m_session.socketName, m_sessionModel->liveTitle().get());
}

void TerminalPaneView::showWindowTitle() {
    const QString label = displayLabel();
    setWindowTitle(label);
    // A pane inside a host window names that window too; a pane that is its own window was named
    // by the line above.
    if (window() != this)
        window()->setWindowTitle(label);
}

void TerminalPaneView::publishFocusedValues() {
    FocusedValues& values = FocusedValues::of(window());
    // Offers the pane's identity and commands to the window, so that code outside can act on the
    // pane without knowing it. disappear withdraws both keys.
    values.publish<TerminalThemeTargetKey>(TerminalThemeTarget{paneIdentity()}, this);
    TerminalPaneActions actions;
    actions.paneId = paneIdentity();
    actions.toggleBrief = [this] { toggleReadableView(); };
    actions.fixDisplay = [this] { fixDisplay(); };
    actions.toggleDictation = [this] { toggleDictation(); };
    actions.toggleFind = [this] { m_showingFind.set(!m_showingFind.get()); };
    values.publish<TerminalPaneActionsKey>(actions, this);
}

bool TerminalPaneView::namesThisSession(const std::optional<QUuid>& serverId,
                                        const std::optional<QString>& sessionName,
                                        const std::optional<QString>& socketName) const {
    // An empty server or session never matches, since an empty optional is unequal to any value.
    // Socket names also match when both are absent.
    return serverId == m_session.serverId && sessionName == m_session.sessionName &&
           socketName == m_session.socketName;
}

void TerminalPaneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window being minimised or restored hides and shows its views without moving them.
    if (!event->spontaneous())
        appear();
}

void TerminalPaneView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A tucked session window hides its pane without the pane leaving it.
    if (!event->spontaneous() && !m_hideWhileWorkingCollapsed.get())
        disappear();
}

QDateTime TerminalPaneView::now() const {
    return m_seams.clock.get().now();
}

DiagnosticLog& TerminalPaneView::log() const {
    return m_seams.log ? *m_seams.log : DiagnosticLog::shared();
}

void TerminalPaneView::dismiss() {
    // A host that gave no way of leaving makes this a call without effect.
    if (m_seams.dismiss)
        m_seams.dismiss();
}

} // namespace pelicarte
