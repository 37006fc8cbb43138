#include "support/SshServer.h"

#include <gtest/gtest.h>

using pelicarte::testing::SshServer;

// The fixture itself: a real sshd that runs commands, keeps tmux and HOME private and shows key
// changes.
TEST(SshServerFixture, RunsCommandsAndChangesHostKeyOnRestart) {
    SshServer server;
    server.start();
    EXPECT_EQ(server.runAsKeyUser("echo hello"), "hello\n");
    EXPECT_EQ(server.runAsKeyUser("echo $TMUX_TMPDIR").trimmed(), server.tmuxDirectory().toUtf8());
    EXPECT_EQ(server.runAsKeyUser("echo $HOME").trimmed(), server.keyUserHome().toUtf8());
    const QString before = server.hostKeyFingerprint();
    EXPECT_TRUE(before.startsWith("SHA256:"));
    server.restart(true);
    EXPECT_NE(server.hostKeyFingerprint(), before);
}
