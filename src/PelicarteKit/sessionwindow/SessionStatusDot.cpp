/*
 * Draws a round dot whose colour and accessible name both derive from one optional state.
 * setState() stores the state, renames the widget for screen readers and schedules a repaint;
 * paintEvent() then asks color() afresh, so palette greys are looked up at paint time.
 */
#include "PelicarteKit/sessionwindow/SessionStatusDot.h"

#include <QPainter>

namespace pelicarte {

namespace {

QString sessionStatusDotName(std::optional<AwaitingState> state) {
    if (!state)
        return SessionStatusDot::tr("No status");
    switch (*state) {
    case AwaitingState::agentBusy:
        return SessionStatusDot::tr("Working");
    case AwaitingState::agentAwaitingDecision:
        return SessionStatusDot::tr("Needs a decision");
    case AwaitingState::agentReady:
    // Whether the user is typing makes no difference here or in color(): both ready states share
    // one name and one green.
    case AwaitingState::agentReadyUserTyping:
        return SessionStatusDot::tr("Ready");
    case AwaitingState::shellAfterAgent:
        return SessionStatusDot::tr("Agent exited");
    }
    return {};
}

} // namespace

SessionStatusDot::SessionStatusDot(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setAccessibleName(sessionStatusDotName(m_state));
}

void SessionStatusDot::setState(std::optional<AwaitingState> state) {
    if (state == m_state)
        return;
    m_state = state;
    setAccessibleName(sessionStatusDotName(m_state));
    update();
}

QColor SessionStatusDot::color() const {
    if (!m_state)
        return palette().color(QPalette::Disabled, QPalette::WindowText);
    switch (*m_state) {
    case AwaitingState::agentBusy:
        return QColor(0x00, 0x7A, 0xFF);
    case AwaitingState::agentAwaitingDecision:
        return QColor(0xFF, 0x95, 0x00);
    case AwaitingState::agentReady:
    case AwaitingState::agentReadyUserTyping:
        return QColor(0x34, 0xC7, 0x59);
    // Shares its grey with the missing state, so only the accessible name tells the two apart.
    case AwaitingState::shellAfterAgent:
        return palette().color(QPalette::Disabled, QPalette::WindowText);
    }
    return {};
}

QSize SessionStatusDot::sizeHint() const {
    // Two pixels of margin on each side: 10 + 4 makes a 14 by 14 widget, and the ellipse spans 2
    // to 12, which leaves room for its antialiased edge.
    return {diameter + 4, diameter + 4};
}

void SessionStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(2, 2, diameter, diameter));
}

} // namespace pelicarte
