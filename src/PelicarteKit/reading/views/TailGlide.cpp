/*
 * Animates a scroll bar's value to its maximum with one reusable animation; the maximum is read
 * when a glide starts, and again on finishing if the following callback agrees.
 */
#include "PelicarteKit/reading/views/TailGlide.h"

#include <QPropertyAnimation>
#include <QScrollBar>

namespace pelicarte {

TailGlide::TailGlide(QScrollBar& bar, std::function<bool()> following, QObject* parent)
    : QObject(parent), m_bar(bar), m_animation(new QPropertyAnimation(&bar, "value", this)) {
    m_animation->setDuration(250);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QPropertyAnimation::finished, this,
            [this, following = std::move(following)] {
                if (following())
                    m_bar.setValue(m_bar.maximum());
            });
}

void TailGlide::start() {
    // Stopping short of the end emits no finished signal, so a restart does not first jump to the
    // maximum.
    m_animation->stop();
    m_animation->setStartValue(m_bar.value());
    m_animation->setEndValue(m_bar.maximum());
    m_animation->start();
}

void TailGlide::stop() {
    m_animation->stop();
}

bool TailGlide::isRunning() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

} // namespace pelicarte
