#include "PelicarteCore/diagnostics/DiagnosticsScrub.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(DiagnosticsScrub, RemovesSecretsAndKeepsTheRest) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"a\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\nNzaC1\n-----END OPENSSH PRIVATE "
         "KEY-----\nz",
         "a\n[REDACTED PRIVATE KEY]\nz"},
        {"-----BEGIN PRIVATE KEY-----\nAA\n-----END PRIVATE KEY----- mid -----BEGIN RSA PRIVATE "
         "KEY-----\nBB\n-----END RSA PRIVATE KEY-----",
         "[REDACTED PRIVATE KEY] mid [REDACTED PRIVATE KEY]"},
        {"keep\n-----BEGIN EC PRIVATE KEY-----\nMHcCAQEE\nrest",
         "keep\n[REDACTED PRIVATE KEY (truncated)]"},
        {"-----BEGIN PUBLIC KEY-----\nAA\n-----END PUBLIC KEY-----",
         "-----BEGIN PUBLIC KEY-----\nAA\n-----END PUBLIC KEY-----"},
        {"fetch https://alice:s3cr%40t@example.com/path",
         "fetch https://alice:[REDACTED]@example.com/path"},
        {"fetch https://alice@example.com/path", "fetch https://alice@example.com/path"},
        {"Authorization:  Basic dXNlcjpwYXNz\nnext line", "Authorization:  [REDACTED]\nnext line"},
        {"header bearer abcdefghijklmnopqrstuvwxyz", "header bearer [REDACTED]"},
        {"Bearer short-token", "Bearer short-token"},
        {R"(password = "two words" rest)", R"(password = [REDACTED] rest)"},
        {R"("db_password": 'x y')", R"("db_password": [REDACTED])"},
        {"API-KEY=abc123 and api_key: q", "API-KEY=[REDACTED] and api_key: [REDACTED]"},
        {"password hunter2", "password hunter2"},
        {"token: sk-abcdefghijklmnop", "token: [REDACTED]"},
        {"use sk-abcdefghijklmnop now", "use [REDACTED TOKEN] now"},
        {"xoxb-1234567890ab ghp_abcdefghijklmnopqrstuv github_pat_11AAAAAAA_bbbbbbbbbbbbbbbb",
         "[REDACTED TOKEN] [REDACTED TOKEN] [REDACTED TOKEN]"},
        {"risk-abcdefghijklmnop", "risk-abcdefghijklmnop"},
        {"Cookie: norvanta_session=abc; theme=dark\nnext", "Cookie: [REDACTED]\nnext"},
        {"set-cookie=norvanta_session=abc", "set-cookie=[REDACTED]"},
        {"GET /x?norvanta_session=abc123&y=1", "GET /x?norvanta_session=[REDACTED]&y=1"},
        {"aws AKIAIOSFODNN7EXAMPLE wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY done",
         "aws [REDACTED TOKEN] [REDACTED TOKEN] done"},
        {"id AKIAIOSFODNN7EXAMPLE", "id [REDACTED TOKEN]"},
        {"aws_secret_access_key = wJalrXUtnFEMI", "aws_secret_access_key = [REDACTED]"},
        {"", ""},
        {"a 😀 token=😀x and sk-abcdefghijklmnop 😀", "a 😀 token=[REDACTED] and [REDACTED TOKEN] 😀"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiagnosticsScrub::scrub(QString::fromUtf8(c.input)),
                  QString::fromUtf8(c.expected))
            << c.input;
}

// Half of a character, as a cut through an emoji leaves, once made matching find nothing in the
// whole text: it becomes U+FFFD, and the secrets around it are removed.
TEST(DiagnosticsScrub, ALoneSurrogateNeitherHidesSecretsNorSurvives) {
    const QString text = QStringLiteral("password=hunter2 ") + QChar(0xD83D) +
                         QStringLiteral(" sk-abcdefghijklmnop ") + QChar(0xDE00);
    EXPECT_EQ(DiagnosticsScrub::scrub(text), QStringLiteral("password=[REDACTED] \uFFFD "
                                                            "[REDACTED TOKEN] \uFFFD"));
}
