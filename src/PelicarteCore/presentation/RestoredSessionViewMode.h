#pragma once

#include "PelicarteCore/presentation/SessionViewMode.h"

namespace pelicarte::RestoredSessionViewMode {

struct Opening {
    std::optional<SessionViewMode> persistedMode;
    bool isRestore = false;
    // The user's preference to open sessions in the readable view.
    bool defaultToBrief = false;
};

// A window restored at launch reopens in its remembered mode; any other follows the preference.
bool opensInReading(const Opening& opening);

} // namespace pelicarte::RestoredSessionViewMode
