#include "PelicarteCore/ssh/ChannelStreamsRead.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace pelicarte;

namespace {

// A session channel as the library keeps it: what has come off the socket waits in each
// stream's buffer, and a read of a stream with an empty buffer first takes off the socket
// whatever has come meanwhile, for both streams. Arrivals come in one at a time, each with the
// read that finds it on the socket.
struct FakeChannel {
    struct Arrival {
        int stream;
        std::string bytes;
    };
    std::vector<Arrival> socket;
    std::array<std::string, 2> buffers;
    std::string taken;
    int errorAtRead = -1;
    int reads = 0;

    int read(int stream) {
        if (reads++ == errorAtRead)
            return SSH_ERROR;
        if (buffers[stream].empty() && !socket.empty()) {
            buffers[socket.front().stream] += socket.front().bytes;
            socket.erase(socket.begin());
        }
        const int count = int(buffers[stream].size());
        taken += buffers[stream];
        buffers[stream].clear();
        return count;
    }
    int readAll() {
        return readChannelStreams([&](int stream) { return read(stream); },
                                  [](int) { return true; });
    }
};

} // namespace

// Whichever of the reads finds the standard output's bytes on the socket, none of them is left in
// the channel's buffer, where a wait on the socket would not see them until its deadline.
TEST(ChannelStreamsRead, LeavesNoStandardOutputBehindWhicheverReadTookItOffTheSocket) {
    for (const int takenByRead : {0, 1, 2}) {
        FakeChannel channel;
        for (int read = 0; read < takenByRead; ++read)
            channel.socket.push_back({1, read == 0 ? "warning " : ""});
        channel.socket.push_back({0, "echo"});
        EXPECT_EQ(channel.readAll(), 0) << "found by read " << takenByRead;
        EXPECT_TRUE(channel.buffers[0].empty()) << "found by read " << takenByRead;
        EXPECT_NE(channel.taken.find("echo"), std::string::npos) << "found by read " << takenByRead;
    }
}

// A failed read ends the reading with its answer, the other stream unread.
TEST(ChannelStreamsRead, StopsAtAFailedRead) {
    FakeChannel channel;
    channel.errorAtRead = 0;
    channel.socket.push_back({0, "echo"});
    EXPECT_EQ(channel.readAll(), SSH_ERROR);
    EXPECT_EQ(channel.reads, 1);
    EXPECT_TRUE(channel.taken.empty());
}
