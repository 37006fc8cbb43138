#pragma once

#include <QWidget>

#include <chrono>

class QTimer;
class QVariantAnimation;

namespace pelicarte {

// The row that ends a working agent's conversation: its tile, its name and a bubble of three
// dots of which one at a time is lit, moving on every step with a cross-fade. Painted whole,
// so a step repaints this row and lays out nothing.
class TypingIndicatorRow : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultStep{400};

    TypingIndicatorRow(bool isLight, QString assistantName,
                       std::chrono::milliseconds step = defaultStep, QWidget* parent = nullptr);

    int phase() const { return m_phase; }
    // The opacity of a dot as painted now, 0.3 to 1.
    qreal dotOpacity(int index) const;
    const QTimer& timer() const { return *m_timer; }
    // One step: the next dot is lit, fading in over the step.
    void advance();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF bubbleRect() const;

    bool m_isLight;
    QString m_assistantName;
    int m_phase = 0;
    int m_previousPhase = 0;
    qreal m_fade = 1;
    QTimer* m_timer;
    QVariantAnimation* m_fadeAnimation;
};

} // namespace pelicarte
