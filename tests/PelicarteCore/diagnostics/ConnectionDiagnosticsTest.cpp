#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/persistence/SecretStoreError.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pelicarte;
using Category = ConnectionFailureCategory;

namespace {

struct TranslationCase {
    const char* raw;
    Category category;
    const char* messageStart;
};

// Test names carry the printed parameter: keep them short and stable.
void PrintTo(const TranslationCase& c, std::ostream* os) {
    *os << QString::fromUtf8(c.raw)
               .left(24)
               .replace(QRegularExpression("[^A-Za-z0-9]+"), "_")
               .toStdString();
}

class Translation : public ::testing::TestWithParam<TranslationCase> {};

} // namespace

TEST_P(Translation, FirstMatchingRowDecides) {
    const TranslationCase& c = GetParam();
    const ConnectionDiagnostic diagnostic = ConnectionDiagnostics::translate(c.raw);
    EXPECT_EQ(diagnostic.category, c.category) << c.raw;
    EXPECT_TRUE(diagnostic.userFacingMessage.startsWith(QString::fromUtf8(c.messageStart)))
        << diagnostic.userFacingMessage.toStdString();
    EXPECT_TRUE(diagnostic.suggestedAction.has_value());
    EXPECT_EQ(diagnostic.technicalDetail, QString::fromUtf8(c.raw));
    EXPECT_FALSE(diagnostic.host);
    EXPECT_FALSE(diagnostic.port);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Translation,
    ::testing::Values(
        TranslationCase{"ssh: Could not resolve hostname nope: Name or service not known",
                        Category::unreachable, "We couldn't find that server's address."},
        TranslationCase{"getaddrinfo: nodename nor servname provided, or not known",
                        Category::unreachable, "We couldn't find that server's address."},
        TranslationCase{"ssh: connect to host h port 22: Connection refused", Category::unreachable,
                        "The server is up but isn't accepting SSH connections."},
        TranslationCase{"CONNECTION REFUSED", Category::unreachable, "The server is up"},
        TranslationCase{"connect: No route to host", Category::unreachable,
                        "Your device can't reach the server's network."},
        TranslationCase{"Connection timed out during banner exchange handshake",
                        Category::unreachable, "The server didn't respond in time."},
        TranslationCase{"Incorrect password", Category::authenticationFailed,
                        "The password didn't match."},
        TranslationCase{"Permission denied (publickey).", Category::authenticationFailed,
                        "The server didn't accept this key."},
        TranslationCase{"Permission denied (publickey,password).", Category::authenticationFailed,
                        "The server didn't accept the login."},
        TranslationCase{"Connection reset by peer", Category::unreachable,
                        "The connection dropped before it finished."},
        TranslationCase{"handshake failed: Host key verification failed.",
                        Category::hostKeyMismatch, "The server's fingerprint has changed"},
        TranslationCase{"host key for this server is not yet known", Category::hostKeyUnknown,
                        "This is the first time we're connecting to this server."},
        TranslationCase{"The authenticity of host 'h' can't be established.",
                        Category::hostKeyUnknown, "This is the first time"},
        TranslationCase{"kex handshake did not complete", Category::timeoutDuringHandshake,
                        "We reached the server but couldn't complete the secure handshake."},
        TranslationCase{"bash: tmux: command not found", Category::remoteCommandFailed,
                        "tmux isn't installed on the server."},
        TranslationCase{"connection closed\nbash: tmux: command not found", Category::unreachable,
                        "The connection dropped before it finished."},
        TranslationCase{"", Category::other, "We couldn't finish connecting to the server."},
        TranslationCase{"something odd", Category::other, "We couldn't finish connecting"}));

// A keyring failure names the keyring's reason, whatever network words that reason holds, and
// never sends the user to another address.
TEST(ConnectionDiagnostics, AKeyringFailureSaysSoWithItsReason) {
    const QString advice = ". Unlock it, or start a keyring such as GNOME Keyring, then try again.";
    const std::pair<QString, QString> rows[] = {
        {"Pelicarte couldn't open your keyring: The Secret Service's default collection is "
         "locked.",
         "The Secret Service's default collection is locked"},
        {"Pelicarte couldn't open your keyring: Could not connect: Connection refused",
         "Could not connect: Connection refused"},
        {"Pelicarte couldn't open your keyring:   \nsecond line", "it gave no reason"},
        {SecretStoreError(3).what(), "Keychain error 3"},
    };
    for (const auto& [raw, reason] : rows) {
        const ConnectionDiagnostic diagnostic = ConnectionDiagnostics::translate(raw);
        EXPECT_EQ(diagnostic.category, Category::other) << raw.toStdString();
        EXPECT_EQ(diagnostic.userFacingMessage,
                  "Pelicarte couldn't open your keyring: " + reason + advice);
        EXPECT_FALSE(diagnostic.suggestedAction->contains("Tailscale"));
        EXPECT_EQ(diagnostic.technicalDetail, raw);
    }
}

TEST(ConnectionDiagnostics, TextsCarryTheirTypographicCharacters) {
    const auto login = ConnectionDiagnostics::translate("permission denied");
    EXPECT_TRUE(login.suggestedAction->contains(QString::fromUtf8("Settings \u25B8 Diagnostics")));
    const auto tmux = ConnectionDiagnostics::translate("zsh: command not found: tmux");
    EXPECT_EQ(*tmux.suggestedAction,
              QString::fromUtf8("Pelicarte uses tmux to run and watch your sessions. Install it "
                                "on the server \u2014 for example `apt install tmux` or `brew "
                                "install tmux` \u2014 then try again."));
}

TEST(ConnectionDiagnostics, MissingTmuxNeedsTheWordAndANotFoundWordingOnOneLine) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"  \tsh: 1: tmux: not found", true},
        {"tmux: unknown command: foo", true},
        {"bash: tmuxinator: command not found", false},
        {"zsh: tmuxinator tmux: command not found", true},
        {"tmux is fine", false},
        {"tmux\ncommand not found", false},
        {"TMUX: Command Not Found", true},
        {"sh: tmux2: not found", false},
        {"x: tmux: not found", false},
        // CR LF does not split, so the line holds both.
        {"tmux\r\ncommand not found", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionDiagnostics::indicatesMissingTmux(c.text), c.expected) << c.text;
}

TEST(ConnectionDiagnostics, WithEndpointKeepsEverythingElse) {
    const auto refused = ConnectionDiagnostics::translate("Connection refused");
    const auto located = refused.withEndpoint("h", 22);
    EXPECT_EQ(located.host, QString("h"));
    EXPECT_EQ(located.port, 22);
    EXPECT_EQ(located.category, refused.category);
    EXPECT_EQ(located.userFacingMessage, refused.userFacingMessage);
    EXPECT_EQ(located.suggestedAction, refused.suggestedAction);
    EXPECT_EQ(located.technicalDetail, refused.technicalDetail);
}

TEST(ConnectionDiagnostics, TelemetryLabels) {
    EXPECT_EQ(telemetryLabel(Category::authenticationFailed), "authentication_failed");
    EXPECT_EQ(telemetryLabel(Category::timeoutDuringHandshake), "timeout_during_handshake");
    EXPECT_EQ(telemetryLabel(Category::other), "other");
}
