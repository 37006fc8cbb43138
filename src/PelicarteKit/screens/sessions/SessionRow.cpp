/*
 * Draws one session's row and redraws only what changed. New inputs enter through setInputs, which
 * draws them at once or, while the row is out of view, keeps them and remembers in m_drawn what is
 * still on screen. Move, resize and show events then call drawKept to catch up. Both ways lead to
 * draw, which compares old with new and passes the difference to applyInputs. The age runs apart
 * from this, on a single-shot timer that refreshAge sets again from the row's clock.
 */
#include "PelicarteKit/screens/sessions/SessionRow.h"

#include "PelicarteKit/icons/StatusDot.h"
#include "PelicarteKit/screens/pane/TerminalPreviewButton.h"
#include "PelicarteKit/screens/sessions/AgentBadge.h"
#include "PelicarteKit/screens/sessions/AttachmentBadge.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sessions/PresentedText.h"
#include "PelicarteKit/screens/sessions/SessionRowElapsed.h"
#include "PelicarteKit/screens/sessions/SocketBadge.h"
#include "PelicarteKit/ui/StaleSnapshotBanner.h"

#include "Kestrix/view/ColorConversions.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace pelicarte {

namespace {

constexpr qint64 sessionRowMinuteMs = 60'000;

// Replaces only the text role of the label's own palette. The colour is adjusted against under, so
// callers must pass the background the label is really read on.
void setCaptionColour(QWidget& label, const QColor& colour, const QColor& under) {
    QPalette colours = label.palette();
    colours.setColor(QPalette::WindowText, kestrix::ColorConversions::readableText(colour, under));
    label.setPalette(colours);
}

QLabel* sessionRowCaption(QWidget* parent) {
    auto* const label = new QLabel(parent);
    // Session names reach these labels, and QLabel's automatic detection would render one that
    // looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont caption = label->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    label->setFont(caption);
    return label;
}

// The inputs less the session's facts that the row never draws (its window count, activity
// time, title, command and tmux id) and the tail that only the peek holds: a new listing that
// moves only those redraws nothing.
SessionRow::Inputs sessionRowDrawnInputs(SessionRow::Inputs inputs) {
    inputs.peekRawText.reset();
    // Starts from an empty session and copies in the facts that are drawn. If the row comes to
    // draw another session field, it must be copied here too, or a change to that field alone
    // would redraw nothing.
    TmuxSession drawn;
    drawn.name = inputs.session.name;
    drawn.socketName = inputs.session.socketName;
    drawn.isAttached = inputs.session.isAttached;
    drawn.createdAt = inputs.session.createdAt;
    inputs.session = drawn;
    return inputs;
}

} // namespace

SessionRow::SessionRow(const Inputs& inputs, const Clock& clock, QWidget* parent)
    : QuietRowFrame(parent), m_inputs(inputs), m_clock(clock) {
    setObjectName(QStringLiteral("sessionRow"));
    setFocusPolicy(Qt::StrongFocus);
    m_ageTimer = new QTimer(this);
    m_ageTimer->setSingleShot(true);
    // A coarse timer may be off by 5 %, about three seconds in a minute, and the age would turn
    // visibly late.
    m_ageTimer->setTimerType(Qt::PreciseTimer);
    connect(m_ageTimer, &QTimer::timeout, this, &SessionRow::refreshAge);
    // The timer must exist by now and the parts before the next call: applyInputs without a
    // previous state sets every part and ends in refreshAge.
    buildLayout();
    applyInputs(nullptr);
}

void SessionRow::buildLayout() {
    auto* const row = new QHBoxLayout(&body());
    row->setContentsMargins(8, 6, 8, 6);
    auto* const column = new QVBoxLayout;
    column->setSpacing(2);
    // Kept as a member because applySocketBadge inserts into this line later.
    auto* const first = m_firstLine = new QHBoxLayout;
    first->setSpacing(6);
    m_dot = new StatusDot({}, this);
    m_label = new ElidingLabel(Qt::ElideMiddle, this);
    QFont headline = m_label->font();
    headline.setWeight(QFont::DemiBold);
    m_label->setFont(headline);
    m_agentBadge = new AgentBadge(AgentKind::unknown, AgentBadge::Style::compact, this);
    first->addWidget(m_dot);
    first->addWidget(m_label);
    first->addWidget(m_agentBadge);
    first->addStretch(1);
    column->addLayout(first);
    auto* const second = new QHBoxLayout;
    second->setSpacing(4);
    m_word = sessionRowCaption(this);
    m_age = sessionRowCaption(this);
    m_tmuxName = sessionRowCaption(this);
    second->addWidget(m_word);
    second->addWidget(m_age);
    second->addWidget(m_tmuxName);
    second->addStretch(1);
    column->addLayout(second);
    m_lastOutput = new ElidingLabel(Qt::ElideRight, this);
    m_lastOutput->setFont(m_word->font());
    column->addWidget(m_lastOutput);
    row->addLayout(column, 1);
    row->addStretch(0);
    // Needs all four caption labels, so it comes after the last of them is made.
    applyCaptionColours();
    m_peek = new TerminalPreviewButton(std::nullopt, {}, this);
    m_attachment = new AttachmentBadge(false, this);
    row->addWidget(m_peek);
    row->addWidget(m_attachment);
}

// A list of a thousand rows shows a few: the others keep their inputs, their parts neither
// measured nor marked for painting until they come into view.
void SessionRow::setInputs(const Inputs& inputs) {
    // Keeps the oldest undrawn state. If A is on screen and B then C arrive out of view, m_drawn
    // stays A, and the row later compares A with C; had A come back instead of C, nothing would be
    // redrawn.
    const Inputs drawn = m_drawn.value_or(m_inputs);
    const bool described = sessionRowDrawnInputs(inputs) != sessionRowDrawnInputs(m_inputs);
    m_inputs = inputs;
    if (inView()) {
        // Emptied before drawing, since a resize caused by the drawing calls drawKept, which must
        // then find nothing left to do.
        m_drawn.reset();
        draw(drawn);
        return;
    }
    m_drawn = drawn;
    if (described)
        describe();
}

void SessionRow::drawKept() {
    // The exchange empties m_drawn before draw runs, for the same reason as in setInputs; the old
    // value lives until draw returns.
    if (m_drawn && inView())
        draw(*std::exchange(m_drawn, std::nullopt));
}

// A change in the peek's text alone goes straight to its button and leaves the rest of the row
// untouched.
void SessionRow::draw(const Inputs& drawn) {
    if (sessionRowDrawnInputs(m_inputs) != sessionRowDrawnInputs(drawn))
        applyInputs(&drawn);
    else if (m_inputs.peekRawText != drawn.peekRawText)
        m_peek->setRawText(m_inputs.peekRawText);
}

void SessionRow::applySocketBadge() {
    const auto& socket = m_inputs.session.socketName;
    // An absent socket name and an empty one both mean no badge.
    const bool wanted = socket && !socket->isEmpty();
    if (m_socketBadge && (!wanted || m_socketBadge->text() != *socket)) {
        // The badge takes its name at construction, so another name needs a new badge. The pointer
        // is cleared for the creation test below.
        delete m_socketBadge;
        m_socketBadge = nullptr;
    }
    if (wanted && !m_socketBadge) {
        m_socketBadge = new SocketBadge(*socket, this);
        m_firstLine->insertWidget(m_firstLine->indexOf(m_agentBadge) + 1, m_socketBadge);
    }
}

// Each part is set again only when what it shows changed: a badge's tint, for one, repaints it.
void SessionRow::applyInputs(const Inputs* previous) {
    const Inputs& in = m_inputs;
    // Without a previous state this is true before part is ever called on the null pointer.
    const auto changed = [&](auto part) { return !previous || part(in) != part(*previous); };
    m_dot->setInputs({.state = in.status, .rowKind = SessionRowKind::active});
    m_label->setFullText(in.displayLabel);
    if (changed([](const Inputs& i) { return i.agentKind; }))
        m_agentBadge->setKind(in.agentKind);
    applySocketBadge();
    if (changed([](const Inputs& i) { return std::pair(i.status, i.staleSince); }))
        applyStatusWord();
    // A label equal to the tmux name would otherwise show the same text twice.
    const bool showsName = in.displayLabel != in.session.name;
    m_tmuxName->setVisible(showsName);
    m_tmuxName->setText(QStringLiteral("• ") + in.session.name);
    const bool hasOutput = in.lastOutputLine && !in.lastOutputLine->isEmpty();
    m_lastOutput->setVisible(hasOutput);
    m_lastOutput->setFullText(hasOutput ? *in.lastOutputLine : QString());
    m_peek->setVisible(in.showsPeek);
    if (changed([](const Inputs& i) { return i.peekRawText; }))
        m_peek->setRawText(in.peekRawText);
    m_peek->setSessionLabel(in.displayLabel);
    if (changed([](const Inputs& i) { return i.session.isAttached; }))
        m_attachment->setAttached(in.session.isAttached);
    describe();
    // The age timer turns the age over at each minute; a thousand rows restarting theirs at every
    // sweep kept the GUI thread reordering its timers.
    if (changed([](const Inputs& i) { return i.session.createdAt; }))
        refreshAge();
}

// Reads m_inputs, never m_drawn, so out of view the tooltip and accessible name can be ahead of
// the painted parts.
void SessionRow::describe() {
    const Inputs& in = m_inputs;
    PresentedText::setToolTip(*this, rowHelp(in));
    const QString state = in.status ? shownStatusWord(in) : QString();
    setAccessibleName(state.isEmpty() ? in.displayLabel : in.displayLabel + tr(", ") + state);
}

void SessionRow::applyStatusWord() {
    const Inputs& in = m_inputs;
    m_word->setVisible(in.status.has_value());
    if (!in.status)
        return;
    m_word->setText(shownStatusWord(in));
    applyStatusWordColour(captionUnder());
}

// The list paints the desktop's window colour; a selected row tints it.
QColor SessionRow::captionUnder() const {
    // Laying the row's colour over the application's gives the resulting background even where the
    // selection tint is translucent.
    return kestrix::ColorConversions::over(palette().color(QPalette::Window),
                                           QApplication::palette().color(QPalette::Window));
}

void SessionRow::applyCaptionColours() {
    const QColor under = captionUnder();
    const QColor caption = palette().color(QPalette::PlaceholderText);
    QColor faint = caption;
    faint.setAlphaF(0.7);
    setCaptionColour(*m_age, caption, under);
    setCaptionColour(*m_lastOutput, caption, under);
    setCaptionColour(*m_tmuxName, faint, under);
    applyStatusWordColour(under);
}

// Only the word's colour follows the state; a snapshot's is dimmed, as it may no longer hold.
void SessionRow::applyStatusWordColour(const QColor& under) {
    // False without a status too, which keeps the optional below from being read while empty;
    // applyCaptionColours calls this in either case.
    const bool current = m_inputs.status && !m_inputs.staleSince;
    setCaptionColour(*m_word,
                     current ? statusColor(*m_inputs.status)
                             : palette().color(QPalette::PlaceholderText),
                     under);
}

void SessionRow::changeEvent(QEvent* event) {
    QuietRowFrame::changeEvent(event);
    // A selection tints the row; the captions follow (none yet while it is being built).
    if (event->type() == QEvent::PaletteChange && m_word)
        applyCaptionColours();
}

// The list moves a row into view as rows above it come and go, and shows it again with its page.
void SessionRow::moveEvent(QMoveEvent* event) {
    QuietRowFrame::moveEvent(event);
    drawKept();
}

void SessionRow::resizeEvent(QResizeEvent* event) {
    QuietRowFrame::resizeEvent(event);
    drawKept();
}

void SessionRow::showEvent(QShowEvent* event) {
    QuietRowFrame::showEvent(event);
    drawKept();
}

QString SessionRow::statusWord(AwaitingState state) {
    switch (state) {
    case AwaitingState::agentBusy:
        return tr("Working…");
    case AwaitingState::agentAwaitingDecision:
        return tr("Waiting for your input");
    case AwaitingState::agentReady:
        return tr("Done");
    case AwaitingState::agentReadyUserTyping:
        return tr("You're typing…");
    case AwaitingState::shellAfterAgent:
        return tr("Attention needed");
    }
    // Reached only by a value the switch does not list, which then shows no word.
    return {};
}

// Serves both the visible word and the accessible name, so the two agree.
QString SessionRow::shownStatusWord(const Inputs& inputs) {
    if (!inputs.status)
        return {};
    const QString word = statusWord(*inputs.status);
    return inputs.staleSince
               ? word + QLatin1Char(' ') + StaleSnapshotBanner::asOf(*inputs.staleSince)
               : word;
}

QColor SessionRow::statusColor(AwaitingState state) {
    switch (state) {
    case AwaitingState::agentBusy:
        return QColor(0x00, 0x7A, 0xFF);
    case AwaitingState::agentAwaitingDecision:
        return QColor(0xFF, 0x95, 0x00);
    case AwaitingState::agentReady:
    case AwaitingState::agentReadyUserTyping:
        return QColor(0x34, 0xC7, 0x59);
    case AwaitingState::shellAfterAgent:
        return QColor(0xFF, 0x3B, 0x30);
    }
    return {};
}

QString SessionRow::rowHelp(const Inputs& inputs) {
    QStringList lines{inputs.displayLabel};
    if (inputs.status)
        lines << StatusDot::stateSentence(*inputs.status);
    // The snapshot's time qualifies the state, so it is left out when there is no state.
    if (inputs.status && inputs.staleSince)
        lines << StaleSnapshotBanner::message(*inputs.staleSince);
    if (inputs.lastOutputLine && !inputs.lastOutputLine->isEmpty())
        lines << tr("Last output: ") + *inputs.lastOutputLine;
    return lines.join(QLatin1Char('\n'));
}

QString SessionRow::ageText(const std::optional<QDateTime>& createdAt, const QDateTime& now) {
    if (!createdAt)
        return {};
    const qint64 seconds = createdAt->secsTo(now);
    // Covers a creation time in the future as well, where seconds is negative. 59 seconds gives
    // nothing, 125 gives "• 2m".
    if (seconds < 60)
        return {};
    return QStringLiteral("• ") + sessionRowFormattedElapsed(static_cast<double>(seconds));
}

QString SessionRow::shownAge() const {
    // isHidden tells whether the label itself was hidden; isVisible would also be false while the
    // row's page is not shown.
    return m_age->isHidden() ? QString() : m_age->text();
}

void SessionRow::refreshAge() {
    // A row that loses its creation time returns early below and must not leave an old turn
    // pending.
    m_ageTimer->stop();
    const auto& createdAt = m_inputs.session.createdAt;
    // Read once for both text and schedule, so they cannot fall on different sides of a minute.
    const QDateTime now = m_clock.now();
    const QString age = ageText(createdAt, now);
    m_age->setText(age);
    m_age->setHidden(age.isEmpty());
    if (!createdAt)
        return;
    // The schedule is anchored at the creation time: fire at the next whole minute of age.
    const qint64 ageMs = createdAt->msecsTo(now);
    // An age of 150,000 ms waits 30,000; exactly 120,000 waits a full 60,000, never zero. A
    // creation 5,000 ms ahead waits 65,000, until the first minute of age.
    const qint64 untilNext =
        ageMs < 0 ? -ageMs + sessionRowMinuteMs : sessionRowMinuteMs - (ageMs % sessionRowMinuteMs);
    // Only a creation time in the future can reach this cap of one day. It keeps the wait within
    // int, and the early firing just computes the rest anew.
    m_ageTimer->start(static_cast<int>(qMin<qint64>(untilNext, sessionRowMinuteMs * 60 * 24)));
}

} // namespace pelicarte
