#include "PelicarteKit/events/AppEventBus.h"

namespace pelicarte {

AppEventBus& AppEventBus::shared() {
    static AppEventBus* const instance = new AppEventBus; // never destroyed: outlives every window
    return *instance;
}

} // namespace pelicarte
