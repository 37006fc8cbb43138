#include "DictationKit/panel/RecordingPulseDot.h"

#include <QPainter>
#include <QVariantAnimation>

namespace dictation {

namespace {

constexpr int dotSize = 9;
constexpr qreal smallScale = 0.6;
constexpr qreal faintOpacity = 0.45;

} // namespace

RecordingPulseDot::RecordingPulseDot(QWidget* parent)
    : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setFixedSize(dotSize, dotSize);
    setAccessibleName(QStringLiteral("Recording in progress"));
    // Half a breath each way, eased at both ends; the direction turns at every end.
    animation_->setDuration(800);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pulse_ = value.toReal();
        update();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        animation_->setDirection(animation_->direction() == QAbstractAnimation::Forward
                                     ? QAbstractAnimation::Backward
                                     : QAbstractAnimation::Forward);
        animation_->start();
    });
}

void RecordingPulseDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animation_->start();
}

void RecordingPulseDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    animation_->stop();
}

void RecordingPulseDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(faintOpacity + (1 - faintOpacity) * pulse_);
    const qreal diameter = dotSize * (smallScale + (1 - smallScale) * pulse_);
    const QRectF dot((dotSize - diameter) / 2, (dotSize - diameter) / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0x3b, 0x30));
    painter.drawEllipse(dot);
}

} // namespace dictation
