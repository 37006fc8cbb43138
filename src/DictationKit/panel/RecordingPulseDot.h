#pragma once

#include <QWidget>

class QVariantAnimation;

namespace dictation {

// A red dot that breathes while a meeting is recorded: it grows to full size and opacity and
// shrinks back, over and over, from the moment it is shown.
class RecordingPulseDot : public QWidget {
    Q_OBJECT
public:
    explicit RecordingPulseDot(QWidget* parent = nullptr);

    // 0 when small and faint, 1 when full.
    qreal pulse() const { return pulse_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal pulse_ = 0;
    QVariantAnimation* animation_;
};

} // namespace dictation
