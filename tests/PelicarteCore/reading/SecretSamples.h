#pragma once

#include <QString>

#include <random>

namespace pelicarte::test {

// Credentials in the vendors' shapes, their bodies drawn from a seeded generator so that the
// sources hold nothing that a secret scanner would flag.
class SecretSamples {
public:
    explicit SecretSamples(unsigned seed = 73) : m_random(seed) {}

    QString alphanumerics(int length) { return draw(length, alphanumericChars()); }
    QString upperOrDigits(int length) {
        return draw(length, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    }
    QString urlSafe(int length) { return draw(length, alphanumericChars() + u"_-"_qs); }
    QString base64(int length) { return draw(length, alphanumericChars() + u"+/"_qs); }

    QString githubToken() { return u"ghp_"_qs + alphanumerics(36); }
    QString openAIProjectKey() { return u"sk-proj-"_qs + urlSafe(48); }
    QString stripeSecretKey() { return u"sk_live_"_qs + alphanumerics(24); }
    QString awsAccessKeyId() { return u"AKIA"_qs + upperOrDigits(16); }
    QString jsonWebToken() {
        return u"eyJ"_qs + urlSafe(20) + u'.' + urlSafe(30) + u'.' + urlSafe(43);
    }

private:
    static QString alphanumericChars() {
        return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    }
    QString draw(int length, const QString& alphabet) {
        std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
        QString out;
        for (int i = 0; i < length; ++i)
            out += alphabet[pick(m_random)];
        return out;
    }

    std::mt19937 m_random;
};

} // namespace pelicarte::test
