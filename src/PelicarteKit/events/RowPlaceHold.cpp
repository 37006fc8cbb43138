/*
 * Emits released() only when a hold ends, with held() already false.
 */
#include "PelicarteKit/events/RowPlaceHold.h"

namespace pelicarte {

void RowPlaceHold::setHeld(bool held) {
    if (std::exchange(m_held, held) && !held)
        Q_EMIT released();
}

} // namespace pelicarte
