/*
 * Shows one waiting session as a card and keeps it in step with the model. Model announcements are
 * gathered into one deferred pass, which takes a snapshot of the values on display and redraws
 * only if it differs from the last one drawn. Hovering, pinning, a draft or a running action opens
 * the response area, and a recommended reply may fill the draft once. The session's reference can
 * be replaced while the card lives, so lookups build their key from it each time instead of
 * keeping one.
 */
#include "PelicarteKit/screens/waiting/WaitingCard.h"

#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/resume/AccountResumeReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/pane/TerminalPreviewButton.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sessions/PresentedText.h"
#include "PelicarteKit/screens/sessions/SocketBadge.h"
#include "PelicarteKit/screens/waiting/WaitingCardHeaderRow.h"
#include "PelicarteKit/screens/waiting/WaitingCardLabels.h"
#include "PelicarteKit/screens/waiting/WaitingCardStyle.h"
#include "PelicarteKit/screens/waiting/WaitingReplyField.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/steering/SteeringTriggersAsking.h"
#include "PelicarteKit/steering/SteeringTriggersReading.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/WorkspaceItem.h"

#include "Kestrix/view/ColorConversions.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

namespace style = WaitingCardStyle;

} // namespace

// The order of the last three calls matters: refresh() writes into widgets that build() creates,
// and subscribing before the first refresh leaves no gap in which a change could go unnoticed.
WaitingCard::WaitingCard(WaitingCardEnvironment environment, SessionRef ref, bool detailed,
                         QWidget* parent)
    : QFrame(parent), m_environment(std::move(environment)), m_ref(std::move(ref)),
      m_detailed(detailed) {
    // With a default filled in here, hold() can call the sleep function without checking it.
    if (!m_environment.sleep)
        m_environment.sleep = &cancellableSleep;
    setObjectName(QStringLiteral("waitingCard"));
    setAttribute(Qt::WA_Hover);
    setAccessibleName(tr("Waiting session"));
    // As tall as its contents at the width it gets: the grid and the run give it its height for
    // that width. A maximum height would be the one-line hint, clipping rows that wrap.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    build();
    followModel();
    refresh();
}

// Cancels the token that hold() passes to its sleeps, so a wait does not have to run its full time
// after the card is gone.
WaitingCard::~WaitingCard() {
    m_lifetime.cancel();
}

// ---- Building ----

void WaitingCard::build() {
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(buildHeaderRow());
    column->addWidget(buildMetaRow());
    column->addWidget(buildDetailRows());
    m_body = style::label(this, m_detailed ? 1.0 : style::calloutScale);
    m_body->setObjectName(QStringLiteral("waitingBody"));
    m_body->setWordWrap(true);
    style::setColour(*m_body, style::secondary(*this));
    style::limitLines(*m_body, m_detailed ? 0 : 4);
    column->addWidget(m_body);
    column->addWidget(buildQuoteBlock());
    column->addWidget(buildResponseArea());
    m_revealHint = style::label(this, style::smallCaptionScale);
    m_revealHint->setText(tr("Hover to respond"));
    style::setColour(*m_revealHint, style::tertiary(*this));
    column->addWidget(m_revealHint);
}

QWidget* WaitingCard::buildHeaderRow() {
    m_header = new WaitingCardHeaderRow(this);
    m_header->setObjectName(QStringLiteral("waitingHeader"));
    auto* const row = m_headerLayout = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_dot = new StatusDot({}, m_header);
    // Eliding in the middle keeps both the start and the end of a long title readable.
    m_goal = new ElidingLabel(Qt::ElideMiddle, m_header);
    m_goal->setTextFormat(Qt::PlainText);
    QFont headline = m_goal->font();
    headline.setWeight(QFont::DemiBold);
    m_goal->setFont(headline);
    m_sleepMark =
        style::symbol(m_header, QStringLiteral("powersleep"), style::secondary(*this), 11);
    m_sleepMark->setAccessibleName(tr("Disconnected favorite"));
    // Starts without text or label; refreshHeader() supplies both from the first snapshot on.
    m_preview = new TerminalPreviewButton(std::nullopt, QString(), false, m_header);
    row->addWidget(m_dot);
    row->addWidget(m_goal, 1);
    row->addWidget(m_sleepMark);
    row->addSpacing(4);
    // The badge is made once, from the reference the card was built with. setRef() neither adds,
    // removes nor renames it, so a replacement reference is expected to name the same socket.
    if (m_ref.socketName && !m_ref.socketName->isEmpty())
        row->addWidget(m_socketBadge = new SocketBadge(*m_ref.socketName, m_header));
    row->addWidget(m_preview);
    connect(m_header, &WaitingCardHeaderRow::toggleRequested, this, &WaitingCard::togglePinned);
    return m_header;
}

QWidget* WaitingCard::buildMetaRow() {
    auto* const meta = new QWidget(this);
    auto* const row = new QHBoxLayout(meta);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(style::symbol(meta, QStringLiteral("server.rack"), style::tertiary(*this), 10));
    m_serverName = style::label(meta, style::captionScale);
    m_serverName->setObjectName(QStringLiteral("waitingServer"));
    style::setColour(*m_serverName, style::secondary(*this));
    auto* const separator = style::label(meta, style::captionScale);
    separator->setText(QStringLiteral("·"));
    style::setColour(*separator, style::tertiary(*this));
    m_headline = style::label(meta, style::captionScale, QFont::DemiBold);
    m_headline->setObjectName(QStringLiteral("waitingHeadline"));
    row->addWidget(m_serverName);
    row->addWidget(separator);
    row->addWidget(m_headline);
    row->addStretch(1);
    return meta;
}

QWidget* WaitingCard::buildDetailRows() {
    m_detailRows = new QWidget(this);
    auto* const row = new QHBoxLayout(m_detailRows);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Puts an icon and a text into one widget, so that hiding the returned pair hides both. The
    // text is created under the row first and moves into the pair here.
    const auto labelled = [this](const QString& symbolName, QLabel* text) {
        auto* const pair = new QWidget(m_detailRows);
        auto* const layout = new QHBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(style::symbol(pair, symbolName, style::secondary(*this), 11));
        text->setParent(pair);
        layout->addWidget(text, 1);
        return pair;
    };
    // Eliding on the left drops the start of a long path and keeps its last folders, which tell
    // sessions apart better.
    m_folder = new ElidingLabel(Qt::ElideLeft, m_detailRows);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setObjectName(QStringLiteral("waitingFolder"));
    QFont caption = m_folder->font();
    caption.setPointSizeF(caption.pointSizeF() * style::captionScale);
    m_folder->setFont(caption);
    style::setColour(*m_folder, style::secondary(*this));
    m_lastActive = style::label(m_detailRows, style::captionScale);
    m_lastActive->setObjectName(QStringLiteral("waitingLastActive"));
    style::setColour(*m_lastActive, style::secondary(*this));
    row->addWidget(m_folderRow = labelled(QStringLiteral("folder"), m_folder));
    row->addWidget(m_clockRow = labelled(QStringLiteral("clock"), m_lastActive));
    row->addStretch(1);
    return m_detailRows;
}

QWidget* WaitingCard::buildQuoteBlock() {
    m_quoteBlock = new QFrame(this);
    m_quoteBlock->setObjectName(QStringLiteral("waitingQuote"));
    auto* const column = new QVBoxLayout(m_quoteBlock);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(3);
    QColor fill = style::secondary(*this);
    fill.setAlphaF(0.07);
    // The fill is translucent, so the colour the quote really sits on is the fill laid over the
    // card's surface. The two quote labels get that blended colour as their background.
    const QColor quoted = kestrix::ColorConversions::over(fill, style::surface(*this));
    m_quoteCaption = style::label(m_quoteBlock, style::smallCaptionScale, QFont::DemiBold);
    style::setColour(*m_quoteCaption, style::tertiary(*this), quoted);
    m_quote = style::label(m_quoteBlock, style::captionScale);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size is read from the label before its font is replaced; the system's fixed font would
    // otherwise bring its own size and ignore the caption scale.
    mono.setPointSizeF(m_quote->font().pointSizeF());
    m_quote->setFont(mono);
    m_quote->setWordWrap(true);
    m_quote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    style::setColour(*m_quote, style::secondary(*this), quoted);
    style::limitLines(*m_quote, m_detailed ? 0 : 6);
    column->addWidget(m_quoteCaption);
    column->addWidget(m_quote);
    // The id selector limits the background and radius to this frame and keeps them off the labels
    // inside it. HexArgb writes the alpha into the colour; the default form of name() would drop
    // it and paint an opaque block.
    m_quoteBlock->setStyleSheet(
        QStringLiteral("#waitingQuote { background: %1; border-radius: 8px; }")
            .arg(fill.name(QColor::HexArgb)));
    return m_quoteBlock;
}

// ---- Derived values ----

WaitingCardInputs WaitingCard::inputs() const {
    // This snapshot decides whether a model change leads to a redraw. A value that the card shows
    // but that is not read here would stay stale until something else in the snapshot changed, so
    // a new displayed value needs a field here as well.
    const SessionStateKey key = sessionKey();
    WaitingCardInputs read;
    read.ref = m_ref;
    read.dot = {
        m_ref.state, SessionRowKind::active,
        m_environment.statusSampling.get().sessionsWithRunningSubagents().get().contains(key),
        static_cast<int>(m_environment.sessionLabels.get().sessionRunningSubagentCount(
            m_ref.serverId, m_ref.sessionName, m_ref.socketName))};
    read.goal = goal();
    read.disconnected = isDisconnectedFavorite();
    // Read only for a disconnected favorite, so the wording for other sessions cannot make two
    // snapshots differ.
    if (read.disconnected)
        read.disconnectedHelp = disconnectedFavoriteHelp();
    read.tail = tail();
    read.serverName = serverName();
    read.folder = folderLabel();
    // Derived from the clock as well as the last activity, so two snapshots can differ by elapsed
    // time alone. That shows only when something triggers a refresh, as no timer here does.
    read.lastActive = lastActiveLabel();
    read.summary = m_environment.steeringTriggers.get().waitingDecisionSummary(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    read.suggestion = m_environment.steering.get().latestSteeringSuggestion(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    read.steeringError = m_environment.steering.get().steeringError(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    read.refreshInFlight = refreshInFlight();
    read.rateLimited = isRateLimited();
    read.resumeError = m_environment.accountResume.get().resumeOnAnotherAccountError(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    return read;
}

SessionStateKey WaitingCard::sessionKey() const {
    return {m_ref.serverId, m_ref.sessionName, m_ref.socketName};
}

// The label and activity lookups take a workspace item, so one is put together from the reference
// for the length of the call. It carries only the three fields that identify the session.
WorkspaceItem WaitingCard::transientItem() const {
    WorkspaceItem item;
    item.serverId = m_ref.serverId;
    item.tmuxSessionName = m_ref.sessionName;
    item.socketName = m_ref.socketName;
    return item;
}

std::optional<QString> WaitingCard::tail() const {
    return m_environment.statusSampling.get().scrollbackText(
        {m_ref.serverId, m_ref.sessionName, m_ref.socketName});
}

QDateTime WaitingCard::now() const {
    return m_environment.clock.get().now();
}

// Any one of these keeps the card open, so it does not close over a half-written reply when the
// pointer leaves. The draft is trimmed first: a few spaces do not hold the card open, while a
// single letter does.
bool WaitingCard::expanded() const {
    return m_detailed || m_hovering || m_pinned || !draft().trimmed().isEmpty() || m_sending ||
           m_resuming || m_showingMarkDoneConfirm;
}

WaitingNeedSummary WaitingCard::need() const {
    return waitingNeedSummary(m_ref.state, tail());
}

QString WaitingCard::goal() const {
    const QString label = m_environment.sessionLabels.get().displayLabel(transientItem());
    // A label equal to the session name means that nothing more telling was found. Only then, and
    // only for a disconnected favorite, does the remembered title step in; any other label wins
    // over it.
    if (label == m_ref.sessionName && isDisconnectedFavorite())
        return m_environment.favorites.get().rememberedFavoriteTitle(m_ref).value_or(label);
    return label;
}

QString WaitingCard::bodyDetail() const {
    const auto summary = m_environment.steeringTriggers.get().waitingDecisionSummary(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    // An empty summary counts as none, so the body falls back to the detail worked out from the
    // state and the scrollback instead of going blank.
    if (summary && !summary->summary.isEmpty())
        return summary->summary;
    return need().detail;
}

WaitingRecommendation WaitingCard::recommendation() const {
    return WaitingRecommendation::from(m_environment.steeringTriggers.get().waitingDecisionSummary(
                                           m_ref.serverId, m_ref.sessionName, m_ref.socketName),
                                       m_environment.steering.get().latestSteeringSuggestion(
                                           m_ref.serverId, m_ref.sessionName, m_ref.socketName));
}

bool WaitingCard::isDisconnectedFavorite() const {
    const auto state = m_environment.favorites.get().favoriteLiveState(m_ref);
    // Without a live state the answer is false, so such a session never gets the sleep mark; with
    // one, everything but connected counts as disconnected.
    return state && *state != FavoriteReconnect::LiveState::connected;
}

QString WaitingCard::disconnectedFavoriteHelp() const {
    return WaitingCardLabels::disconnectedFavoriteHelp(
        m_environment.favorites.get().disconnectedFavoriteLastSeen(m_ref), now());
}

QString WaitingCard::serverName() const {
    for (const Server& server : m_environment.savedServers.get().servers().get())
        if (server.id == m_ref.serverId)
            return server.displayName;
    // Reached when the session's server is not among the saved ones, so the row still has a word
    // before the separator.
    return QStringLiteral("server");
}

std::optional<QString> WaitingCard::folderLabel() const {
    const auto& dirs = m_environment.statusSampling.get().sessionWorkingDirs().get();
    const auto found = dirs.constFind(sessionKey());
    return WaitingCardLabels::folderLabel(found == dirs.cend() ? std::nullopt
                                                               : std::optional(*found));
}

std::optional<QString> WaitingCard::lastActiveLabel() const {
    return WaitingCardLabels::lastActiveLabel(
        m_environment.sessionLabels.get().lastActivity(transientItem()), now());
}

std::optional<QString> WaitingCard::steeringNote() const {
    // A visible recommendation takes precedence, and an error is reported only when there is none
    // to act on.
    if (hasVisibleRecommendation())
        return std::nullopt;
    return m_environment.steering.get().steeringError(m_ref.serverId, m_ref.sessionName,
                                                      m_ref.socketName);
}

bool WaitingCard::isRateLimited() const {
    return m_environment.statusSampling.get().rateLimitedSessionKeys().get().contains(sessionKey());
}

bool WaitingCard::refreshInFlight() const {
    // Either request alone counts as a refresh under way, so the result turns false only once both
    // have ended.
    return m_environment.steeringTriggers.get().isWaitingDecisionSummaryInFlight(
               m_ref.serverId, m_ref.sessionName, m_ref.socketName) ||
           m_environment.steering.get().isSteeringInFlight(m_ref.serverId, m_ref.sessionName,
                                                           m_ref.socketName);
}

// ---- Lifecycle ----

void WaitingCard::appear() {
    // The exchange sets the flag and returns its old value, so repeated calls ask for a summary
    // and prefill the draft only the first time.
    if (std::exchange(m_appeared, true))
        return;
    if (m_ref.state)
        m_environment.steeringTriggersAsking.get().askForSummary(
            {m_ref.serverId, m_ref.sessionName, m_ref.socketName}, *m_ref.state);
    // Recorded before prefilling, so that followChanges() reacts only to a reply that differs from
    // the one already considered here.
    m_lastRecommendedReply = recommendedReply();
    prefillIfNeeded();
}

void WaitingCard::setRef(const SessionRef& ref) {
    // Has to be compared before the reference is overwritten. A new state asks for a new summary
    // only after the card has appeared; until then appear() will ask with whatever state is
    // current.
    const bool stateChanged = ref.state != m_ref.state;
    m_ref = ref;
    if (stateChanged && m_appeared && m_ref.state)
        m_environment.steeringTriggersAsking.get().askForSummary(
            {m_ref.serverId, m_ref.sessionName, m_ref.socketName}, *m_ref.state);
    refresh();
}

// A pin holds the card open after the pointer leaves. Removing it closes the card only if nothing
// else in expanded() applies, so a click while hovering has no visible effect on the response
// area.
void WaitingCard::togglePinned() {
    m_pinned = !m_pinned;
    refreshExpansion();
}

void WaitingCard::prefillIfNeeded() {
    // Fills the draft at most once in the card's life and never over existing text, not even a
    // lone space. A reply the user has cleared is therefore not put back.
    if (m_didPrefill || !draft().isEmpty())
        return;
    const QString reply = recommendedReply();
    // Leaves the flag unset, so a recommendation that arrives later can still fill the draft.
    if (reply.isEmpty())
        return;
    setDraft(reply);
    m_didPrefill = true;
}

QString WaitingCard::draft() const {
    return m_field->toPlainText();
}

void WaitingCard::setDraft(const QString& text) {
    m_field->setPlainText(text);
    // Replacing the text puts the cursor at the start; moving it lets the user type on after the
    // reply.
    m_field->moveCursor(QTextCursor::End);
}

void WaitingCard::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    m_hovering = true;
    refreshExpansion();
}

void WaitingCard::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    m_hovering = false;
    refreshExpansion();
}

// The model announces before it stores: the card looks again once the change has landed.
// The card redraws on its own session's samples and on the values it reads besides them.
void WaitingCard::followModel() {
    // The card shows every sampled fact of its session but whether its tool activity is hidden.
    m_environment.statusSampling.get().sampleChanges().subscribe(
        this, [this](const StatusSamplingReading::SampleChanges::Changes& changes) {
            // A session not among the changes yields no facets, and masking out tool activity
            // leaves nothing when that is all that changed. Tool activity together with another
            // facet still passes. The key is built on each call, so it follows setRef().
            if (changes.value(sessionKey()) & ~StatusSamplingReading::SampleChanges::Facets(
                                                  StatusSamplingReading::SampleFacet::toolActivity))
                scheduleRefresh();
        });
    const auto follow = [this](auto& value) {
        // The announced value is ignored on purpose: it only tells the card to look again, and
        // inputs() reads the stored values later.
        value.subscribe(this, [this](const auto&) { scheduleRefresh(); });
    };
    follow(m_environment.steeringTriggers.get().waitingDecisionSummaries());
    follow(m_environment.steeringTriggers.get().waitingSummaryInFlight());
    follow(m_environment.steering.get().steeringErrors());
    follow(m_environment.steering.get().steeringSuggestions());
    follow(m_environment.steering.get().steeringInFlight());
    follow(m_environment.accountResume.get().resumeOnAnotherAccountErrors());
    follow(m_environment.favorites.get().starredSessions());
    follow(m_environment.savedServers.get().servers());
    follow(m_environment.sessionDirectory.get().sessionsByServerId());
    follow(m_environment.sessionDirectory.get().sessionLabelsByServerId());
    follow(m_environment.sessionDirectory.get().remoteHostnamesByServerId());
    follow(m_environment.workspaceList.get().workspaces());
    follow(m_environment.sessionTitles.get().liveSessionTitles());
    follow(m_environment.sessionTitles.get().restoredSessionTitles());
    follow(m_environment.sessionTitles.get().provisionalTitlesBySessionId());
}

// Gathers announcements: five within one turn of the event loop lead to a single pass. The zero
// timer runs it after the current call has returned, by when the change is stored, and having the
// card as its context drops it if the card is destroyed first.
void WaitingCard::scheduleRefresh() {
    if (std::exchange(m_refreshPending, true))
        return;
    QTimer::singleShot(0, this, &WaitingCard::refreshIfChanged);
}

// Most publications concern other sessions: redrawing every card for each costs the dashboard
// its frame.
void WaitingCard::refreshIfChanged() {
    // Cleared before reading, so an announcement made during the redraw schedules another pass
    // instead of being lost.
    m_refreshPending = false;
    const WaitingCardInputs current = inputs();
    if (current != m_shownInputs)
        redraw(current);
}

// Redraws without comparing, for the first drawing and for a replaced reference.
void WaitingCard::refresh() {
    redraw(inputs());
}

// Stores the snapshot first, so that later comparisons are made against what is on screen. Changes
// to the recommendation are followed last, after the widgets have been brought up to date, because
// that step may write into the draft.
void WaitingCard::redraw(const WaitingCardInputs& shown) {
    m_shownInputs = shown;
    const WaitingNeedSummary currentNeed = waitingNeedSummary(m_ref.state, shown.tail);
    const WaitingRecommendation current = recommendation();
    refreshHeader(shown);
    refreshRows(shown, currentNeed);
    refreshResponse(current);
    refreshControls();
    refreshResume();
    refreshExpansion();
    followChanges(current);
}

// A later recommendation fills a field that is still empty; the first one was appear()'s.
void WaitingCard::followChanges(const WaitingRecommendation& current) {
    if (!m_appeared || current.reply == m_lastRecommendedReply)
        return;
    // Updated even if the draft then stays as it is, so the same reply is not considered again on
    // the next redraw.
    m_lastRecommendedReply = current.reply;
    prefillIfNeeded();
}

void WaitingCard::refreshHeader(const WaitingCardInputs& shown) {
    m_dot->setInputs(shown.dot);
    m_goal->setFullText(shown.goal);
    style::setPlainToolTip(*m_goal, shown.goal);
    m_header->setAccessibleName(shown.goal);
    m_sleepMark->setVisible(shown.disconnected);
    if (shown.disconnected)
        style::setPlainToolTip(*m_sleepMark, shown.disconnectedHelp);
    m_preview->setRawText(shown.tail);
    m_preview->setSessionLabel(shown.goal);
}

void WaitingCard::refreshRows(const WaitingCardInputs& shown,
                              const WaitingNeedSummary& currentNeed) {
    m_serverName->setText(shown.serverName);
    m_headline->setText(currentNeed.headline);
    style::setColour(*m_headline, WaitingCardLabels::stateColour(m_ref.state));
    const auto& folder = shown.folder;
    const auto& active = shown.lastActive;
    m_folderRow->setVisible(folder.has_value());
    m_folder->setFullText(folder.value_or(QString()));
    m_clockRow->setVisible(active.has_value());
    m_lastActive->setText(active.value_or(QString()));
    // With neither a folder nor an activity time the whole row goes, because an empty but visible
    // one would still take up spacing in the column.
    m_detailRows->setVisible(folder || active);
    PresentedText::setLabelText(*m_body, bodyDetail());
    const bool quoted = currentNeed.quote && !currentNeed.quote->isEmpty();
    m_quoteBlock->setVisible(quoted);
    m_quoteCaption->setText(WaitingCardLabels::quoteCaption(m_ref.state));
    PresentedText::setLabelText(*m_quote, currentNeed.quote.value_or(QString()));
}

void WaitingCard::refreshExpansion() {
    const bool open = expanded();
    m_revealHint->setVisible(!open);
    // Compares both the state last aimed for and what is really visible, since the response area
    // also counts as invisible while the card itself is hidden. Even with nothing to switch, the
    // repaint is needed: the border depends on the session's state.
    if (open == m_shownExpanded && m_response->isVisible() == open) {
        update();
        return;
    }
    m_shownExpanded = open;
    if (!m_environment.animated) {
        m_response->setVisible(open);
        update();
        return;
    }
    // Fade and slide in from the top edge; leaving runs the same way backwards.
    m_responseAnimation->stop();
    // Shown in both directions, because a fade-out needs the area on screen while it runs.
    m_response->setVisible(true);
    m_responseAnimation->setStartValue(open ? 0.0 : 1.0);
    m_responseAnimation->setEndValue(open ? 1.0 : 0.0);
    m_responseAnimation->start();
    update();
}

void WaitingCard::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the border whole
    // and inside the widget: on a card 200 wide the path runs from 0.5 to 199.5 and the line
    // covers 0 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, style::cardFill(*this));
    QColor border = WaitingCardLabels::stateColour(m_ref.state);
    // An open card gets the stronger border, which is why refreshExpansion() asks for a repaint on
    // each of its paths.
    border.setAlphaF(expanded() ? 0.55 : 0.28);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

// Waits for the duration or until the card's token is cancelled, and returns normally in both
// cases. A caller cannot tell the two apart and carries on after either; exceptions other than a
// cancellation pass through.
QCoro::Task<void> WaitingCard::hold(std::chrono::milliseconds duration) {
    try {
        co_await m_environment.sleep(duration, m_lifetime);
    } catch (const CancellationError&) {
        // A wait cut short counts as over.
    }
}

} // namespace pelicarte
