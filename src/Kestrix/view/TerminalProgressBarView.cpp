/*
 * Paints a progress strip whose bar is one rectangle, barRect_, driven by two animations: one
 * changes its width, the other moves its centre. A call to apply stores the state, picks the
 * colours and then starts the mode that fits, known or unknown progress. Each mode stops both
 * animations before it sets the rectangle, since a leftover one would go on changing it. A resize
 * runs the current mode again for the new size.
 */
#include "Kestrix/view/TerminalProgressBarView.h"

#include <QPainter>
#include <QVariantAnimation>

namespace kestrix {

namespace {

QColor barColorFor(ProgressReportState state, const QPalette& palette) {
    switch (state) {
    case ProgressReportState::error:
        return QColor(255, 59, 48);
    case ProgressReportState::pause:
        return QColor(255, 149, 0);
    default:
        return palette.color(QPalette::Highlight);
    }
}

} // namespace

TerminalProgressBarView::TerminalProgressBarView(QWidget* parent)
    : QWidget(parent), widthAnimation_(new QVariantAnimation(this)),
      sweepAnimation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    widthAnimation_->setDuration(determinateDurationMs);
    widthAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(widthAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        barRect_.setWidth(v.toDouble());
        update();
    });
    // One sweep each way, without end.
    sweepAnimation_->setDuration(2 * indeterminateDurationMs);
    sweepAnimation_->setLoopCount(-1);
    connect(sweepAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        barRect_.moveCenter(QPointF(v.toDouble(), barRect_.center().y()));
        update();
    });
    hide();
}

bool TerminalProgressBarView::isSweeping() const {
    return sweepAnimation_->state() == QAbstractAnimation::Running;
}

void TerminalProgressBarView::stopAnimations() {
    widthAnimation_->stop();
    sweepAnimation_->stop();
}

void TerminalProgressBarView::apply(ProgressReportState state, std::optional<uint8_t> progress) {
    // Both values are stored before show, which can deliver a pending resize event that reads
    // them.
    state_ = state;
    progress_ = progress;
    if (state == ProgressReportState::remove) {
        stopAnimations();
        hide();
        return;
    }
    show();
    // The highlight colour is read from the palette here, so a palette change shows with the next
    // report.
    barColor_ = barColorFor(state, palette());
    trackColor_ = barColor_;
    trackColor_.setAlphaF(0.3F);
    if (progress) {
        updateDeterminate(*progress, true);
    } else {
        updateIndeterminate();
    }
}

void TerminalProgressBarView::updateDeterminate(uint8_t progress, bool animated) {
    trackVisible_ = false;
    sweepAnimation_->stop();
    widthAnimation_->stop();
    // At a width of 200, a progress of 50 gives a bar 100 wide.
    targetBarWidth_ = width() * progress / 100.0;
    // Starting from the width on screen lets a new report take over in mid-animation without a
    // jump.
    const double from = barRect_.width();
    barRect_ = QRectF(0, 0, from, height());
    if (animated) {
        widthAnimation_->setStartValue(from);
        widthAnimation_->setEndValue(targetBarWidth_);
        widthAnimation_->start();
    } else {
        // A resize sets the width at once, so that the bar keeps up with the strip.
        barRect_.setWidth(targetBarWidth_);
    }
    update();
}

void TerminalProgressBarView::updateIndeterminate() {
    trackVisible_ = true;
    widthAnimation_->stop();
    const double w = width();
    const double segment = w * barWidthRatio;
    targetBarWidth_ = segment;
    barRect_ = QRectF(0, 0, segment, height());
    sweepAnimation_->stop();
    // With no width there is no room to sweep; resizeEvent tries again once there is.
    if (segment > 0 && segment < w) {
        // The values are centres, half a bar in from each end. At a width of 400 the bar is 100
        // wide and its centre goes 50, 350, 50, so its edges stay within the strip.
        sweepAnimation_->setKeyValueAt(0, segment / 2);
        sweepAnimation_->setKeyValueAt(0.5, w - segment / 2);
        sweepAnimation_->setKeyValueAt(1, segment / 2);
        sweepAnimation_->start();
    }
    update();
}

void TerminalProgressBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isHidden() || state_ == ProgressReportState::remove) {
        return;
    }
    if (progress_) {
        updateDeterminate(*progress_, false);
    } else {
        updateIndeterminate();
    }
}

void TerminalProgressBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (trackVisible_) {
        // The track goes first so that the bar covers it.
        painter.fillRect(rect(), trackColor_);
    }
    painter.fillRect(barRect_, barColor_);
}

} // namespace kestrix
