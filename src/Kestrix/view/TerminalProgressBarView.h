#pragma once

#include "Kestrix/engine/ProgressReport.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace kestrix {

// A thin strip showing a program's progress report: a bar growing to a known percentage, or a
// short bar sweeping back and forth over a faint track when the amount is unknown. Clicks pass
// through it.
class TerminalProgressBarView : public QWidget {
    Q_OBJECT

public:
    static constexpr double barWidthRatio = 0.25;
    static constexpr int indeterminateDurationMs = 1200;
    static constexpr int determinateDurationMs = 200;

    explicit TerminalProgressBarView(QWidget* parent = nullptr);

    // The only input: hides the view for `remove`, shows it otherwise.
    void apply(ProgressReportState state, std::optional<uint8_t> progress);

    ProgressReportState state() const { return state_; }
    std::optional<uint8_t> progress() const { return progress_; }
    QRectF barRect() const { return barRect_; }
    // The bar's width once a running width animation ends.
    double targetBarWidth() const { return targetBarWidth_; }
    bool trackVisible() const { return trackVisible_; }
    QColor barColor() const { return barColor_; }
    QColor trackColor() const { return trackColor_; }
    bool isSweeping() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateDeterminate(uint8_t progress, bool animated);
    void updateIndeterminate();
    void stopAnimations();

    ProgressReportState state_ = ProgressReportState::remove;
    std::optional<uint8_t> progress_;
    QRectF barRect_;
    double targetBarWidth_ = 0;
    bool trackVisible_ = false;
    QColor barColor_;
    QColor trackColor_;
    QVariantAnimation* widthAnimation_ = nullptr;
    QVariantAnimation* sweepAnimation_ = nullptr;
};

} // namespace kestrix
