#include "support/SshServer.h"

#include <QTcpServer>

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

// Another program may listen on the port between a stop and the next start, and accept the
// connections meant for sshd: the server moves to a port it does listen on.
TEST(SshServerFixture, APortTakenMeanwhileMovesTheRestartToAnother) {
    SshServer server;
    server.start();
    const int first = server.port();
    server.stop();
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, quint16(first)));
    server.start();
    ASSERT_NE(server.port(), first);
    EXPECT_EQ(server.runAsKeyUser("echo hello"), "hello\n");
}
