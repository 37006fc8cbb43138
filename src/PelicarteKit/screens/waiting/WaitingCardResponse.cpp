/*
 * Builds the expandable reply area of a waiting card, keeps it in step with the model and sends
 * what the user writes. buildResponseArea() creates the widgets, and refreshResponse() then uses
 * them without null checks, so building must come first. "Use this" only fills the draft; a submit
 * runs through send(), which guards and starts the task, and runSend(), which waits for the result
 * and shows it for a while. Both work on the card's m_sending, m_sendFailed and m_sentConfirmation
 * flags.
 */
#include "PelicarteKit/screens/waiting/WaitingCard.h"

#include "PelicarteKit/agents/AgentCommandsAsking.h"
#include "PelicarteKit/dictation/DictationControlling.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/SessionContextEditor.h"
#include "PelicarteKit/screens/waiting/WaitingCardStyle.h"
#include "PelicarteKit/screens/waiting/WaitingReplyField.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/steering/SteeringTriggersAsking.h"
#include "PelicarteKit/steering/SteeringTriggersReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include "Kestrix/view/ColorConversions.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

namespace style = WaitingCardStyle;

struct ModelBlock {
    QWidget* frame;
    QLabel* body;
    QLabel* reason;
    QPushButton* use;
    QToolButton* refresh;
    QProgressBar* spinner;
};

// The recommendation and the suggestion share one purple frame: a header with the refresh
// control, the body, the reason and "Use this".
ModelBlock modelBlock(QWidget* parent, const QString& objectName, const QString& title) {
    auto* const frame = new QFrame(parent);
    frame->setObjectName(objectName);
    QColor fill = style::purple();
    fill.setAlphaF(0.08);
    // The selector names this frame, so the labels and buttons inside do not take the background;
    // HexArgb keeps the 0.08 alpha.
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                             .arg(objectName, fill.name(QColor::HexArgb)));
    auto* const column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto* const header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(style::symbol(frame, QStringLiteral("sparkles"), style::purple(), 12));
    auto* const heading = style::label(frame, style::captionScale, QFont::DemiBold);
    heading->setText(title);
    // Text colours are fitted to what really lies behind them, the purple tint laid over the
    // card's surface, rather than to the translucent fill alone.
    const QColor tinted = kestrix::ColorConversions::over(fill, style::surface(*parent));
    style::setColour(*heading, style::secondary(*parent), tinted);
    header->addWidget(heading);
    header->addStretch(1);
    header->addSpacing(4);
    auto* const refresh = new QToolButton(frame);
    refresh->setAutoRaise(true);
    refresh->setIcon(
        IconCatalogue::icon(QStringLiteral("arrow.clockwise"), style::secondary(*parent), 12));
    refresh->setAccessibleName(QObject::tr("Regenerate suggestion"));
    style::setPlainToolTip(*refresh, QObject::tr("Regenerate suggestion"));
    refresh->setFocusPolicy(Qt::StrongFocus);
    // Takes turns with the refresh button: refreshResponse() shows one or the other.
    auto* const spinner = style::spinner(frame, QObject::tr("Generating"));
    header->addWidget(refresh);
    header->addWidget(spinner);
    column->addLayout(header);
    auto* const body = style::label(frame, style::calloutScale);
    body->setWordWrap(true);
    // The cap is worked out from the label's font as it is now, so the font has to be set before.
    style::limitLines(*body, 4);
    column->addWidget(body);
    auto* const reason = style::label(frame, style::smallCaptionScale);
    reason->setWordWrap(true);
    style::setColour(*reason, style::tertiary(*parent), tinted);
    style::limitLines(*reason, 2);
    column->addWidget(reason);
    auto* const use = new QPushButton(QObject::tr("Use this"), frame);
    use->setFlat(true);
    use->setAccessibleName(QObject::tr("Use this"));
    QFont useFont = use->font();
    useFont.setPointSizeF(useFont.pointSizeF() * style::captionScale);
    useFont.setWeight(QFont::DemiBold);
    use->setFont(useFont);
    style::setColour(*use, IconCatalogue::accent(parent->palette()), tinted);
    column->addWidget(use, 0, Qt::AlignLeft);
    return {frame, body, reason, use, refresh, spinner};
}

// An empty reason hides the label, so it leaves no gap in the column.
void showReason(QLabel& label, const QString& reason) {
    label.setText(reason);
    label.setVisible(!reason.isEmpty());
}

} // namespace

// Creates the area hidden, with the reply blocks first and, on a detailed card, the context editor
// last. Other cards get no editor here, so m_contextEditor must be tested before use.
QWidget* WaitingCard::buildResponseArea() {
    m_response = new QWidget(this);
    m_response->setObjectName(QStringLiteral("waitingResponse"));
    auto* const column = new QVBoxLayout(m_response);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildTopBlocks(m_response));
    m_steeringNote = style::label(m_response, style::smallCaptionScale);
    m_steeringNote->setObjectName(QStringLiteral("waitingSteeringNote"));
    m_steeringNote->setWordWrap(true);
    style::setColour(*m_steeringNote, style::secondary(*this));
    column->addWidget(m_steeringNote);
    m_field = new WaitingReplyField(m_response);
    connect(m_field, &WaitingReplyField::submitted, this, [this] { send(draft()); });
    // textChanged also fires when code sets the text, so a filled-in suggestion updates the
    // controls and the expansion just as typing does.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        refreshControls();
        refreshExpansion();
    });
    column->addWidget(m_field);
    column->addWidget(buildControlRow(m_response));
    column->addWidget(buildResumeSection(m_response));
    if (m_detailed) {
        m_contextEditor = new SessionContextEditor(
            {m_environment.steering.get(), m_environment.steeringAsking.get(),
             m_environment.storageNotices.get(), m_environment.preferences.get(),
             m_environment.gatewaySession},
            m_ref, nullptr, m_response);
        column->addWidget(m_contextEditor);
    }
    m_responseFade = new QGraphicsOpacityEffect(m_response);
    m_responseFade->setOpacity(1.0);
    m_response->setGraphicsEffect(m_responseFade);
    // The fade drives the slide too: the area grows from the top edge as it appears.
    m_responseAnimation = new QPropertyAnimation(m_responseFade, "opacity", this);
    m_responseAnimation->setDuration(animationMilliseconds);
    m_responseAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_responseAnimation, &QPropertyAnimation::valueChanged, this,
            [this](const QVariant& value) {
                // Read again at each step because the contents may change meanwhile: with a full
                // height of 200, an opacity of 0.25 caps the area at 50 pixels.
                const int full = m_response->layout()->sizeHint().height();
                m_response->setMaximumHeight(static_cast<int>(full * value.toDouble()));
            });
    connect(m_responseAnimation, &QPropertyAnimation::finished, this, [this] {
        // The cap goes at the end so that the area can grow with later content. Visibility follows
        // m_shownExpanded as it stands now, so a collapsing area is hidden once its fade is over.
        // finished is not emitted when stop() cuts the run short.
        m_response->setMaximumHeight(QWIDGETSIZE_MAX);
        m_response->setVisible(m_shownExpanded);
    });
    m_response->hide();
    return m_response;
}

QWidget* WaitingCard::buildTopBlocks(QWidget* parent) {
    auto* const top = new QWidget(parent);
    auto* const column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    const ModelBlock recommended = modelBlock(top, QStringLiteral("waitingRecommendation"),
                                              tr("Recommended reply — edit or send as-is"));
    m_recommendationBlock = recommended.frame;
    m_recommendedText = recommended.body;
    m_recommendedReason = recommended.reason;
    m_useRecommendation = recommended.use;
    m_recommendationRefresh = recommended.refresh;
    m_recommendationSpinner = recommended.spinner;
    const ModelBlock suggestion =
        modelBlock(top, QStringLiteral("waitingSuggestion"), tr("Suggested reply"));
    m_suggestionBlock = suggestion.frame;
    m_suggestedText = suggestion.body;
    m_suggestedReason = suggestion.reason;
    m_useSuggestion = suggestion.use;
    m_suggestionRefresh = suggestion.refresh;
    m_suggestionSpinner = suggestion.spinner;
    // Reads the recommendation at the click, and puts it in the draft for editing rather than
    // sending it.
    connect(m_useRecommendation, &QPushButton::clicked, this,
            [this] { setDraft(recommendation().reply); });
    connect(m_useSuggestion, &QPushButton::clicked, this, [this] {
        // The suggestion may have gone or changed since it was drawn, so it is looked up again;
        // without one the draft stays as it is.
        if (const auto latest = m_environment.steering.get().latestSteeringSuggestion(
                m_ref.serverId, m_ref.sessionName, m_ref.socketName))
            setDraft(latest->text);
    });
    connect(m_recommendationRefresh, &QToolButton::clicked, this,
            &WaitingCard::regenerateSuggestion);
    connect(m_suggestionRefresh, &QToolButton::clicked, this, &WaitingCard::regenerateSuggestion);

    m_nudgeRow = new QWidget(top);
    auto* const nudgeRow = new QHBoxLayout(m_nudgeRow);
    nudgeRow->setContentsMargins(0, 0, 0, 0);
    nudgeRow->setSpacing(6);
    m_nudge = style::button(m_nudgeRow, tr("Suggest a reply"), QStringLiteral("sparkles"));
    m_nudge->setObjectName(QStringLiteral("waitingNudge"));
    m_nudge->setFlat(true);
    m_nudge->setIcon(IconCatalogue::icon(QStringLiteral("sparkles"), style::purple()));
    QFont nudgeFont = m_nudge->font();
    nudgeFont.setPointSizeF(nudgeFont.pointSizeF() * style::captionScale);
    nudgeFont.setWeight(QFont::DemiBold);
    m_nudge->setFont(nudgeFont);
    style::setColour(*m_nudge, style::purple());
    m_nudgeSpinner = style::spinner(m_nudgeRow, tr("Generating"));
    nudgeRow->addWidget(m_nudge);
    nudgeRow->addWidget(m_nudgeSpinner);
    nudgeRow->addStretch(1);
    connect(m_nudge, &QPushButton::clicked, this, &WaitingCard::regenerateSuggestion);

    column->addWidget(m_recommendationBlock);
    column->addWidget(m_suggestionBlock);
    column->addWidget(m_nudgeRow);
    return top;
}

// Shows the block that current.block names, if it is one of these three, and hides the others. The
// busy state is applied to the controls of hidden blocks as well, so a block shown later is
// already right.
void WaitingCard::refreshResponse(const WaitingRecommendation& current) {
    using Block = WaitingRecommendation::Block;
    const bool busy = refreshInFlight();
    m_recommendationBlock->setVisible(current.block == Block::recommendation);
    m_suggestionBlock->setVisible(current.block == Block::suggestion);
    m_nudgeRow->setVisible(current.block == Block::nudge);
    for (QToolButton* refresh : {m_recommendationRefresh, m_suggestionRefresh})
        refresh->setVisible(!busy);
    for (QProgressBar* spinner : {m_recommendationSpinner, m_suggestionSpinner, m_nudgeSpinner})
        spinner->setVisible(busy);
    m_nudge->setText(busy ? tr("Thinking…") : tr("Suggest a reply"));
    // The accessible name was fixed when the button was made, so it has to follow the text.
    m_nudge->setAccessibleName(m_nudge->text());
    m_nudge->setEnabled(!busy);

    if (current.block == Block::recommendation) {
        m_recommendedText->setText(current.reply);
        showReason(*m_recommendedReason, current.reason);
    }
    const auto suggestion = m_environment.steering.get().latestSteeringSuggestion(
        m_ref.serverId, m_ref.sessionName, m_ref.socketName);
    // The block choice and this lookup are separate reads, so the suggestion is tested too;
    // without it the labels keep their earlier texts.
    if (current.block == Block::suggestion && suggestion) {
        // A suggestion without text picks a numbered option: a selectionNumber of 2 reads "Choose
        // option 2".
        m_suggestedText->setText(suggestion->text.isEmpty()
                                     ? tr("Choose option ") +
                                           QString::number(suggestion->selectionNumber.value_or(0))
                                     : suggestion->text);
        showReason(*m_suggestedReason, suggestion->reason);
        // With no text there is nothing to put in the draft.
        m_useSuggestion->setVisible(!suggestion->text.isEmpty());
    }
    const auto note = steeringNote();
    m_steeringNote->setVisible(note.has_value());
    m_steeringNote->setText(note.value_or(QString()));
}

// The nudge and both refresh buttons end here. A session that has a decision summary gets that
// regenerated; otherwise the steering suggestion is. An absent state counts as awaiting a
// decision.
void WaitingCard::regenerateSuggestion() {
    const AwaitingState state = m_ref.state.value_or(AwaitingState::agentAwaitingDecision);
    if (m_environment.steeringTriggers.get().waitingDecisionSummary(
            m_ref.serverId, m_ref.sessionName, m_ref.socketName))
        m_environment.steeringTriggersAsking.get().regenerateWaitingDecisionSummary(
            m_ref.serverId, m_ref.sessionName, m_ref.socketName, state);
    else
        m_environment.steeringAsking.get().regenerateSteeringSuggestion(
            m_ref.serverId, m_ref.sessionName, m_ref.socketName, state);
}

void WaitingCard::send(const QString& text) {
    const QString trimmed = text.trimmed();
    // Blank text and a second submit during a send are dropped, which keeps one send in flight per
    // card.
    if (trimmed.isEmpty() || m_sending)
        return;
    m_sending = true;
    m_sendFailed = false;
    m_sentConfirmation = false;
    // Settled before the task starts, so a recommendation that changes meanwhile cannot alter what
    // this reply means.
    const std::optional<qint64> selection = recommendation().selectionFor(trimmed);
    refreshControls();
    // The task holds a QPointer because the card may be deleted before it runs.
    TaskHandle::start([self = QPointer<WaitingCard>(this), trimmed,
                       selection](CancellationToken) -> QCoro::Task<void> {
        if (self)
            co_await self->runSend(trimmed, selection);
    });
}

// The text comes by value so that it lives in the coroutine's frame while it is suspended. After
// each co_await, and after a signal whose receiver may delete the card, self is tested before a
// member is touched.
QCoro::Task<void> WaitingCard::runSend(QString text, std::optional<qint64> selection) {
    const QPointer<WaitingCard> self(this);
    // A copy, so the names passed to the command outlive the card and any later change of m_ref.
    const SessionRef target = m_ref;
    AgentCommandsAsking& commands = m_environment.agentCommands.get();
    InstructionSendResult result = InstructionSendResult::cancelled;
    if (selection) {
        // A reply that matches an option goes out as its number alone: a selection of 2 sends 2,
        // and the text is not used.
        const SelectionDigitSendResult picked = co_await commands.sendSelectionDigit(
            target.serverId, target.sessionName, target.socketName, static_cast<int>(*selection));
        // Outcomes other than sent and failed count as cancelled, which later shows neither a
        // confirmation nor a failure.
        result = picked == SelectionDigitSendResult::sent     ? InstructionSendResult::sent
                 : picked == SelectionDigitSendResult::failed ? InstructionSendResult::failed
                                                              : InstructionSendResult::cancelled;
    } else {
        result = co_await commands.sendInstruction(target.serverId, target.sessionName,
                                                   target.socketName, text, {});
    }
    if (!self)
        co_return;
    m_sending = false;
    if (result == InstructionSendResult::sent) {
        m_sentConfirmation = true;
        // Only a sent reply empties the draft; after a failure or a cancel this code leaves it for
        // another try.
        setDraft(QString());
        Q_EMIT acted();
        if (!self)
            co_return;
    } else if (result != InstructionSendResult::cancelled) {
        m_sendFailed = true;
    }
    // Draws the outcome; the second refresh, after the hold, takes it away again.
    refresh();
    co_await hold(outcomeHold);
    if (!self)
        co_return;
    m_sentConfirmation = false;
    m_sendFailed = false;
    refresh();
}

} // namespace pelicarte
