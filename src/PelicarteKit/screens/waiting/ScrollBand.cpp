/*
 * Computes a band three viewports high around the visible part and signals when it may have moved,
 * from scroll bar changes and from resize or show events of the viewport.
 */
#include "PelicarteKit/screens/waiting/ScrollBand.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace pelicarte {

ScrollBand::ScrollBand(QScrollArea& area) : QObject(&area), m_area(area) {
    QScrollBar* const bar = area.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ScrollBand::moved);
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollBand::moved);
    area.viewport()->installEventFilter(this);
}

QRect ScrollBand::band() const {
    const QRect viewport = m_area.viewport()->rect();
    const int top = m_area.verticalScrollBar()->value();
    // Scrolled to 1000 in a viewport 600 high, the band runs from 400 to 2200.
    return QRect(0, top - viewport.height(), viewport.width() + m_area.horizontalScrollBar()->value(),
                 3 * viewport.height());
}

bool ScrollBand::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        Q_EMIT moved();
    return QObject::eventFilter(watched, event);
}

} // namespace pelicarte
