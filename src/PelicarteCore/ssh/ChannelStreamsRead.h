#pragma once

#include <libssh/libssh.h>

namespace pelicarte {

// Takes what has come for a session channel off both of its streams without waiting, standard
// error first. A read of either stream takes off the socket whatever has come for both, so a read
// of the standard error can leave standard output in the channel, where a wait on the socket never
// sees it; read last, the standard output is empty once this returns. `read(stream)` reads as
// ssh_channel_read_nonblocking does; `take(count)` keeps what was read and says whether to go on.
// Returns the last read's answer.
template <typename Read, typename Take> int readChannelStreams(Read read, Take take) {
    int count = 0;
    for (const int stream : {1, 0}) {
        while ((count = read(stream)) > 0 && take(count)) {
        }
        if (count == SSH_ERROR)
            break;
    }
    return count;
}

} // namespace pelicarte
