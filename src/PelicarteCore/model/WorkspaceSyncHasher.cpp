#include "PelicarteCore/model/WorkspaceSyncHasher.h"

#include "PelicarteCore/model/Workspace.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace pelicarte {

namespace {

constexpr qsizetype hashDigits = 32;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct DigestFree {
    void operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
};

// Fetched once: an implicit fetch on every digest costs as much as the digest itself.
const EVP_MD* sha256() {
    static const std::unique_ptr<EVP_MD, DigestFree> digest(
        EVP_MD_fetch(nullptr, "SHA256", nullptr));
    if (!digest)
        throw std::runtime_error("SHA-256 is not available");
    return digest.get();
}

// One context per thread, reused for every hash made on it.
EVP_MD_CTX* digestContext() {
    thread_local const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context)
        throw std::bad_alloc();
    return context.get();
}

void add(EVP_MD_CTX* context, const QByteArray& bytes) {
    EVP_DigestUpdate(context, bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

WorkspaceSyncHasher::WorkspaceSyncHasher(const QString& host, qint64 port, const QString& username)
    : m_prefix((QStringLiteral("v1|") + host.toLower() + QLatin1Char('|') + QString::number(port) +
                QLatin1Char('|') + username.toLower() + QLatin1Char('|'))
                   .toUtf8()) {}

QString WorkspaceSyncHasher::session(const QString& tmuxSessionName,
                                     const std::optional<QString>& socket) const {
    EVP_MD_CTX* context = digestContext();
    if (EVP_DigestInit_ex2(context, sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 could not start");
    add(context, m_prefix);
    add(context, tmuxSessionName.toUtf8());
    EVP_DigestUpdate(context, "|", 1);
    if (const std::optional<QString> canonical = Workspace::canonicalSocket(socket))
        add(context, canonical->toUtf8());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    if (EVP_DigestFinal_ex(context, digest.data(), nullptr) != 1)
        throw std::runtime_error("SHA-256 could not finish");
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text(hashDigits, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < hashDigits / 2; ++i) {
        *out++ = digits[digest[i] >> 4];
        *out++ = digits[digest[i] & 0xF];
    }
    return text;
}

} // namespace pelicarte
