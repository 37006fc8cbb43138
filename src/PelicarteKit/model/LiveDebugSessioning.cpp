/*
 * Passes the change notices of three published values on as the object's own, so an observer needs
 * one connection instead of three.
 */
#include "PelicarteKit/model/LiveDebugSessioning.h"

namespace pelicarte {

LiveDebugSessioning::LiveDebugSessioning() {
    connect(&isActive, &PublishedNotifier::aboutToChange, this,
            &LiveDebugSessioning::aboutToChange);
    connect(&secondsRemaining, &PublishedNotifier::aboutToChange, this,
            &LiveDebugSessioning::aboutToChange);
    connect(&pairingCode, &PublishedNotifier::aboutToChange, this,
            &LiveDebugSessioning::aboutToChange);
}

} // namespace pelicarte
