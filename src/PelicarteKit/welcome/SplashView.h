#pragma once

#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/welcome/SplashMode.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace pelicarte {

// One card of the splash.
struct SplashFeature {
    int id = 0;
    QString systemImage;
    QString title;
    QString subtitle;
};

// The full-window launch splash: name and tagline on a gradient, "Take the tour" and a close
// button. Two seconds after it comes on screen it ends by itself: the first-install splash hands
// off to the welcome tour, the brief one just goes. GUI thread only.
class SplashView : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds wait{2000};
    // From the hand-off to the tour request.
    static constexpr std::chrono::milliseconds tourRequestDelay{350};
    // The card the splash shows; made on first use.
    static const SplashFeature& feature();

    // onDismiss hides the splash; the host calls leave() when it does.
    SplashView(SplashMode mode, std::function<void()> onDismiss, QWidget* parent,
               DelayedActionScheduling& scheduling = DelayedActionScheduling::timers());
    ~SplashView() override;

    SplashMode mode() const { return m_mode; }
    QPushButton* tourButton() const { return m_tourButton; }
    QPushButton* closeButton() const { return m_closeButton; }

    // The view goes away: a wait still running ends now, with the step it ends with.
    void leave();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void endWait();
    void handoffToTour();
    void placeControls();
    void paintBackground(QPainter& painter) const;
    void paintCard(QPainter& painter) const;

    const SplashMode m_mode;
    const std::function<void()> m_onDismiss;
    DelayedActionScheduling& m_scheduling;
    std::shared_ptr<DelayedAction> m_wait;
    QPushButton* m_tourButton;
    QPushButton* m_closeButton;
};

} // namespace pelicarte
