#include "DictationKit/panel/MeetingElapsedLabel.h"

#include "DictationKit/panel/DictationHUDSymbols.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <cmath>

namespace dictation {

QString formatMeetingElapsed(double seconds) {
    const auto whole = static_cast<long long>(std::trunc(seconds));
    const long long total = whole < 0 ? 0 : whole;
    const long long minutes = (total % 3600) / 60;
    const long long rest = total % 60;
    if (whole >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", total / 3600, minutes, rest);
    return QString::asprintf("%02lld:%02lld", minutes, rest);
}

MeetingElapsedLabel::MeetingElapsedLabel(QWidget* parent)
    : QWidget(parent), clock_([] { return QDateTime::currentDateTimeUtc(); }),
      symbol_(new QLabel(this)), time_(new QLabel(this)), timer_(new QTimer(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.8);
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(caption.pointSizeF());
    time_->setFont(digits);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    symbol_->setPixmap(DictationHUDSymbols::draw(DictationHUDSymbols::Symbol::clock, secondary,
                                                 QFontMetrics(caption).height() - 2,
                                                 devicePixelRatioF()));
    QPalette faded = time_->palette();
    faded.setColor(QPalette::WindowText, secondary);
    time_->setPalette(faded);
    row->addWidget(symbol_);
    row->addWidget(time_);
    row->addStretch();
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &MeetingElapsedLabel::redraw);
    timer_->start();
}

void MeetingElapsedLabel::setStartedAt(const QDateTime& startedAt) {
    startedAt_ = startedAt;
    redraw();
}

void MeetingElapsedLabel::setClock(Clock clock) {
    clock_ = std::move(clock);
    redraw();
}

QString MeetingElapsedLabel::text() const {
    return time_->text();
}

void MeetingElapsedLabel::redraw() {
    const double seconds =
        startedAt_.isValid() ? double(startedAt_.msecsTo(clock_())) / 1000.0 : 0.0;
    time_->setText(formatMeetingElapsed(seconds));
    setAccessibleName(QStringLiteral("Recording for ") + time_->text());
}

} // namespace dictation
