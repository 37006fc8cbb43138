#pragma once

#include <QString>

namespace pelicarte {

// A session's age as the row shows it: whole minutes ("5m"), then hours ("2h", "2h 5m"); no
// larger unit and never seconds.
QString sessionRowFormattedElapsed(double seconds);

} // namespace pelicarte
