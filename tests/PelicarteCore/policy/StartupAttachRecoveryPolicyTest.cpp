/*
 * Checks which attach failures arm recovery at startup. The decision has two entry points, one
 * taking a typed SSHError and one taking raw message text, and lost connections arm it while
 * refused logins and host key problems do not.
 */
#include "PelicarteCore/policy/StartupAttachRecoveryPolicy.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(StartupAttachRecoveryPolicy, ByErrorCase) {
    using P = StartupAttachRecoveryPolicy;
    EXPECT_TRUE(P::shouldArmRecovery(SSHError::unreachable("h", 22, "refused")));
    EXPECT_TRUE(P::shouldArmRecovery(SSHError::channelClosed()));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::abandonedAfterQuarantine()));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::authenticationFailed("x")));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::hostKeyMismatch("a", "b")));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::hostKeyUnknown("a")));
    // The error case settles this: "connection refused" in a remote command's output does not arm
    // recovery.
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::remoteCommandFailed(1, "connection refused")));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::sessionGone("s")));
    // The message has a curly apostrophe; the raw table below has the straight one, and both must
    // match.
    EXPECT_TRUE(P::shouldArmRecovery(
        SSHError::other(QString::fromUtf8("Couldn\u2019t open the remote terminal."))));
    EXPECT_FALSE(P::shouldArmRecovery(SSHError::other("strange")));
}

TEST(StartupAttachRecoveryPolicy, ByRawMessage) {
    // Matching ignores case, and a denial outweighs a network phrase: "permission denied; no
    // response from the server" gives false, though its second half alone gives true.
    const struct {
        const char* raw;
        bool expected;
    } cases[] = {
        {"SSH EXITED WITH STATUS 255", true},
        {"permission denied; no response from the server", false},
        {"no response from the server", true},
        {"couldn't open the remote terminal", true},
        {"", false},
        {"kex handshake stalled", true},
        {"connection reset by peer", true},
        {"host key verification failed", false},
        {"bash: tmux: command not found", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartupAttachRecoveryPolicy::shouldArmRecovery(QString::fromUtf8(c.raw)),
                  c.expected)
            << c.raw;
}
