/*
 * Shows the progress a terminal reports as a thin bar on the view. A report is handed over to the
 * view's thread if it arrives on another one, turned into a bar value, and applied to a bar that
 * is created on first need. Each report that updates the bar restarts a single-shot timer. When
 * the timer runs out, or a remove report arrives, the bar is told to go and the remembered value
 * is forgotten.
 */
#include "Kestrix/view/TerminalProgressBarView.h"
#include "Kestrix/view/TerminalView.h"

#include <QThread>
#include <QTimer>

namespace kestrix {

TerminalProgressBarView& TerminalView::progressBarView() {
    if (progressBarView_ == nullptr) {
        progressBarView_ = new TerminalProgressBarView(this);
        progressBarView_->raise();
        layoutProgressBar();
    }
    return *progressBarView_;
}

// A two-point strip along the top edge.
void TerminalView::layoutProgressBar() {
    if (progressBarView_ != nullptr) {
        progressBarView_->setGeometry(0, 0, QWidget::width(), 2);
    }
}

void TerminalView::progressReport(Terminal&, const ProgressReport& report) {
    if (QThread::currentThread() == thread()) {
        handleProgressReport(report);
        return;
    }
    // Queued on the view: dropped by Qt when the view is gone before it runs.
    QMetaObject::invokeMethod(
        this, [this, report] { handleProgressReport(report); }, Qt::QueuedConnection);
}

void TerminalView::handleProgressReport(const ProgressReport& report) {
    std::optional<uint8_t> value;
    switch (report.state) {
    case ProgressReportState::remove:
        clearProgressReport();
        return;
    case ProgressReportState::set:
        // A set report without a number counts as 0, and that 0 is remembered too.
        value = report.progress.value_or(0);
        lastProgressValue = value;
        break;
    case ProgressReportState::error:
        // An error without a number freezes the bar where it was: after a set of 40 it shows 40.
        // With nothing remembered the value stays empty.
        value = report.progress ? report.progress : lastProgressValue;
        if (report.progress) {
            lastProgressValue = report.progress;
        }
        break;
    case ProgressReportState::indeterminate:
        break;
    case ProgressReportState::pause:
        // A pause with neither its own number nor a remembered one fills the bar to 100. That 100
        // is remembered, so a later error without a number shows 100 as well.
        value = report.progress ? report.progress : lastProgressValue.value_or(100);
        lastProgressValue = value;
        break;
    }
    progressBarView().apply(report.state, value);
    resetProgressReportTimer();
}

void TerminalView::resetProgressReportTimer() {
    if (progressReportTimer_ == nullptr) {
        progressReportTimer_ = new QTimer(this);
        progressReportTimer_->setSingleShot(true);
        connect(progressReportTimer_, &QTimer::timeout, this, &TerminalView::clearProgressReport);
    }
    progressReportTimer_->start(progressReportInterval);
}

void TerminalView::clearProgressReport() {
    if (progressReportTimer_ != nullptr) {
        progressReportTimer_->stop();
    }
    lastProgressValue.reset();
    // Does not go through progressBarView(), which would create a bar just to remove it.
    if (progressBarView_ != nullptr) {
        progressBarView_->apply(ProgressReportState::remove, std::nullopt);
    }
}

} // namespace kestrix
