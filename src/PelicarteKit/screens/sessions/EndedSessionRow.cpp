/*
 * Shows one ended session as a focusable row with a painted dot and a Dismiss button that comes
 * and goes. Hover and focus handlers show the button at once, and on leaving they ask
 * revealDismiss whether another reason to show it remains. The button and the delete keys end in
 * the same dismissRequested signal; the row does not remove itself. Clicks on the row are not
 * handled here but by the event filter its section installs.
 */
#include "PelicarteKit/screens/sessions/EndedSessionRow.h"

#include "PelicarteKit/screens/sessions/MenuSymbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace endedsessionrow {
constexpr int dotSize = 8;
// Width reserved for the dot. The layout's left margin and paintEvent both use it, so the text
// stays clear of the dot if it changes.
constexpr int dotColumn = 18;
} // namespace endedsessionrow

EndedSessionRow::EndedSessionRow(const TmuxSession& session, const QString& displayLabel,
                                 QWidget* parent)
    : QFrame(parent), m_session(session), m_label(displayLabel),
      m_dismiss(new QPushButton(tr("Dismiss"), this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto* const line = new QHBoxLayout(this);
    // The left margin is 8 + 18 = 26, and the dot is painted inside it instead of being a widget
    // in the layout.
    line->setContentsMargins(8 + endedsessionrow::dotColumn, 6, 8, 6);
    line->setSpacing(10);
    auto* const texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* const label = new QLabel(displayLabel, this);
    label->setTextFormat(Qt::PlainText);
    auto* const hint = new QLabel(hintText(), this);
    QFont caption = hint->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    hint->setFont(caption);
    hint->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(label);
    texts->addWidget(hint);
    line->addLayout(texts, 1);
    m_dismiss->setIcon(MenuSymbols::icon(QStringLiteral("xmark"), QColor(Qt::white)));
    QPalette destructive = m_dismiss->palette();
    destructive.setColor(QPalette::Button, QColor(0xd7, 0x2c, 0x2c));
    destructive.setColor(QPalette::ButtonText, Qt::white);
    m_dismiss->setPalette(destructive);
    m_dismiss->setAccessibleName(tr("Dismiss ") + displayLabel);
    // Reachable with Tab, but a mouse click on it does not pull the keyboard focus away from where
    // it was.
    m_dismiss->setFocusPolicy(Qt::TabFocus);
    // Kept in the layout while hidden so the row does not jump when it shows.
    QSizePolicy keep = m_dismiss->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_dismiss->setSizePolicy(keep);
    m_dismiss->hide();
    line->addWidget(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, this, &EndedSessionRow::dismissRequested);
    setAccessibleName(displayLabel + tr(", Ended"));
    setToolTip(hintText());
}

QString EndedSessionRow::hintText() {
    return tr("Ended — the agent exited. Click to reconnect, or dismiss it with Dismiss or the "
              "Delete key.");
}

// Checks all three reasons together, because one ending does not end the others: the pointer may
// leave while the row keeps the focus, or Tab may move the focus from the row to the button, which
// must then stay visible.
void EndedSessionRow::revealDismiss() {
    m_dismiss->setVisible(underMouse() || hasFocus() || m_dismiss->hasFocus());
}

void EndedSessionRow::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    m_dismiss->show();
}

void EndedSessionRow::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    revealDismiss();
}

void EndedSessionRow::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    m_dismiss->show();
    update();
}

void EndedSessionRow::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    revealDismiss();
    update();
}

void EndedSessionRow::keyPressEvent(QKeyEvent* event) {
    // Backspace counts too, since the key labelled delete on Mac keyboards sends it. Returning
    // here keeps the key from reaching the base class, which would pass it on to the parent.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        Q_EMIT dismissRequested();
        return;
    }
    QFrame::keyPressEvent(event);
}

void EndedSessionRow::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe5, 0x39, 0x35));
    const qreal centreY = height() / 2.0;
    // The dot is centred in its column: 8 + (18 - 8) / 2 puts its left edge at 13, and in a row 40
    // high its top is at 16.
    painter.drawEllipse(QRectF(8 + (endedsessionrow::dotColumn - endedsessionrow::dotSize) / 2.0,
                               centreY - endedsessionrow::dotSize / 2.0, endedsessionrow::dotSize,
                               endedsessionrow::dotSize));
}

} // namespace pelicarte
