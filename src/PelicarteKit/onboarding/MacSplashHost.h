#pragma once

#include "PelicarteKit/onboarding/DelayedActionScheduling.h"
#include "PelicarteKit/onboarding/MacSplashView.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace pelicarte {

class MacSplashController;

// Lays the splash over a window's content while the controller presents it, above everything
// else there, fading it in and out; closing it asks the controller to dismiss.
class MacSplashHost : public QObject {
    Q_OBJECT

public:
    MacSplashHost(MacSplashController& controller, QWidget& content,
                  DelayedActionScheduling& scheduling = DelayedActionScheduling::timers());

    // The splash now shown, none once it started to leave.
    MacSplashView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();
    void withdraw();

    MacSplashController& m_controller;
    QWidget& m_content;
    DelayedActionScheduling& m_scheduling;
    QPointer<MacSplashView> m_view;
};

} // namespace pelicarte
