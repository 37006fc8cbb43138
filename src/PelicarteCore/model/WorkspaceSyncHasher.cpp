/*
 * Computes a session's sync hash with OpenSSL by feeding the digest piece by piece: the prepared
 * server prefix, the session name, a separator and the canonical socket. The constructor
 * lower-cases and encodes the prefix once; each call of session then restarts the calling thread's
 * context. The SHA-256 algorithm object is shared by all threads, the context is not.
 */
#include "PelicarteCore/model/WorkspaceSyncHasher.h"

#include "PelicarteCore/model/Workspace.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace pelicarte {

namespace {

// Two digits stand for one byte, so the text shows the first 16 of SHA-256's 32 bytes.
constexpr qsizetype hashDigits = 32;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct DigestFree {
    void operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
};

// Fetched once rather than looked up again for every digest.
const EVP_MD* sha256() {
    static const std::unique_ptr<EVP_MD, DigestFree> digest(
        EVP_MD_fetch(nullptr, "SHA256", nullptr));
    // The fetch is not tried again: after a failure the pointer stays null and later calls throw
    // too.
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

// Names are nearly always short ASCII: those go in as they are, without a UTF-8 copy.
void add(EVP_MD_CTX* context, QStringView text) {
    // The buffer takes up to 128 characters; a longer text or a non-ASCII one such as "é" goes
    // through toUtf8. For ASCII both ways give the same bytes.
    std::array<char, 128> ascii{};
    const bool plain =
        text.size() <= static_cast<qsizetype>(ascii.size()) &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!plain) {
        const QByteArray bytes = text.toUtf8();
        EVP_DigestUpdate(context, bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    std::transform(text.begin(), text.end(), ascii.begin(),
                   [](QChar c) { return static_cast<char>(c.unicode()); });
    EVP_DigestUpdate(context, ascii.data(), static_cast<size_t>(text.size()));
}

} // namespace

WorkspaceSyncHasher::WorkspaceSyncHasher(const QString& host, qint64 port, const QString& username)
    : m_prefix((QStringLiteral("v1|") + host.toLower() + QLatin1Char('|') + QString::number(port) +
                QLatin1Char('|') + username.toLower() + QLatin1Char('|'))
                   .toUtf8()) {}

QString WorkspaceSyncHasher::session(const QString& tmuxSessionName,
                                     const std::optional<QString>& socket) const {
    EVP_MD_CTX* context = digestContext();
    // Starting anew discards whatever an earlier hash left in the reused context.
    if (EVP_DigestInit_ex2(context, sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 could not start");
    EVP_DigestUpdate(context, m_prefix.constData(), static_cast<size_t>(m_prefix.size()));
    add(context, tmuxSessionName);
    // Written even without a socket: host "Box", port 22, user "Ann" and session "main" hash as
    // "v1|box|22|ann|main|".
    EVP_DigestUpdate(context, "|", 1);
    if (const std::optional<QString> canonical = Workspace::canonicalSocket(socket))
        add(context, *canonical);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    if (EVP_DigestFinal_ex(context, digest.data(), nullptr) != 1)
        throw std::runtime_error("SHA-256 could not finish");
    static constexpr char16_t digits[] = u"0123456789abcdef";
    // The text starts uninitialised, so the loop must fill all 32 places: 16 bytes, high half
    // first, 0xA7 becoming "a7".
    QString text(hashDigits, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < hashDigits / 2; ++i) {
        *out++ = digits[digest[i] >> 4];
        *out++ = digits[digest[i] & 0xF];
    }
    return text;
}

} // namespace pelicarte
