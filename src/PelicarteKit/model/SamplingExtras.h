#pragma once

#include "PelicarteKit/model/SessionStateKey.h"

#include <QSet>

namespace pelicarte {

// What the per-server extras of the status sweep remember between sweeps. Memory only.
struct SamplingExtras {
    // The "Other terminals" sessions last announced; a sweep announces only a changed set.
    QSet<SessionStateKey> lastConfirmedOtherTerminalKeys;
};

} // namespace pelicarte
