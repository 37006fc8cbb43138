#include "PelicarteCore/reading/ReadingUnavailableReason.h"

namespace pelicarte::ReadingUnavailableReason {

ReadingViewContent terminalContent(bool sessionHasEnded) {
    if (sessionHasEnded)
        return {ReadingViewContent::SessionEnded{}};
    return {ReadingViewContent::Unreachable{}};
}

} // namespace pelicarte::ReadingUnavailableReason
