#include "PelicarteCore/reading/ReadingSecretRedactor.h"

#include "SecretSamples.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::test::SecretSamples;

namespace {

struct Case {
    QString input;
    QString expected;
};

void expectRedacted(const std::vector<Case>& cases) {
    for (const Case& c : cases)
        EXPECT_EQ(ReadingSecretRedactor::redact(c.input).toStdString(), c.expected.toStdString())
            << "input: " << c.input.toStdString();
}

} // namespace

TEST(ReadingSecretRedactor, RealisticSecretsInToolDetails) {
    SecretSamples samples;
    const QString pem = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\n") +
                        samples.base64(70) + u'\n' + samples.base64(70) + u'\n';
    const QString pemEnd = QStringLiteral("-----END OPENSSH PRIVATE KEY-----");
    expectRedacted({
        {u"curl -H 'Authorization: Bearer "_qs + samples.openAIProjectKey() +
             u"' https://api.example.com/v1/models"_qs,
         u"curl -H 'Authorization: [REDACTED]' https://api.example.com/v1/models"_qs},
        {u"export DATABASE_URL=postgres://app:"_qs + samples.alphanumerics(18) +
             u"@db.internal:5432/app"_qs,
         u"export DATABASE_URL=postgres://[REDACTED]@db.internal:5432/app"_qs},
        {u"git clone https://x-access-token:"_qs + samples.githubToken() +
             u"@github.com/org/repo.git"_qs,
         u"git clone https://[REDACTED]@github.com/org/repo.git"_qs},
        {u"OPENAI_API_KEY="_qs + samples.openAIProjectKey() + u" python run.py"_qs,
         u"OPENAI_API_KEY=[REDACTED] python run.py"_qs},
        {u"STRIPE_SECRET_KEY="_qs + samples.stripeSecretKey(), u"STRIPE_SECRET_KEY=[REDACTED]"_qs},
        {u"curl -u admin:"_qs + samples.alphanumerics(14) + u" https://intranet.example/api"_qs,
         u"curl -u [REDACTED] https://intranet.example/api"_qs},
        {u"Cookie: session="_qs + samples.alphanumerics(32) + u"; theme=dark"_qs,
         u"Cookie: [REDACTED]"_qs},
        {u"Authorization: Bearer "_qs + samples.jsonWebToken(), u"Authorization: [REDACTED]"_qs},
        {u"gh auth login --with-token <<< "_qs + samples.githubToken(),
         u"gh auth login --with-token <<< [REDACTED]"_qs},
        {u"aws configure set aws_access_key_id "_qs + samples.awsAccessKeyId(),
         u"aws configure set aws_access_key_id [REDACTED]"_qs},
        {u"cat > id <<EOF\n"_qs + pem + pemEnd + u"\nEOF"_qs,
         u"cat > id <<EOF\n[REDACTED]\nEOF"_qs},
        {u"cat > id <<EOF\n"_qs + pem, u"cat > id <<EOF\n[REDACTED]"_qs},
        {u"password: |\n  "_qs + samples.alphanumerics(12) + u"\n  "_qs + samples.alphanumerics(12),
         u"password: [REDACTED]"_qs},
    });
}

TEST(ReadingSecretRedactor, LeavesLookalikesUnchanged) {
    for (const QString& text :
         {u"grep \"password=.*\" app.conf"_qs, u"key=abc"_qs, u"id=7"_qs, u"ls ~/.ssh"_qs,
          u"passwordHash=x"_qs, u"tokens=3"_qs, u"password==x"_qs, QString(),
          u"rg \"token=[a-z]+\" src"_qs, u"grep 'password=.+' f"_qs, u"session_id=abc"_qs,
          u"token= x"_qs, u"token="_qs, u"cmd --token -v"_qs,
          u"tests/test_login.py::test_password_reset PASSED [ 40%]\npassed=3 passes: 2"_qs})
        EXPECT_EQ(ReadingSecretRedactor::redact(text).toStdString(), text.toStdString());
}

TEST(ReadingSecretRedactor, ProviderTokensOnlyWhenTheyEndCleanly) {
    SecretSamples samples;
    struct Form {
        QString token;
        QString followersThatExtend; // of "_", "." and "-", those the form's body may not hold
    };
    const Form forms[] = {
        {samples.githubToken(), u"_.-"_qs},
        {u"github_pat_"_qs + samples.alphanumerics(22) + u'_' + samples.alphanumerics(59),
         u".-"_qs},
        {samples.openAIProjectKey(), u"."_qs},
        {u"sk-svcacct-"_qs + samples.urlSafe(40), u"."_qs},
        {u"sk-ant-api03-"_qs + samples.urlSafe(60), u"."_qs},
        {u"sk-"_qs + samples.alphanumerics(48), u"_.-"_qs},
        {samples.stripeSecretKey(), u"_.-"_qs},
        {u"rk_test_"_qs + samples.alphanumerics(30), u"_.-"_qs},
        {u"xoxb-"_qs + samples.upperOrDigits(12) + u'-' + samples.alphanumerics(24), u"_."_qs},
        {u"glpat-"_qs + samples.urlSafe(20), u"."_qs},
        {u"npm_"_qs + samples.alphanumerics(36), u"_.-"_qs},
        {u"hf_"_qs + samples.alphanumerics(34), u"_.-"_qs},
        {u"AIza"_qs + samples.urlSafe(35), u"_.-"_qs},
        {samples.awsAccessKeyId(), u"_.-"_qs},
        {samples.jsonWebToken(), u"."_qs},
    };
    for (const Form& form : forms) {
        const std::string token = form.token.toStdString();
        EXPECT_EQ(ReadingSecretRedactor::redact(u"echo "_qs + form.token).toStdString(),
                  "echo [REDACTED]")
            << token;
        EXPECT_EQ(
            ReadingSecretRedactor::redact(u"echo "_qs + form.token + u" done"_qs).toStdString(),
            "echo [REDACTED] done")
            << token;
        for (const QChar follower : form.followersThatExtend) {
            const QString text = u"echo "_qs + form.token + follower + u"x"_qs;
            EXPECT_EQ(ReadingSecretRedactor::redact(text).toStdString(), text.toStdString());
        }
    }
}

TEST(ReadingSecretRedactor, ValuesAfterCredentialNames) {
    expectRedacted({
        {u"session_id=abc token"_qs, u"session_id=[REDACTED] token"_qs},
        {u"pass=x"_qs, u"pass=[REDACTED]"_qs},
        // Only "pass" names these: each is masked though no other credential word is near.
        {u"MY_PASS=x PASSED"_qs, u"MY_PASS=[REDACTED] PASSED"_qs},
        {u"dbPassword: x"_qs, u"dbPassword: [REDACTED]"_qs},
        {u"cmd --passphrase x"_qs, u"cmd --passphrase [REDACTED]"_qs},
        {u"db-passwd=x"_qs, u"db-passwd=[REDACTED]"_qs},
        {u"apiKey=abc; sessionId=d GITHUB_TOKEN=e"_qs,
         u"apiKey=[REDACTED]; sessionId=[REDACTED] GITHUB_TOKEN=[REDACTED]"_qs},
        {u"token=$VAR next"_qs, u"token=[REDACTED] next"_qs},
        {u"token=${VAR} next"_qs, u"token=[REDACTED] next"_qs},
        {u"token: ${VAR}"_qs, u"token: [REDACTED]}"_qs},
        {u"token＝abc"_qs, u"token＝[REDACTED]"_qs},
        {u"token = abc|x"_qs, u"token = [REDACTED]|x"_qs},
        {u"token=\"abc def\" x"_qs, u"token=\"[REDACTED]\" x"_qs},
        {u"token=\"\""_qs, u"token=\"[REDACTED]\""_qs},
        {u"token='abc'def rest"_qs, u"token=[REDACTED] rest"_qs},
        {u"token=$'a\\'b' x"_qs, u"token=$'[REDACTED]' x"_qs},
        {u"token=$(cat $(pwd)/f) next"_qs, u"token=[REDACTED] next"_qs},
        {u"token=`cat f` next"_qs, u"token=[REDACTED] next"_qs},
        {u"token=a\\ b c"_qs, u"token=[REDACTED] c"_qs},
        {u"password: > folded\nmore"_qs, u"password: [REDACTED]"_qs},
        {u"password:\n  abc\nuser: x"_qs, u"password:\n  [REDACTED]\nuser: x"_qs},
        // A nested key is found although the line before ends in a colon.
        {u"db:\n  password: hunter2\n  user: app"_qs,
         u"db:\n  password: [REDACTED]\n  user: app"_qs},
        {u"db:\n  password: |\n    abc"_qs, u"db:\n  password: [REDACTED]"_qs},
        {u"cmd --token=-abc"_qs, u"cmd --token=[REDACTED]"_qs},
        {u"curl --user admin:pw https://h/"_qs, u"curl --user [REDACTED] https://h/"_qs},
        {u"echo token=.*"_qs, u"echo token=[REDACTED]"_qs},
        {u"token=\"a password=b\""_qs, u"token=\"[REDACTED]\""_qs},
        {u"“token”: “abc”"_qs, u"“token”: “[REDACTED]”"_qs},
        // A combining accent makes one character with its base: the value ends with it.
        {u"token=abe\u0301 x"_qs, u"token=[REDACTED] x"_qs},
    });
}

TEST(ReadingSecretRedactor, JsonValues) {
    expectRedacted({
        {u"{\"credentials\": {\"a\": \"[x}\", \"b\": [1, 2]}, \"n\": 2}"_qs,
         u"{\"credentials\": [REDACTED], \"n\": 2}"_qs},
        {u"{\"token\": 12345, \"n\": 2}"_qs, u"{\"token\": [REDACTED], \"n\": 2}"_qs},
        {u"{\"token\": 12345}"_qs, u"{\"token\": [REDACTED]}"_qs},
        {u"{\\\"password\\\": \\\"hunter2\\\", \\\"n\\\": 1}"_qs,
         u"{\\\"password\\\": \\\"[REDACTED]\\\", \\\"n\\\": 1}"_qs},
        // The closing quote ends the value where a comma or a closing bracket follows.
        {u"{\"password\": \"x\", \"user\": \"dev\"}"_qs,
         u"{\"password\": \"[REDACTED]\", \"user\": \"dev\"}"_qs},
        {u"{\"password\": \"x\"}"_qs, u"{\"password\": \"[REDACTED]\"}"_qs},
        {u"[{\"token\": \"x\"}]"_qs, u"[{\"token\": \"[REDACTED]\"}]"_qs},
    });
}

TEST(ReadingSecretRedactor, HeadersAndUrls) {
    expectRedacted({
        {u"Authorization: Bearer abc123"_qs, u"Authorization: [REDACTED]"_qs},
        {u"curl -H 'Authorization: Basic dXNlcjpwYXNz'"_qs,
         u"curl -H 'Authorization: [REDACTED]'"_qs},
        {u"curl -H \"Authorization: Digest abc\" -s"_qs,
         u"curl -H \"Authorization: [REDACTED]\" -s"_qs},
        {u"Authorization: Bearer abc | jq ."_qs, u"Authorization: [REDACTED]| jq ."_qs},
        {u"Authorization: Bearer abc\nnext line"_qs, u"Authorization: [REDACTED]\nnext line"_qs},
        {u"Authorization: Bearer abc https://x.example/y"_qs,
         u"Authorization: [REDACTED] https://x.example/y"_qs},
        {u"curl -H X-Api-Key: abc /tmp/out"_qs, u"curl -H X-Api-Key: [REDACTED] /tmp/out"_qs},
        {u"open https://user:pw@host/x"_qs, u"open https://[REDACTED]@host/x"_qs},
        // A password written unencoded with "@" in it is masked to the last "@" before the host.
        {u"psql postgres://app:p@ss@db/app"_qs, u"psql postgres://[REDACTED]@db/app"_qs},
        {u"see https://a:b@c.example/p?q=x@y"_qs, u"see https://[REDACTED]@c.example/p?q=x@y"_qs},
    });
}

// A credential's unquoted value may start with its scheme: the scheme and the token go together.
TEST(ReadingSecretRedactor, ACredentialNameTakesAnUnquotedSchemeAndItsToken) {
    expectRedacted({
        {u"auth: Bearer abc123def"_qs, u"auth: [REDACTED]"_qs},
        {u"token: Basic dXNlcjpwYXNz next"_qs, u"token: [REDACTED] next"_qs},
        {u"secret=Digest abc123 && ls"_qs, u"secret=[REDACTED] && ls"_qs},
    });
}

TEST(ReadingSecretRedactor, SizeLimitCountsUtf8Bytes) {
    // "é" is two bytes in UTF-8 and one unit in UTF-16.
    const QString head = u"token=abc "_qs;
    const QString examined = head + QString(16379, u'é');
    ASSERT_EQ(examined.toUtf8().size(), 32768);
    EXPECT_EQ(ReadingSecretRedactor::redact(examined),
              u"token=[REDACTED] "_qs + QString(16379, u'é'));
    EXPECT_EQ(ReadingSecretRedactor::redact(examined + u'x'), u"[REDACTED]"_qs);
}

TEST(ReadingSecretRedactor, MatchLimitPerPass) {
    const QString assignments128 = u"token=a "_qs.repeated(128);
    EXPECT_EQ(ReadingSecretRedactor::redact(assignments128), u"token=[REDACTED] "_qs.repeated(128));
    EXPECT_EQ(ReadingSecretRedactor::redact(assignments128 + u"token=a"_qs), u"[REDACTED]"_qs);
}

TEST(ReadingSecretRedactor, CredentialNamesHoldThirtyWordsWithoutKeyOrId) {
    const QSet<QString>& names = ReadingSecretRedactor::credentialNames();
    EXPECT_EQ(names.size(), 30);
    EXPECT_FALSE(names.contains(u"key"_qs));
    EXPECT_FALSE(names.contains(u"id"_qs));
}
