/*
 * Decides at most once per controller which splash to show, from the version stored by an earlier
 * launch, and publishes the result for its followers. Dismissing changes only the visibility, so a
 * later presentIfNeeded() does not bring the splash back.
 */
#include "PelicarteKit/welcome/SplashController.h"

#include "PelicarteKit/preferences/DefaultsStoreAsking.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"
#include "PelicarteKit/welcome/SplashPlan.h"

namespace pelicarte {

SplashController& SplashController::shared() {
    static SplashController* const instance =
        new SplashController(DefaultsStoreReading::standard(),
                             DefaultsStoreAsking::standard()); // lives as long as the process
    return *instance;
}

const SplashControllerReading& SplashControllerReading::shared() {
    return SplashController::shared();
}

SplashController::SplashController(const DefaultsStoreReading& defaults,
                                   DefaultsStoreAsking& defaultsAsking, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_defaultsAsking(defaultsAsking) {}

SplashController::~SplashController() = default;

void SplashController::presentIfNeeded(const QString& currentVersion) {
    if (m_decided)
        return;
    m_decided = true;
    // The stored version must be read before the next line overwrites it; otherwise a first
    // install would find the version just written and get the brief splash.
    m_mode.set(SplashPlan::mode(m_defaults.string(lastSeenVersionKey), currentVersion));
    m_defaultsAsking.set(lastSeenVersionKey, currentVersion);
    m_defaultsAsking.sync();
    // Comes last because followers build the splash as soon as this turns true and read the mode
    // at that moment.
    m_isPresented.set(true);
}

void SplashController::dismiss() {
    m_isPresented.set(false);
}

} // namespace pelicarte
