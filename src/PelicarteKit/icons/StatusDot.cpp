/*
 * Turns a session's state, row kind and sub-agent facts into a small painted glyph, a tooltip and
 * an accessible name. shape() picks the symbol and shapeColor() its colour; paintEvent() draws
 * them in a fixed square frame, then adds a ring and a count badge. New facts enter through
 * setInputs(), which refreshes the texts, asks for a new layout only when the width changes, and
 * schedules a repaint. badgeWidth() ties sizeHint() to paintBadge(), so the space asked for
 * matches what is drawn.
 */
#include "PelicarteKit/icons/StatusDot.h"

#include "PelicarteKit/icons/IconCatalogue.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace pelicarte {

namespace {

// Pixels between the frame and the badge. sizeHint() reserves this gap and paintBadge() skips it,
// so both must use the same value.
constexpr int statusDotSpacing = 3;

// A sampled state wins over the row kind, which is read only when there is no state. An active row
// without a state gives an empty sentence, and tooltip() allows for that.
QString statusDotBaseSentence(const StatusDot::Inputs& inputs) {
    if (inputs.state)
        return StatusDot::stateSentence(*inputs.state);
    switch (inputs.rowKind) {
    case SessionRowKind::exitedAgent:
        return StatusDot::tr("The assistant here has exited, but its conversation was saved — "
                             "reopen to pick it back up.");
    case SessionRowKind::emptyPoolShell:
        return StatusDot::tr("An empty spare shell — no assistant has run here. Safe to reuse or "
                             "close.");
    case SessionRowKind::active:
        break;
    }
    return {};
}

// The running flag can be set while the count is 0, and the sentence then names no number. A count
// of 1 gives "1 sub-agent still running in the background — don't close this session yet." The
// spaces between the parts are inside the translated pieces, so translations must keep them.
QString statusDotSubagentSentence(int count) {
    QString sentence;
    if (count < 1)
        sentence = StatusDot::tr("Sub-agents are still running in the background");
    else
        sentence = QString::number(count) +
                   (count == 1 ? StatusDot::tr(" sub-agent") : StatusDot::tr(" sub-agents")) +
                   StatusDot::tr(" still running in the background");
    return sentence + StatusDot::tr(" — don't close this session yet.");
}

// Used both to measure the number in badgeWidth() and to draw it in paintBadge(); different fonts
// would make the box too narrow or too wide.
QFont statusDotBadgeFont() {
    QFont font;
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

StatusDot::StatusDot(const Inputs& inputs, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // With a fixed policy the layout gives exactly sizeHint(), so a change of width reaches the
    // row only through updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_inputs = inputs;
    setToolTip(tooltip(m_inputs));
    setAccessibleName(toolTip());
}

void StatusDot::setInputs(const Inputs& inputs) {
    if (inputs == m_inputs)
        return;
    // Measured before m_inputs is replaced, because sizeHint() reads the badge count from it.
    // Going from a count of 0 to 3 widens the hint from 18 to 18 + 3 + the badge; going from 3 to
    // 0 takes that back.
    const QSize before = sizeHint();
    m_inputs = inputs;
    setToolTip(tooltip(m_inputs));
    setAccessibleName(toolTip());
    // Only a badge that comes, goes or widens moves the row's parts.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

// Each known state has its shape, whatever the row kind says. Without a state, an exited agent
// gets the same broken plug as shellAfterAgent, and an active row gets the placeholder, which
// paints nothing.
StatusDot::Shape StatusDot::shape(const Inputs& inputs) {
    if (inputs.state) {
        switch (*inputs.state) {
        case AwaitingState::agentBusy:
            return Shape::gear;
        case AwaitingState::agentAwaitingDecision:
            return Shape::square;
        case AwaitingState::agentReady:
        case AwaitingState::agentReadyUserTyping:
            return Shape::check;
        case AwaitingState::shellAfterAgent:
            return Shape::brokenPlug;
        }
    }
    switch (inputs.rowKind) {
    case SessionRowKind::exitedAgent:
        return Shape::brokenPlug;
    case SessionRowKind::emptyPoolShell:
        return Shape::hollowCircle;
    case SessionRowKind::active:
        break;
    }
    return Shape::placeholder;
}

// These sentences name colours in words, so a change in shapeColor() or in the state's shape needs
// a matching change here and in the translations.
QString StatusDot::stateSentence(AwaitingState state) {
    switch (state) {
    case AwaitingState::agentBusy:
        return tr("Blue dot — the agent is actively working. Nothing for you to do; leave it "
                  "running.");
    case AwaitingState::agentAwaitingDecision:
        return tr("Orange square — the session is waiting on YOU. It is blocked on something it "
                  "cannot decide by itself: a permission prompt, a yes/no question, a “press any "
                  "key” screen, or an account rate-limit screen. Open the session to unblock it. "
                  "Orange means “needs you” in general — it does not by itself mean the account "
                  "is rate-limited; that is only one of the things that can cause it.");
    case AwaitingState::agentReady:
        return tr("Green dot — the agent finished its last task and is ready for your next "
                  "instruction.");
    case AwaitingState::agentReadyUserTyping:
        return tr("Green dot — the agent is ready, and you have already started typing a reply.");
    case AwaitingState::shellAfterAgent:
        return tr("Broken-plug marker — the agent quit or the connection dropped. Reopen the "
                  "session to reconnect it.");
    }
    return {};
}

QString StatusDot::tooltip(const Inputs& inputs) {
    const QString base = statusDotBaseSentence(inputs);
    if (!inputs.hasRunningSubagents)
        return base;
    const QString subagents = statusDotSubagentSentence(inputs.subagentCount);
    // Joins the two sentences with one space, but leaves the space out when there is no base
    // sentence, as for an active row with no state.
    return base.isEmpty() ? subagents : base + QLatin1Char(' ') + subagents;
}

QColor StatusDot::shapeColor(Shape shape, const QPalette& palette) {
    switch (shape) {
    case Shape::gear:
        return QColor(0x00, 0x7A, 0xFF);
    case Shape::square:
        return QColor(0xFF, 0x95, 0x00);
    case Shape::check:
        return QColor(0x34, 0xC7, 0x59);
    // This red colours only the small cross; paintShape() draws the plug itself in the palette's
    // placeholder colour.
    case Shape::brokenPlug:
        return QColor(0xFF, 0x3B, 0x30);
    case Shape::hollowCircle: {
        QColor secondary = palette.color(QPalette::PlaceholderText);
        // Replaces the alpha of the palette colour rather than scaling it, so the circle is half
        // transparent in any theme.
        secondary.setAlphaF(0.5);
        return secondary;
    }
    case Shape::placeholder:
        break;
    }
    return Qt::transparent;
}

// Zero means no badge, and sizeHint() then leaves out the gap as well. Otherwise the width is that
// of the digits plus 8, which leaves 4 pixels on each side of the centred number: digits 10 wide
// make a badge of 18.
int StatusDot::badgeWidth() const {
    if (m_inputs.subagentCount < 1)
        return 0;
    return QFontMetrics(statusDotBadgeFont())
               .horizontalAdvance(QString::number(m_inputs.subagentCount)) +
           8;
}

QSize StatusDot::sizeHint() const {
    const int badge = badgeWidth();
    return {frameSize + (badge > 0 ? statusDotSpacing + badge : 0), frameSize};
}

void StatusDot::paintShape(QPainter& painter, const QRectF& frame) const {
    const Shape drawn = shape(m_inputs);
    const QColor color = shapeColor(drawn, palette());
    const QPointF centre = frame.center();
    switch (drawn) {
    case Shape::gear:
        IconCatalogue::paint(painter, QRectF(centre - QPointF(6.5, 6.5), QSizeF(13, 13)),
                             QStringLiteral("gearshape.fill"), color);
        break;
    case Shape::square: {
        QPainterPath path;
        path.addRoundedRect(QRectF(centre - QPointF(5, 5), QSizeF(10, 10)), 1.5, 1.5);
        painter.fillPath(path, color);
        break;
    }
    case Shape::check:
        IconCatalogue::paint(painter, QRectF(centre - QPointF(6.5, 6.5), QSizeF(13, 13)),
                             QStringLiteral("checkmark.circle.fill"), color);
        break;
    case Shape::brokenPlug:
        // The plug goes first, so that the cross painted next lies on top of it.
        IconCatalogue::paint(painter, QRectF(centre - QPointF(6, 6), QSizeF(12, 12)),
                             QStringLiteral("powerplug.fill"),
                             palette().color(QPalette::PlaceholderText));
        // Centres the 9-pixel cross 4 pixels right of and below the middle. With the frame's
        // centre at 9, the box runs from 8.5 to 17.5 and stays inside the 18-pixel frame.
        IconCatalogue::paint(painter, QRectF(centre + QPointF(4 - 4.5, 4 - 4.5), QSizeF(9, 9)),
                             QStringLiteral("xmark.circle.fill"), color);
        break;
    case Shape::hollowCircle:
        painter.setPen(QPen(color, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(centre - QPointF(4.5, 4.5), QSizeF(9, 9)));
        break;
    case Shape::placeholder:
        break;
    }
}

void StatusDot::paintBadge(QPainter& painter) const {
    // Starts at x = 18 + 3 = 21; the 13-pixel height is centred on the frame, at y = (18 - 13) / 2
    // = 2.5.
    const QRectF box(frameSize + statusDotSpacing, (frameSize - 13) / 2.0, badgeWidth(), 13);
    QColor fill = palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(0.18);
    QPainterPath path;
    path.addRoundedRect(box, 3, 3);
    painter.fillPath(path, fill);
    painter.setFont(statusDotBadgeFont());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(box, Qt::AlignCenter, QString::number(m_inputs.subagentCount));
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, frameSize, frameSize);
    paintShape(painter, frame);
    // The ring follows the flag and the badge follows the count, so either can appear without the
    // other.
    if (m_inputs.hasRunningSubagents) {
        // Pen and brush are set anew, since paintShape() may have changed them. The 2-pixel stroke
        // lies half outside the 16-pixel circle, so the ring is 18 pixels across and just fills
        // the frame.
        painter.setPen(QPen(shapeColor(Shape::gear, palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(frame.center() - QPointF(8, 8), QSizeF(16, 16)));
    }
    if (m_inputs.subagentCount >= 1)
        paintBadge(painter);
}

} // namespace pelicarte
