/*
 * Draws a level bar that glides to each new audio level. setDiagnostic sets the target level_ and
 * the colour, the animation moves shown_ towards the target over 100 ms, and paintEvent draws
 * shown_. The colour switches at once, without fading.
 */
#include "DictationKit/panel/DictationHUDLevelBar.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace dictation {

namespace {

constexpr int barHeight = 8;
constexpr qreal barCornerRadius = 3;
constexpr qreal soundLevel = 0.05;

QColor greyAt(qreal opacity) {
    QColor grey(Qt::gray);
    grey.setAlphaF(float(opacity));
    return grey;
}

} // namespace

DictationHUDLevelBar::DictationHUDLevelBar(QWidget* parent)
    : QWidget(parent), fillColor_(colorFor(std::nullopt)), animation_(new QVariantAnimation(this)) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_->setDuration(100);
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toReal();
        update();
    });
}

qreal DictationHUDLevelBar::levelFor(const std::optional<LiveAudioDiagnostic>& diagnostic) {
    // Peaks are scaled by five so that quiet speech shows: 0.1 fills half the bar, and 0.2 or more
    // fills it.
    return diagnostic ? std::min(qreal(diagnostic->peakLevel) * 5, qreal(1)) : 0;
}

QColor DictationHUDLevelBar::colorFor(const std::optional<LiveAudioDiagnostic>& diagnostic) {
    // The threshold applies to the scaled level, so green starts just above a peak of 0.01.
    return diagnostic && levelFor(diagnostic) > soundLevel ? QColor(0x34, 0xc7, 0x59) : greyAt(0.6);
}

void DictationHUDLevelBar::setDiagnostic(const std::optional<LiveAudioDiagnostic>& diagnostic) {
    fillColor_ = colorFor(diagnostic);
    const qreal wanted = levelFor(diagnostic);
    // An unchanged target leaves a running animation alone instead of restarting its 100 ms.
    if (wanted != level_) {
        level_ = wanted;
        animation_->stop();
        // Starting from the drawn value, not the old target, keeps the bar from jumping when a new
        // level arrives mid-way.
        animation_->setStartValue(shown_);
        animation_->setEndValue(level_);
        animation_->start();
    }
    // Needed even when the level is the same, since the colour may have changed without an
    // animation to trigger a repaint.
    update();
}

void DictationHUDLevelBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    painter.setBrush(greyAt(0.2));
    painter.drawRoundedRect(track, barCornerRadius, barCornerRadius);
    if (shown_ <= 0)
        return;
    painter.setBrush(fillColor_);
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * shown_, track.height())),
                            barCornerRadius, barCornerRadius);
}

} // namespace dictation
