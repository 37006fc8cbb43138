/*
 * Creates a splash view over the content when the controller's isPresented turns true and fades it
 * out when it turns false. Closing the view goes through the controller, whose published change
 * then leads back to withdraw(). While shown, the view follows the content's size through an event
 * filter; once it starts to leave, the host no longer tracks it and a scheduled action deletes it.
 */
#include "PelicarteKit/welcome/SplashHost.h"

#include "PelicarteKit/welcome/SplashController.h"
#include "PelicarteKit/welcome/SplashView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace pelicarte {

namespace {

// The effect and animation are owned by the view, so they go with it if it is destroyed mid-fade.
// Setting a new effect makes Qt delete the previous one, so a view has one opacity effect at a
// time.
void fadeSplash(QWidget& view, qreal from, qreal to, std::chrono::milliseconds duration,
                QEasingCurve::Type easing) {
    auto* const effect = new QGraphicsOpacityEffect(&view);
    effect->setOpacity(from);
    view.setGraphicsEffect(effect);
    auto* const fade = new QPropertyAnimation(effect, "opacity", &view);
    fade->setDuration(int(duration.count()));
    fade->setStartValue(from);
    fade->setEndValue(to);
    fade->setEasingCurve(easing);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

SplashHost::SplashHost(SplashController& controller, QWidget& content,
                       DelayedActionScheduling& scheduling)
    : QObject(&content), m_controller(controller), m_content(content), m_scheduling(scheduling) {
    content.installEventFilter(this);
    controller.isPresented().subscribe(this, [this](bool presented) {
        if (presented)
            present();
        else
            withdraw();
    });
}

void SplashHost::present() {
    // A repeated announcement while a splash is up must not stack a second one.
    if (m_view)
        return;
    m_view = new SplashView(
        m_controller.mode().get(), [controller = &m_controller] { controller->dismiss(); },
        &m_content, m_scheduling);
    m_view->setGeometry(m_content.rect());
    m_view->raise();
    fadeSplash(*m_view, 0, 1, SplashController::presentFade, SplashController::presentEasing);
    // Shown only after the effect has set the opacity to 0, so the splash does not flash up fully
    // opaque before fading in.
    m_view->show();
}

void SplashHost::withdraw() {
    if (!m_view)
        return;
    // Forget the view first: leaving may dismiss once more.
    SplashView* const leaving = std::exchange(m_view, nullptr);
    // For the length of the fade, clicks go through to the content underneath instead of landing
    // on a splash that is already closed.
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving->leave();
    leaving->clearFocus();
    leaving->setEnabled(false);
    fadeSplash(*leaving, 1, 0, SplashController::dismissFade, SplashController::dismissEasing);
    // Deletion waits the same 250 ms as the fade, so the view lasts while it is still being
    // painted.
    m_scheduling.schedule(SplashController::dismissFade, leaving,
                          [leaving] { leaving->deleteLater(); });
}

bool SplashHost::eventFilter(QObject* watched, QEvent* event) {
    // Qt has already applied the new size when it delivers a resize event, so rect() is current
    // here. The event is not consumed and the content still handles it.
    if (watched == &m_content && event->type() == QEvent::Resize && m_view)
        m_view->setGeometry(m_content.rect());
    return QObject::eventFilter(watched, event);
}

} // namespace pelicarte
