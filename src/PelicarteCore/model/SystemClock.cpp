#include "PelicarteCore/model/SystemClock.h"

namespace pelicarte {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

} // namespace pelicarte
