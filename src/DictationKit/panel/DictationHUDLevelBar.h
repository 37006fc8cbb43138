#pragma once

#include "DictationKit/backend/LiveAudioDiagnostic.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace dictation {

// The panel's microphone level: a grey track and a fill as wide as the level, green while sound
// comes in, that follows the level over a tenth of a second.
class DictationHUDLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit DictationHUDLevelBar(QWidget* parent = nullptr);

    void setDiagnostic(const std::optional<LiveAudioDiagnostic>& diagnostic);
    // The share of the width the fill is heading for (0 to 1), and its colour.
    qreal level() const { return level_; }
    QColor fillColor() const { return fillColor_; }

    // The level for a peak: five times it, at most full; none without a diagnostic.
    static qreal levelFor(const std::optional<LiveAudioDiagnostic>& diagnostic);
    static QColor colorFor(const std::optional<LiveAudioDiagnostic>& diagnostic);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal level_ = 0;
    qreal shown_ = 0;
    QColor fillColor_;
    QVariantAnimation* animation_;
};

} // namespace dictation
