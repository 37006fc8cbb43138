#include "PelicarteKit/screens/sessions/QuietRowFrame.h"

#include <QEvent>

#include <algorithm>

namespace pelicarte {

QuietRowFrame::QuietRowFrame(QWidget* parent) : QFrame(parent), m_body(new QWidget(this)) {}

QuietRowFrame::Hints QuietRowFrame::bodyHints() const {
    const QMargins margins = contentsMargins();
    const QSize around(margins.left() + margins.right(), margins.top() + margins.bottom());
    return {m_body->sizeHint() + around, m_body->minimumSizeHint() + around};
}

const QuietRowFrame::Hints& QuietRowFrame::hints() const {
    if (!m_hints)
        m_hints = bodyHints();
    return *m_hints;
}

QSize QuietRowFrame::sizeHint() const {
    return hints().size;
}

QSize QuietRowFrame::minimumSizeHint() const {
    return hints().minimum;
}

bool QuietRowFrame::moves(const Hints& now) const {
    const Hints& told = hints();
    return now.size.height() != told.size.height() ||
           now.minimum.height() != told.minimum.height() ||
           now.minimum.width() > std::max(width(), told.minimum.width());
}

// The body, laid out again (also when it is shown after changes made while hidden), asks its
// parent to be: only a row that moves goes on to the list.
bool QuietRowFrame::event(QEvent* event) {
    if (event->type() != QEvent::LayoutRequest)
        return QFrame::event(event);
    const Hints now = bodyHints();
    if (moves(now)) {
        m_hints = now;
        updateGeometry();
    }
    return true;
}

bool QuietRowFrame::inView() const {
    if (!isVisible())
        return true;
    QRect seen = rect();
    for (const QWidget* w = this; !w->isWindow(); w = w->parentWidget()) {
        seen.translate(w->pos());
        seen &= w->parentWidget()->rect();
        if (seen.isEmpty())
            return false;
    }
    return true;
}

void QuietRowFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_body->setGeometry(contentsRect());
}

} // namespace pelicarte
