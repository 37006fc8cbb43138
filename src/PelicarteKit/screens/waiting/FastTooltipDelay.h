#pragma once

class QSettings;

namespace pelicarte {

// The settings key the proxy style reads the wait before a tooltip shows from, in milliseconds.
inline constexpr const char* initialToolTipDelayDefaultsKey = "NSInitialToolTipDelay";
inline constexpr int fastInitialToolTipDelayMilliseconds = 150;

// Stores the fast delay, replacing whatever was stored before.
void applyFastTooltipDelay(QSettings& settings);

} // namespace pelicarte
