/*
 * Reads the current time in UTC and offers one shared clock, built on first use.
 */
#include "PelicarteCore/model/SystemClock.h"

namespace pelicarte {

const SystemClock& SystemClock::shared() {
    static const SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

} // namespace pelicarte
