#pragma once

#include "PelicarteCore/reading/ReadingViewContent.h"

namespace pelicarte::ReadingUnavailableReason {

// What to show for a session that cannot be read any more.
ReadingViewContent terminalContent(bool sessionHasEnded);

} // namespace pelicarte::ReadingUnavailableReason
