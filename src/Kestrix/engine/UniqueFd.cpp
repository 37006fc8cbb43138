/*
 * Closes the descriptor it holds, if any, before storing another.
 */
#include "Kestrix/engine/UniqueFd.h"

#include <unistd.h>

namespace kestrix {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

} // namespace kestrix
