#pragma once

#include <QWidget>

namespace pelicarte {

// The microphone level as a thin bar filled from the leading edge to min(level x 2.2, 1) of its
// width: green while there is sound, grey at silence.
class MicLevelMeter : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 5;
    // Levels at or below this count as silence.
    static constexpr double silenceLevel = 0.02;

    explicit MicLevelMeter(QWidget* parent = nullptr);

    static double fillShare(double level);

    // 0 to about 1; more fills the whole bar.
    void setLevel(double level);
    double level() const { return m_level; }
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = 0;
};

} // namespace pelicarte
