/*
 * Opens the welcome tour over a main window, on request or by itself. A request on the event bus
 * goes straight to showTour(), whatever the preferences say. The unasked path starts once the
 * content widget is visible: appear() watches the splash, a change there reaches runAutoOpen(),
 * and after the delay autoOpen() checks the preferences again before showing.
 */
#include "PelicarteKit/welcome/WelcomeTourPresenter.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/preferences/PreferencesAsking.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/welcome/SplashControllerReading.h"
#include "PelicarteKit/welcome/WelcomeTourPolicy.h"
#include "PelicarteKit/welcome/WelcomeTourView.h"

#include <QEvent>
#include <QWidget>

namespace pelicarte {

WelcomeTourPresenter::WelcomeTourPresenter(const PreferencesReading& preferences,
                                           PreferencesAsking& asking,
                                           const SplashControllerReading& splash, QWidget& content,
                                           DelayedActionScheduling& scheduling)
    : QObject(&content), m_preferences(preferences), m_preferencesAsking(asking), m_splash(splash),
      m_content(content), m_scheduling(scheduling) {
    connect(&AppEventBus::shared(), &AppEventBus::showWelcomeTour, this,
            &WelcomeTourPresenter::showTour);
    // A widget that is already visible may send no further Show event, so waiting for one could
    // miss it.
    if (content.isVisible())
        appear();
    else
        content.installEventFilter(this);
}

bool WelcomeTourPresenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_content && event->type() == QEvent::Show) {
        // Removed first, so that hiding and showing the widget again does not subscribe twice.
        m_content.removeEventFilter(this);
        appear();
    }
    return QObject::eventFilter(watched, event);
}

void WelcomeTourPresenter::appear() {
    m_splash.isPresented().subscribe(this, [this](bool presented) {
        // The stored value is empty before the first report, so that one runs whether true or
        // false; repeats are dropped.
        if (m_splashShown == presented)
            return;
        // Stored before the call, as runAutoOpen() dereferences it.
        m_splashShown = presented;
        runAutoOpen();
    });
}

void WelcomeTourPresenter::runAutoOpen() {
    // A run cut short still asks for the tour.
    if (m_autoOpen && m_autoOpen->isPending()) {
        m_autoOpen->cancel();
        autoOpen();
    }
    m_autoOpen.reset();
    if (!WelcomeTourPolicy::shouldAutoOpen(m_preferences.hasSeenWelcomeTour(), *m_splashShown))
        return;
    m_autoOpen = m_scheduling.schedule(autoOpenDelay, this, [this] { autoOpen(); });
}

// The splash's hand-off asks for the tour too, sooner: the user may have finished that tour
// before this comes, and it must not open again.
void WelcomeTourPresenter::autoOpen() {
    if (!m_preferences.hasSeenWelcomeTour())
        showTour();
}

void WelcomeTourPresenter::showTour() {
    if (m_tour && m_tour->isVisible())
        return;
    m_tour = new WelcomeTourView(m_preferencesAsking, m_content.window(), m_scheduling);
    // Closing deletes the view, which empties the QPointer and lets a later request build a new
    // tour.
    m_tour->setAttribute(Qt::WA_DeleteOnClose);
    m_tour->open();
    Q_EMIT tourShown();
}

} // namespace pelicarte
