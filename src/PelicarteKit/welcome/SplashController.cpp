#include "PelicarteKit/welcome/SplashController.h"

#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/welcome/SplashPlan.h"

namespace pelicarte {

SplashController& SplashController::shared() {
    static SplashController* const instance =
        new SplashController(DefaultsStore::standard()); // lives as long as the process
    return *instance;
}

const SplashControllerReading& SplashControllerReading::shared() {
    return SplashController::shared();
}

SplashController::SplashController(std::shared_ptr<DefaultsStore> defaults, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)) {}

SplashController::~SplashController() = default;

void SplashController::presentIfNeeded(const QString& currentVersion) {
    if (m_decided)
        return;
    m_decided = true;
    m_mode.set(SplashPlan::mode(m_defaults->string(lastSeenVersionKey), currentVersion));
    m_defaults->set(lastSeenVersionKey, currentVersion);
    m_defaults->sync();
    m_isPresented.set(true);
}

void SplashController::dismiss() {
    m_isPresented.set(false);
}

} // namespace pelicarte
