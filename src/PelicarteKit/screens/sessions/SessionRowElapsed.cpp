/*
 * Turns seconds into the short age text, cutting to whole minutes first.
 */
#include "PelicarteKit/screens/sessions/SessionRowElapsed.h"

#include <cmath>

namespace pelicarte {

QString sessionRowFormattedElapsed(double seconds) {
    // Cut, not rounded: 3,599 seconds gives "59m", and 90,000 gives "25h" as hours run on past a
    // day.
    const auto minutes = static_cast<long long>(std::trunc(seconds / 60.0));
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    const long long hours = minutes / 60;
    const long long rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(hours) + QStringLiteral("h ") + QString::number(rest) +
           QLatin1Char('m');
}

} // namespace pelicarte
