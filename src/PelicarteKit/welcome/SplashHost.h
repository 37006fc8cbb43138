#pragma once

#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/welcome/SplashView.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace pelicarte {

class SplashController;

// Lays the splash over a window's content while the controller presents it, above everything
// else there, fading it in and out; closing it asks the controller to dismiss.
class SplashHost : public QObject {
    Q_OBJECT

public:
    SplashHost(SplashController& controller, QWidget& content,
               DelayedActionScheduling& scheduling = DelayedActionScheduling::timers());

    // The splash now shown, none once it started to leave.
    SplashView* view() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();
    void withdraw();

    SplashController& m_controller;
    QWidget& m_content;
    DelayedActionScheduling& m_scheduling;
    QPointer<SplashView> m_view;
};

} // namespace pelicarte
