#include "PelicarteCore/ssh/SSHError.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(SSHError, RawMessagesAndTextForms) {
    struct Case {
        SSHError error;
        QString raw;
        QString text;
    };
    const Case cases[] = {
        {SSHError::unreachable("h", 22, "Connection refused"), "Connection refused",
         R"(unreachable(host: "h", port: 22, underlying: "Connection refused"))"},
        {SSHError::authenticationFailed("denied"), "denied",
         R"(authenticationFailed(message: "denied"))"},
        {SSHError::hostKeyMismatch("SHA256:a", "SHA256:b"), "host key verification failed",
         R"(hostKeyMismatch(expectedFingerprint: "SHA256:a", actualFingerprint: "SHA256:b"))"},
        {SSHError::hostKeyUnknown("SHA256:a"), "host key for this server is not yet known",
         R"(hostKeyUnknown(fingerprint: "SHA256:a"))"},
        {SSHError::remoteCommandFailed(2, ""), "",
         R"(remoteCommandFailed(exitCode: 2, stderr: ""))"},
        {SSHError::sessionGone("my 'work' \"x\""),
         "session 'my 'work' \"x\"' is no longer running on the server",
         R"(sessionGone(name: "my \'work\' \"x\""))"},
        {SSHError::other("a\\b\n\tc"), "a\\b\n\tc", R"(other("a\\b\n\tc"))"},
        {SSHError::channelClosed(), "the connection closed", "channelClosed"},
        {SSHError::abandonedAfterQuarantine(),
         "the server command could not be cleaned up and was abandoned",
         "abandonedAfterQuarantine"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.rawMessage(), c.raw) << c.text.toStdString();
        EXPECT_EQ(c.error.textForm(), c.text);
        EXPECT_EQ(QString::fromUtf8(c.error.what()), c.text);
    }
}

TEST(SSHError, NulIsWrittenEscaped) {
    EXPECT_EQ(SSHError::other(QString("a") + QChar(0) + "b").textForm(), R"(other("a\0b"))");
}
