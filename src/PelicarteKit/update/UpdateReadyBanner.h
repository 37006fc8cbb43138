#pragma once

#include "PelicarteKit/model/ReduceMotionSetting.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QPushButton;

namespace pelicarte {

class UpdateReadyModel;

// A card floating 12 px below the top of its window, 16 px in from each side, that names the
// update as ready with a "Relaunch to Install" button, or says the install runs. It slides in
// and out while fading, or only fades with reduced motion, and announces each new title to
// assistive technology when the model grants the claim. GUI thread only.
class UpdateReadyBanner : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int slideOffset READ slideOffset WRITE setSlideOffset)

public:
    static constexpr int animationMilliseconds = 200;
    static constexpr const char* reduceMotionKey = ReduceMotionSetting::key;

    // Floats over `window`, below its menu bar when it has one.
    UpdateReadyBanner(UpdateReadyModel& model, QWidget& window, bool reduceMotion);

    // The "reduce motion" preference (off unless set).
    static bool reduceMotionSetting();

    QPushButton& actionButton() const { return *m_button; }
    QString title() const;
    // Shown, or coming in; false while leaving and once gone.
    bool isPresented() const { return m_title.has_value(); }

Q_SIGNALS:
    // A title was claimed and announced.
    void announced(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int slideOffset() const { return m_slideOffset; }
    void setSlideOffset(int offset);
    void follow();
    void present(const QString& title);
    void dismiss();
    void announce(const QString& title);
    void place();
    int windowTop() const;

    UpdateReadyModel& m_model;
    QWidget& m_window;
    const bool m_reduceMotion;
    QLabel* m_icon;
    QLabel* m_titleLabel;
    QPushButton* m_button;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
    QPropertyAnimation* m_slide;
    std::optional<QString> m_title;
    int m_slideOffset = 0;
};

} // namespace pelicarte
