/*
 * Decides once per controller whether the splash is the brief or the first-install one, and
 * publishes that for its host to show. The last seen version in the defaults carries the decision
 * from one run to the next.
 */
#include "PelicarteKit/onboarding/MacSplashController.h"

#include "PelicarteKit/model/DefaultsStore.h"
#include "PelicarteKit/onboarding/MacSplashPlan.h"

namespace pelicarte {

MacSplashController& MacSplashController::shared() {
    static MacSplashController* const instance =
        new MacSplashController(DefaultsStore::standard()); // lives as long as the process
    return *instance;
}

MacSplashController::MacSplashController(std::shared_ptr<DefaultsStore> defaults, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)) {}

MacSplashController::~MacSplashController() = default;

void MacSplashController::presentIfNeeded(const QString& currentVersion) {
    // Dismissing leaves this flag set, so a later call cannot bring the splash back.
    if (m_decided)
        return;
    m_decided = true;
    // The stored version must be read before the next line overwrites it, or a first install would
    // look like a return.
    mode.set(MacSplashPlan::mode(m_defaults->string(lastSeenVersionKey), currentVersion));
    m_defaults->set(lastSeenVersionKey, currentVersion);
    m_defaults->sync();
    // Set last, so whoever reacts to it already finds the mode chosen.
    isPresented.set(true);
}

void MacSplashController::dismiss() {
    isPresented.set(false);
}

} // namespace pelicarte
