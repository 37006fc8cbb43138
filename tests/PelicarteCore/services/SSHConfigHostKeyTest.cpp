#include "PelicarteCore/services/SSHConfigHostKey.h"
#include "PelicarteCore/ssh/TrustOnFirstUseHostKeyValidator.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QByteArray blob =
    QByteArray("\x00\x00\x00\x0bssh-ed25519\x00\x00\x00\x20", 19) + QByteArray(32, '\x07');
const QByteArray key = "ssh-ed25519 " + blob.toBase64();

// ssh writes plain or hashed host names; comments and marker lines name no key of the server.
TEST(SSHConfigHostKey, TheFirstKeyLineGivesTheFingerprint) {
    const QString fingerprint = TrustOnFirstUseHostKeyValidator::fingerprint(blob);
    const QList<std::pair<QByteArray, bool>> texts{
        {"[127.0.0.1]:2222 " + key + "\n", true},
        {"|1|c2FsdA==|aGFzaA== " + key + "\n", true},
        {"# a comment\n@cert-authority * ssh-ed25519 AAAA\ndevbox " + key, true},
        {"", false},
        {"devbox ssh-ed25519\n", false},
    };
    for (const auto& [text, found] : texts) {
        const auto parsed = SSHConfigHostKey::parse(text, QStringLiteral("/k"));
        ASSERT_EQ(parsed.has_value(), found) << text.constData();
        if (found) {
            EXPECT_EQ(parsed->fingerprint, fingerprint);
            EXPECT_EQ(parsed->keyType, "ssh-ed25519");
            EXPECT_EQ(parsed->lines, text);
        }
    }
}

// The key goes after what the file holds, on a line of its own; a new file and folder are private.
TEST(SSHConfigHostKey, TrustAppendsToTheUsersFile) {
    QTemporaryDir home;
    const QString made = home.filePath(QStringLiteral(".ssh/known_hosts"));
    SSHConfigHostKey::trust(*SSHConfigHostKey::parse("devbox " + key, made));
    EXPECT_EQ(QFileInfo(made).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(home.filePath(QStringLiteral(".ssh"))).permissions() & 0x0077, 0);

    const QString kept = home.filePath(QStringLiteral("known_hosts"));
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("other " + key); // no line break at its end
    file.close();
    SSHConfigHostKey::trust(*SSHConfigHostKey::parse("devbox " + key + "\n", kept));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "other " + key + "\ndevbox " + key + "\n");

    EXPECT_THROW(SSHConfigHostKey::trust(
                     *SSHConfigHostKey::parse("devbox " + key, QStringLiteral("/proc/k"))),
                 std::runtime_error);
}

} // namespace
} // namespace pelicarte
