#pragma once

#include "PelicarteKit/ui/DelayedActionScheduling.h"
#include "PelicarteKit/welcome/WelcomeTourView.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QWidget;

namespace pelicarte {

class SplashController;
class PreferencesAsking;
class PreferencesReading;

// A main window's welcome tour: shown as a window-modal sheet on each "PelicarteShowWelcomeTour"
// (one at a time), and by itself 0.6 s after the window appears or the splash changes, while the
// tour was never finished and no splash shows.
class WelcomeTourPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds autoOpenDelay{600};

    WelcomeTourPresenter(const PreferencesReading& preferences, PreferencesAsking& asking,
                         SplashController& splash, QWidget& content,
                         DelayedActionScheduling& scheduling = DelayedActionScheduling::timers());

    // The tour now showing, if any.
    WelcomeTourView* tour() const { return m_tour; }

Q_SIGNALS:
    void tourShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appear();
    void runAutoOpen();
    void autoOpen();
    void showTour();

    const PreferencesReading& m_preferences;
    PreferencesAsking& m_preferencesAsking;
    SplashController& m_splash;
    QWidget& m_content;
    DelayedActionScheduling& m_scheduling;
    std::shared_ptr<DelayedAction> m_autoOpen;
    std::optional<bool> m_splashShown;
    QPointer<WelcomeTourView> m_tour;
};

} // namespace pelicarte
